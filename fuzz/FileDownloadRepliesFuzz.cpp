// The agent's replies to a download (32 download reply, 33 blocks, 34 close)
// handed to the transfer queue while one download is in transfer. See
// TransferRepliesFuzz.h for the input.

#include "TransferRepliesFuzz.h"
#include "viewer/files/VuFileReceive.h"

namespace {

using namespace transfer_fuzz;

const Direction kDownload{"download", 32, [](viewer::FTPTransferQueue& queue, const fs::path& local) {
                              queue.AddElementsToDownload({viewer::FTPElement::CreateFileElement("f.bin", "/f.bin")},
                                                          local.string(), false, false);
                          }};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto local = folder(kDownload, "local");
    feed<viewer::VuFileReceive>(kDownload, local, data, size);
    for (const auto& entry : fs::directory_iterator(local))
        fuzz::check(entry.path().filename() == "f.bin", "a file other than the download's");
    std::error_code error;
    fs::remove_all(local, error);
    return 0;
}

std::vector<fuzz::Seed> fuzz::seeds() {
    // One block: a record holds less than 64 KiB.
    const auto remote = folder(kDownload, "seed-remote");
    writePattern(remote / "f.bin", 40000);
    return recordedSeeds(kDownload, remote, folder(kDownload, "seed-local"), "open-and-first-block");
}
