// The recordings uploader's configuration file "config.cfg", which the
// uploader tool shares: loaded from whatever bytes the file holds,
// credentials deciphered, and saved again.
//
// Input: the file's bytes.

#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "FuzzTarget.h"
#include "console/uploader/NoxaVideoUploaderConfig.h"
#include "console/uploader/NoxaVideoUploaderConfigEncryption.h"

namespace {

namespace fs = std::filesystem;
using console::NoxaVideoUploaderConfig;

// One folder per process, named by its id and built once.
const fs::path& folder() {
    static const fs::path path = fs::temp_directory_path() / ("farlink-uploader-fuzz-" + std::to_string(::getpid()));
    return path;
}

void writeFile(noxa::ByteView bytes) {
    fs::create_directories(folder());
    if (FILE* file = std::fopen((folder() / "config.cfg").c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
}

}  // namespace

// Whatever the bytes hold becomes config.cfg, then the configuration is loaded from that folder
// and its values are checked.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    writeFile(noxa::ByteView(data, size));
    NoxaVideoUploaderConfig config(folder());
    fuzz::check(!config.localVideoDirectory.empty(), "a loaded configuration always has a recordings folder");
    fuzz::check(config.storageType >= 0 && config.storageType <= 2, "the storage type is one of three");
    if (config.uploadingSchedule) {
        // The timetable may hold at most kMaxScheduleKeys plus seven entries.
        fuzz::check(config.uploadingSchedule->size() <= NoxaVideoUploaderConfig::kMaxScheduleKeys + 7,
                    "the timetable is bounded");
        for (const auto& [day, hours] : *config.uploadingSchedule) {
            fuzz::check(hours.size() <= NoxaVideoUploaderConfig::kMaxHoursPerDay, "a day's hours are bounded");
        }
    }
    // Saving what was loaded exercises the writer on any values the loader let through. The folder
    // is then removed, so the next input starts from nothing.
    config.save();
    fs::remove_all(folder());
    return 0;
}

// Seeds are files written by the configuration's own save and read back byte by byte, so they
// match the format the loader reads.
std::vector<fuzz::Seed> fuzz::seeds() {
    const fs::path seedFolder = folder() / "seed";
    // Every configuration here is made on seedFolder, so save writes the file this lambda reads
    // back.
    const auto seedOf = [&](const char* name, NoxaVideoUploaderConfig& config) {
        config.save();
        FILE* file = std::fopen((seedFolder / "config.cfg").c_str(), "rb");
        noxa::Bytes bytes;
        if (file) {
            int c;
            while ((c = std::fgetc(file)) != EOF) bytes.push_back(static_cast<uint8_t>(c));
            std::fclose(file);
        }
        return fuzz::Seed{name, bytes};
    };
    // With the folder emptied, the first configuration is made with no file to read, so it holds
    // only its defaults.
    fs::remove_all(seedFolder);
    NoxaVideoUploaderConfig plain(seedFolder);
    std::vector<fuzz::Seed> seeds{seedOf("defaults", plain)};

    NoxaVideoUploaderConfig azure(seedFolder);
    azure.storageType = 1;
    azure.azureSharedAccessSignature = "sv=2020-08-04&sig=abc/def";
    azure.enableBandwidthThrottling = true;
    azure.bandwidthThrottlingValue = 256;
    azure.uploadingSchedule = NoxaVideoUploaderConfig::Schedule{{"Mon", {0, 1, 23}}, {"Sat", {}}};
    seeds.push_back(seedOf("azure-with-timetable", azure));

    // Made after the azure seed was saved to the same folder, so it starts from that file. Its
    // timetable and throttling stay unless set again.
    NoxaVideoUploaderConfig amazon(seedFolder);
    amazon.storageType = 0;
    amazon.setAwsConnectionString("bucket=recordings;region=eu-west-1;key=SECRET;secret=AKIA");
    seeds.push_back(seedOf("amazon", amazon));
    // Removing the process folder also removes seedFolder inside it.
    fs::remove_all(folder());
    return seeds;
}
