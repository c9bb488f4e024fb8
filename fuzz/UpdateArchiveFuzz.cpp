// The console's self-update: the back end's answer to the update check (an
// XML-like text read by tag), and the downloaded archive, unpacked into a
// private folder.
//
// Input: the first byte chooses: even, the bytes are the check's answer;
// odd, the rest is the archive.

#include <unistd.h>

#include <filesystem>

#include "FuzzTarget.h"
#include "console/maintenance/ArchiveUnpacker.h"
#include "console/maintenance/UpdateRules.h"
#include "fixtures/update/ZipFixture.h"

namespace {

namespace fs = std::filesystem;

// Writes the bytes to archive.zip in a per-process folder, unpacks them into "target" beside it,
// then checks what came out. The process id in the name keeps parallel fuzzing processes apart,
// and the path is built once.
void unpackArchive(noxa::ByteView bytes) {
    static const fs::path root = fs::temp_directory_path() / ("farlink-update-fuzz-" + std::to_string(::getpid()));
    // Clears whatever an earlier input left, so the listings below see only this input's output.
    fs::remove_all(root);
    fs::create_directories(root / "target");
    const fs::path archive = root / "archive.zip";
    if (FILE* file = std::fopen(archive.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
    std::string error;
    const bool unpacked = console::ArchiveUnpacker::unpack(archive, root / "target", error);
    fuzz::check(unpacked || !error.empty(), "a refused archive says why");
    // The iterator does not follow directory links by default, so a link to a folder shows up here
    // as one entry and is not descended into.
    for (const auto& entry : fs::recursive_directory_iterator(root / "target")) {
        fuzz::check(!entry.is_symlink(), "no link comes out of an archive");
        fuzz::check(entry.is_directory() || entry.is_regular_file(), "only folders and files come out");
    }
    // An entry such as "../x", resolved from the target, would land at the root as "x", and this
    // loop catches it.
    for (const auto& entry : fs::directory_iterator(root)) {
        fuzz::check(entry.path().filename() == "target" || entry.path().filename() == "archive.zip",
                    "nothing lands beside the target");
    }
    fs::remove_all(root);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An empty input has no choosing byte.
    if (size == 0) return 0;
    const noxa::ByteView rest(data + 1, size - 1);
    if ((data[0] & 1) == 0) {
        const std::string_view text = fuzz::textOf(rest);
        const auto answer = console::UpdateRules::parseAnswer(text);
        // Decides for the running version 6.9.15 with 7.0.0 as the skipped one, so any offer must
        // name some other version.
        const auto decision = console::UpdateRules::decide(text, answer, "6.9.15", std::string("7.0.0"));
        if (decision == console::UpdateRules::Decision::offer) {
            fuzz::check(answer.version != "7.0.0", "a skipped version is never offered");
        }
        (void)console::UpdateRules::isDownloadable(answer);
        return 0;
    }
    unpackArchive(rest);
    return 0;
}

std::vector<fuzz::Seed> fuzz::seeds() {
    using test::update::makeZip;
    // Archive seeds start with 1 and answer seeds with 0, which matches the low-bit choice made by
    // the target.
    const auto archive = [](const char* name, const noxa::Bytes& zip) {
        noxa::Bytes bytes{1};
        bytes.insert(bytes.end(), zip.begin(), zip.end());
        return fuzz::Seed{name, bytes};
    };
    const auto answer = [](const char* name, const std::string& text) {
        noxa::Bytes bytes{0};
        bytes.insert(bytes.end(), text.begin(), text.end());
        return fuzz::Seed{name, bytes};
    };
    return {
        answer("offer", "<version>6.10.2</version><webupdateurl>https://download.example.com/c.zip</webupdateurl>"
                        "<size>1048576</size>"),
        answer("up-to-date", "<version>6.9.15</version>"),
        archive("console", makeZip({{"farlink-console.app/"},
                                    {"farlink-console.app/bin/farlink-console", "#!/bin/sh\n", 0755}})),
        archive("escaping", makeZip({{"../x", "escaped"}})),
        archive("link", makeZip({{"link", "", 0777, "/etc"}})),
    };
}
