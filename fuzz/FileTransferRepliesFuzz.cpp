// The agent's replies to the file-transfer model: listings (4, 5, 6, 321)
// and file-system command results (7), matched by order to the requests the
// model has pending.
//
// Input: a run of records, each one reply: its first byte picks the packet
// type, the rest is the body.

#include <memory>

#include "FuzzTarget.h"
#include "fixtures/files/RemoteFileSystem.h"
#include "viewer/files/FTPModel.h"

namespace {

class NullSession : public viewer::PacketSender {
public:
    void sendPacketWithType(uint32_t, noxa::Bytes) override { ++sent; }
    bool isPeer2Peer() const override { return false; }
    bool addSessionEvent(uint32_t, const std::string&, int64_t) override { return true; }
    size_t sent = 0;
};

constexpr uint32_t kTypes[] = {4, 5, 6, 321, 7};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto session = std::make_shared<NullSession>();
    auto view = std::make_shared<viewer::FTPModelDelegate>();
    auto model = std::make_shared<viewer::FTPModel>(session, view);
    model->setRemotePlatform(viewer::kRemoteWindows, true);
    const auto root = viewer::FTPElement::CreateDriveElement("C:\\", "3");
    model->GetRemoteDrives(false);
    model->GetRemoteFolders(root, true, true, true, 1, false, true);
    model->GetRemoteFolders(root, true, true, false, 2, false, false);
    model->RequestNewFolder(root);
    model->SendRemoteRename(root, "C:\\x");
    model->DeleteFileOnPath("C:\\job.pdf");

    fuzz::Input input(data, size);
    while (!input.empty()) {
        fuzz::Input record(input.record());
        const uint32_t type = kTypes[record.byte() % std::size(kTypes)];
        const size_t pending = model->pendingCommands();
        const bool listing = model->CheckIfHasPendingRemoteListRequests();
        model->ProcessPacket(type, record.rest());
        // A reply consumes at most one command and adds at most one (the
        // next step of a new-folder dialogue).
        fuzz::check(model->pendingCommands() <= pending + 1, "a command reply queued more than one command");
        if (type == 7 && pending == 0) fuzz::check(model->pendingCommands() == 0, "a stray reply queued a command");
        // A listing reply can ask for another listing (a new folder found
        // in it) only after meeting a pending request.
        if (!listing && type != 7)
            fuzz::check(!model->CheckIfHasPendingRemoteListRequests(), "a stray listing queued a listing");
    }
    return 0;
}

std::vector<fuzz::Seed> fuzz::seeds() {
    namespace agentfiles = fixtures::agentfiles;
    const auto reply = [](uint8_t typeIndex, noxa::ByteView body) {
        noxa::Bytes record{typeIndex};
        record.insert(record.end(), body.begin(), body.end());
        return record;
    };
    const auto listing = agentfiles::listingReply({{"Windows", true}, {"New Folder", true}, {"boot.ini", false}});
    return {
        {"dialogue", fuzz::Records()
                         .record(reply(0, noxa::bytesOf(agentfiles::drivesReply({{"C:\\", "3"}}))))
                         .record(reply(3, noxa::bytesOf(listing)))
                         .record(reply(1, noxa::bytesOf(listing)))
                         .record(reply(4, agentfiles::commandReply(1)))
                         .record(reply(4, agentfiles::commandReply(0)))
                         .record(reply(4, agentfiles::commandReply(1)))
                         .take()},
        {"short-and-empty", fuzz::Records()
                                .record(reply(1, {}))
                                .record(reply(4, noxa::Bytes{1, 0}))
                                .record(reply(2, noxa::bytesOf(listing)))
                                .take()},
    };
}
