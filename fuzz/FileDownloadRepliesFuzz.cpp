// The agent's replies to a download (32 download reply, 33 blocks, 34 close)
// handed to the transfer queue while one download is in transfer. See
// TransferRepliesFuzz.h for the input. Whatever the replies, the local file
// never grows past the remote size, and a download that ends as done has
// exactly that size.

#include "TransferRepliesFuzz.h"
#include "noxautils/ByteOrder.h"
#include "noxautils/security/VuCRC32.h"
#include "viewer/files/FTPTransferPackets.h"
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
    feed<viewer::VuFileReceive>(
        kDownload, local, data, size, [&](const viewer::FTPQueueElement& element, viewer::VuFileReceive& engine) {
            std::error_code error;
            const auto written = fs::file_size(local / "f.bin", error);
            if (error) return;
            const auto remoteSize = static_cast<uintmax_t>(std::max<int64_t>(engine.remoteFileSize(), 0));
            fuzz::check(written <= remoteSize, "a local file longer than the remote one");
            if (element.Completed()) fuzz::check(written == remoteSize, "a download done with another size");
        });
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
    auto seeds = recordedSeeds(kDownload, remote, folder(kDownload, "seed-local"), "open-and-first-block", 1);
    // Blocks that are whole and well formed but not what was asked: the
    // last one longer, and one past the last.
    const auto again = folder(kDownload, "seed-remote");
    writePattern(again / "f.bin", 40000);
    const auto replies = recordedReplies(kDownload, again, folder(kDownload, "seed-local"));
    std::vector<Reply> longer;
    std::vector<Reply> extra;
    for (const auto& reply : replies) {
        longer.push_back(reply);
        extra.push_back(reply);
        if (reply.size() <= 1 + viewer::FTPTransferPackets::kBlockReplyHeader || reply[0] != 1) continue;
        auto& grown = longer.back();
        grown.resize(grown.size() + 100, 0x5A);
        const noxa::ByteView data(grown.data() + 1 + viewer::FTPTransferPackets::kBlockReplyHeader,
                                  grown.size() - 1 - viewer::FTPTransferPackets::kBlockReplyHeader);
        noxa::storeLE32(grown.data() + 1 + 8, static_cast<uint32_t>(data.size()));
        noxa::storeLE32(grown.data() + 1 + 12, noxa::VuCRC32::CRC32(data));
        Reply next = reply;
        noxa::storeLE32(next.data() + 1 + 4, noxa::loadLE32(reply.data() + 1 + 4) + 1);
        extra.push_back(std::move(next));
    }
    seeds.push_back({"last-block-longer", recordsOf(longer)});
    seeds.push_back({"block-past-the-last", recordsOf(extra)});
    return seeds;
}
