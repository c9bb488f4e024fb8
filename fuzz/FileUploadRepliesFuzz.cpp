// The agent's replies to an upload (16 upload reply, 17 acknowledgements,
// 18 close) handed to the transfer queue while one upload is in transfer.
// See TransferRepliesFuzz.h for the input.

#include "TransferRepliesFuzz.h"
#include "viewer/files/VuFileSend.h"

namespace {

using namespace transfer_fuzz;

const Direction kUpload{"upload", 16, [](viewer::FTPTransferQueue& queue, const fs::path& local) {
                            const auto path = local / "f.bin";
                            if (!fs::exists(path)) writePattern(path, 3 * 65536 + 10);
                            queue.AddElementsToUpload({viewer::FTPElement::CreateFileElement("f.bin", path.string())},
                                                      "/in");
                        }};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    feed<viewer::VuFileSend>(kUpload, folder(kUpload, "local"), data, size);
    return 0;
}

std::vector<fuzz::Seed> fuzz::seeds() {
    return recordedSeeds(kUpload, folder(kUpload, "seed-remote"), folder(kUpload, "seed-local"),
                         "open-and-first-ack", 1);
}
