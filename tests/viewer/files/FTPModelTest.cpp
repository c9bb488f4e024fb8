// The model's pairing of listings and commands with the agent's replies,
// and what each reply does.

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "fixtures/files/RemoteFileSystem.h"
#include "noxautils/ByteOrder.h"
#include "viewer/feature/SessionEventCodes.h"
#include "viewer/files/FTPModel.h"

namespace {

using namespace viewer;
using fixtures::ListedItem;
namespace agentfiles = fixtures::agentfiles;
namespace events = SessionEventCodes;

// Stands in for the agent connection: each sent packet is kept in `sent` in order and each session
// event in `events`, so a test can read back exactly what the model put on the wire and what it
// logged.
class RecordingSession : public PacketSender {
public:
    void sendPacketWithType(uint32_t type, noxa::Bytes data) override { sent.push_back({type, std::move(data)}); }
    using PacketSender::sendPacketWithType;
    bool isPeer2Peer() const override { return false; }
    // Keeps the event code and text and reports success; the third argument is not recorded.
    bool addSessionEvent(uint32_t event, const std::string& text, int64_t) override {
        events.push_back({event, text});
        return true;
    }
    // Returns the bodies of all packets of one type as text, in send order; the listing tests read
    // type 5 for folders, 4 for drives, 6 for files and 321 for combined listings this way.
    std::vector<std::string> textsOfType(uint32_t type) const {
        std::vector<std::string> out;
        for (const auto& [t, data] : sent)
            if (t == type) out.emplace_back(data.begin(), data.end());
        return out;
    }
    // Decodes each type 7 packet with the fixture's readCommand, so a test can check each
    // command's code, paths and value.
    std::vector<agentfiles::Command> commands() const {
        std::vector<agentfiles::Command> out;
        for (const auto& [t, data] : sent)
            if (t == 7) out.push_back(*agentfiles::readCommand(data));
        return out;
    }
    // Each packet as its type and body, in the order the model sent them.
    std::vector<std::pair<uint32_t, noxa::Bytes>> sent;
    std::vector<std::pair<uint32_t, std::string>> events;
};

// Records each delegate call as a short string such as "update C:\\A sync" or "drives 3 move", so
// a test can compare the whole sequence of view reactions with one vector; alerts are kept apart
// as values.
class RecordingView : public FTPModelDelegate {
public:
    void UpdateRemoteDrivers(const FTPElementList& drives, bool isMove) override {
        calls.push_back("drives " + std::to_string(drives.size()) + (isMove ? " move" : ""));
    }
    // The " sync" suffix marks a call made with isAsync false; the third argument is not recorded.
    void UpdateRemoteFolder(const std::shared_ptr<FTPElement>& f, bool isAsync, bool) override {
        calls.push_back(std::string("update ") + f->Path() + (isAsync ? "" : " sync"));
    }
    void ExpandRemoteFolderItem(const std::shared_ptr<FTPElement>& f, bool) override {
        calls.push_back("expand " + f->Path());
    }
    void UpdateRemoteFolderAndFiles(const std::shared_ptr<FTPElement>& f) override {
        calls.push_back("files " + f->Path());
    }
    void SelectElementOnRemoteTree(const std::shared_ptr<FTPElement>& f) override {
        calls.push_back("select " + f->Path());
    }
    void StartRenameOnRemoteTree() override { calls.push_back("rename tree"); }
    void ReloadParentAndRenameItem(const std::shared_ptr<FTPElement>& f) override {
        calls.push_back("rename table " + f->Path());
    }
    void AddElementsToDownload(const FTPElementList& list, const std::string& local) override {
        calls.push_back("download " + std::to_string(list.size()) + " " + local);
    }
    void UpdateParentOnRemoteTree(const std::shared_ptr<FTPElement>& f) override {
        calls.push_back("parent " + f->Path());
    }
    void RequestSelectedRemoteFolder() override { calls.push_back("selected"); }
    void RefreshRemoteFolder() override { calls.push_back("refresh"); }
    void ShowAlert(const FTPAlert& alert) override { alerts.push_back(alert); }

    std::vector<std::string> calls;
    std::vector<FTPAlert> alerts;
};

class FTPModelTest : public testing::Test {
protected:
    // Every test starts against a Windows remote; with the second argument true, as in the
    // combined-listing test, expanding a folder asks for folders and files together in one type
    // 321 request.
    void SetUp() override { model->setRemotePlatform(kRemoteWindows, false); }

    // Feeds the text to the model as an incoming packet; the view points into text, which lives
    // for the whole call.
    void reply(uint32_t type, const std::string& text) {
        model->ProcessPacket(type, noxa::ByteView(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    }
    // Answers the oldest pending command with this result code; in these tests 1 is success and 0
    // is failure.
    void commandReply(uint32_t result) { model->ProcessPacket(7, agentfiles::commandReply(result)); }
    // Builds a folder element named after the part after the last separator: "C:\\A" gives "A",
    // "/srv/" gives an empty name, and a path with no separator is its own name.
    std::shared_ptr<FTPElement> folder(const std::string& path) {
        const auto slash = path.find_last_of("\\/");
        return FTPElement::CreateFolderElement(slash == std::string::npos ? path : path.substr(slash + 1), path);
    }
    // Joins element names with commas in list order and treats a missing list as empty, so results
    // compare as "a,b" or "".
    static std::string names(const std::optional<FTPElementList>& list) {
        std::string out;
        for (const auto& e : list.value_or(FTPElementList{})) out += (out.empty() ? "" : ",") + e->Name();
        return out;
    }

    // The model is built from these two pointers; resetting session, as one test does, leaves the
    // model with no live sender.
    std::shared_ptr<RecordingSession> session = std::make_shared<RecordingSession>();
    std::shared_ptr<RecordingView> view = std::make_shared<RecordingView>();
    std::shared_ptr<FTPModel> model = std::make_shared<FTPModel>(session, view);
};

// Lists "b" before "a"; the model stores subfolders sorted, so this reply reads back as "a,b".
const std::string kTwoFolders = agentfiles::listingReply({{"b", true}, {"a", true}});
const std::string kOneFolder = agentfiles::listingReply({{"only", true}});

// Two folder requests go out as "<path>\\*.*" and replies are matched first in, first out: the
// two-folder reply fills A, the one-folder reply fills B, and nothing is left pending.
TEST_F(FTPModelTest, FolderRepliesMeetTheirRequestsInOrder) {
    const auto a = folder("C:\\A");
    const auto b = folder("C:\\B");
    model->GetRemoteFolders(a, false, false, false, 1, false, false);
    model->GetRemoteFolders(b, false, false, false, 1, false, false);
    EXPECT_EQ(session->textsOfType(5), (std::vector<std::string>{"C:\\A\\*.*", "C:\\B\\*.*"}));
    reply(5, kTwoFolders);
    reply(5, kOneFolder);
    EXPECT_EQ(names(a->subfolders()), "a,b");
    EXPECT_EQ(names(b->subfolders()), "only");
    EXPECT_FALSE(model->CheckIfHasPendingRemoteListRequests());
}

// An empty body still answers its request: the next reply must not be
// applied to the wrong folder.
TEST_F(FTPModelTest, EmptyRepliesNeverShiftTheQueue) {
    const auto a = folder("C:\\A");
    const auto b = folder("C:\\B");
    const auto c = folder("C:\\C");
    model->GetRemoteFolders(a, false, false, false, 1, false, false);
    model->GetRemoteFolders(b, false, false, false, 1, false, false);
    model->GetRemoteFolders(c, false, false, false, 1, false, false);
    // Empty text and whitespace with a line break each count as an empty listing, answering A and
    // then B with no subfolders.
    reply(5, "");
    reply(5, " \r\n");
    reply(5, kOneFolder);
    EXPECT_EQ(names(a->subfolders()), "");
    EXPECT_EQ(names(b->subfolders()), "");
    EXPECT_EQ(names(c->subfolders()), "only");
}

// A drive request goes out as "c:\\" and its reply takes its queue entry even when it lists no
// drives, so the next folder reply still lands on A.
TEST_F(FTPModelTest, DriveRepliesTakeTheirEntryAlsoWhenEmpty) {
    const auto a = folder("C:\\A");
    model->GetRemoteDrives(true);
    model->GetRemoteFolders(a, false, false, false, 1, false, false);
    EXPECT_EQ(session->textsOfType(4), std::vector<std::string>{"c:\\"});
    reply(4, "<drives/>");
    // "<drives/>" holds no drives, and the view is not called at all.
    EXPECT_TRUE(view->calls.empty());
    reply(5, kOneFolder);
    EXPECT_EQ(names(a->subfolders()), "only");

    // The argument true reaches the view as isMove, shown as " move"; three drives in the reply
    // give a list of three.
    model->GetRemoteDrives(true);
    reply(4, agentfiles::drivesReply({{"C:\\", "3"}, {"D:\\", "3"}, {"E:\\", "2"}}));
    EXPECT_EQ(view->calls.back(), "drives 3 move");
    EXPECT_FALSE(model->CheckIfHasPendingRemoteListRequests());
}

// Replies come in request order, so an older entry of another kind in front
// of the reply's own one never got its reply.
TEST_F(FTPModelTest, MissingAndUnexpectedReplies) {
    const auto a = folder("C:\\A");
    const auto b = folder("C:\\B");
    model->GetRemoteDrives(false);
    model->GetRemoteFolders(a, false, false, false, 1, false, false);
    // The folder reply finds the drive entry at the head of the queue, drops it as unanswered and
    // fills A from its own entry.
    reply(5, kOneFolder);  // the drive reply never came
    EXPECT_EQ(names(a->subfolders()), "only");
    EXPECT_FALSE(model->CheckIfHasPendingRemoteListRequests());

    // A snapshot of the view calls, so the next stray replies can be shown to change nothing.
    const auto seen = view->calls;
    // With the queue empty, a folder listing, a type 321 listing, a file listing and a command
    // reply all leave the view and A unchanged.
    reply(5, kTwoFolders);  // nothing pending: dropped
    reply(321, kTwoFolders);
    reply(6, agentfiles::listingReply({{"f", false}}));
    commandReply(1);
    EXPECT_EQ(view->calls, seen);
    EXPECT_EQ(names(a->subfolders()), "only");

    model->GetRemoteFolders(b, false, false, false, 1, false, false);
    // The head of the queue is a folder request, so a drive reply has no entry to answer and B
    // stays pending until its own reply.
    reply(4, agentfiles::drivesReply({{"C:\\", "3"}}));  // no drive request: dropped, b still pending
    EXPECT_TRUE(model->CheckIfHasPendingRemoteListRequests());
    reply(5, kTwoFolders);
    EXPECT_EQ(names(b->subfolders()), "a,b");
}

// A blank folder path or an empty file path sends nothing, so no entry waits for a reply that
// never comes.
TEST_F(FTPModelTest, NothingIsQueuedWhenNothingIsSent) {
    model->GetRemoteFolders(folder(" "), false, false, false, 1, false, false);
    model->GetRemoteFiles(folder(""), false, {});
    EXPECT_TRUE(session->sent.empty());
    EXPECT_FALSE(model->CheckIfHasPendingRemoteListRequests());
    EXPECT_EQ(model->pendingFileListings(), 0u);

    const auto a = folder("C:\\A");
    // With no sender left, folder, drive and delete requests are neither sent nor queued.
    session.reset();
    model->GetRemoteFolders(a, false, false, false, 1, false, false);
    model->GetRemoteDrives(false);
    model->SendRemoteFileDelete(a);
    EXPECT_FALSE(model->CheckIfHasPendingRemoteListRequests());
    EXPECT_EQ(model->pendingCommands(), 0u);
}

// A folder listing, a file listing and a delete are pending when a new connection is set; all
// three queues are cleared, and later requests go out through the new session.
TEST_F(FTPModelTest, ANewConnectionForgetsThePendingRequests) {
    const auto a = folder("C:\\A");
    model->GetRemoteFolders(a, false, false, false, 1, false, false);
    model->GetRemoteFiles(a, false, {});
    model->SendRemoteFileDelete(a);
    auto next = std::make_shared<RecordingSession>();
    model->setVuConn(next);
    EXPECT_FALSE(model->CheckIfHasPendingRemoteListRequests());
    EXPECT_EQ(model->pendingFileListings(), 0u);
    EXPECT_EQ(model->pendingCommands(), 0u);
    model->GetRemoteDrives(false);
    EXPECT_EQ(next->textsOfType(4).size(), 1u);
}

TEST_F(FTPModelTest, ExpandingAFolderListsItsFilesSeparately) {
    const auto a = folder("C:\\");
    model->GetRemoteFolders(a, true, true, false, 1, false, true);  // no combined listing announced
    reply(5, kTwoFolders);
    EXPECT_EQ(session->textsOfType(6), std::vector<std::string>{"C:\\*.*"});
    reply(6, agentfiles::listingReply({{"boot.ini", false}}));
    EXPECT_EQ(a->files()->at(0)->Path(), "C:\\\\boot.ini");
    EXPECT_EQ(view->calls, (std::vector<std::string>{"update C:\\", "expand C:\\", "select C:\\", "files C:\\"}));
}

// On a Mac remote with the combined listing on, one type 321 reply holds both kinds: the old
// subfolder "old" is replaced by "admin", "x.txt" becomes a file, and no type 6 listing is sent.
TEST_F(FTPModelTest, CombinedListingFillsFoldersAndFilesWithOneReply) {
    model->setRemotePlatform(kRemoteMac, true);
    const auto users = folder("/Users");
    users->setSubfolders(FTPElementList{folder("/Users/old")});
    model->GetRemoteFolders(users, true, false, false, 1, false, true);
    EXPECT_EQ(session->textsOfType(321), std::vector<std::string>{"/Users/*.*"});
    reply(321, agentfiles::listingReply({{"admin", true}, {"x.txt", false}}));
    EXPECT_EQ(users->subfolders()->at(0)->Path(), "/Users/admin");
    EXPECT_EQ(users->files()->at(0)->Path(), "/Users/x.txt");
    EXPECT_TRUE(session->textsOfType(6).empty());
    EXPECT_EQ(view->calls,
              (std::vector<std::string>{"update /Users sync", "files /Users", "update /Users", "expand /Users"}));
}

// Listings asked for a download hand their items to the transfer queue with the local target, two
// folders and then three files, and leave A's own subfolders as they were.
TEST_F(FTPModelTest, DownloadListingsGoToTheTransferQueue) {
    const auto a = folder("C:\\A");
    a->setSubfolders(FTPElementList{folder("C:\\A\\keep")});
    model->GetRemoteFoldersAndDownload(a, "/tmp/dl");
    model->GetRemoteFiles(a, true, "/tmp/dl");
    reply(5, kTwoFolders);
    reply(6, agentfiles::listingReply({{"f1", false}, {"f2", false}, {"f3", false}}));
    EXPECT_EQ(view->calls, (std::vector<std::string>{"download 2 /tmp/dl", "download 3 /tmp/dl"}));
    EXPECT_EQ(names(a->subfolders()), "keep");
}

// After the parent's folder reply, files are asked for under the child's path and the view updates
// the child, not A.
TEST_F(FTPModelTest, ChildListingUpdatesTheChild) {
    const auto a = folder("C:\\A");
    const auto child = folder("C:\\A\\b");
    model->GetRemoteFoldersEx(a, true, child);
    reply(5, kTwoFolders);
    EXPECT_EQ(session->textsOfType(6), std::vector<std::string>{"C:\\A\\b\\*.*"});
    EXPECT_EQ(view->calls, std::vector<std::string>{"update C:\\A\\b"});
}

// Two files and a folder are deleted in one request: files go out with code 1 and the folder with
// code 6. Replies 1, 0, 1 delete one.txt, fail two.txt with an alert naming it, and delete the
// folder.
TEST_F(FTPModelTest, DeletesFromTheTable) {
    const auto f1 = FTPElement::CreateFileElement("one.txt", "C:\\d\\one.txt");
    const auto f2 = FTPElement::CreateFileElement("two.txt", "C:\\d\\two.txt");
    const auto d = folder("C:\\d\\sub");
    model->SendRemoteRemoveElements({f1, f2, d});
    const auto sent = session->commands();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].code, 1u);
    EXPECT_EQ(sent[1].code, 1u);
    EXPECT_EQ(sent[2].code, 6u);
    EXPECT_EQ(sent[2].first, "C:\\d\\sub");
    commandReply(1);
    commandReply(0);
    commandReply(1);
    EXPECT_EQ(session->events, (std::vector<std::pair<uint32_t, std::string>>{{events::FTP_FILE_DELETED, "one.txt"},
                                                                             {events::FTP_FOLDER_DELETED, "sub"}}));
    ASSERT_EQ(view->alerts.size(), 1u);
    EXPECT_EQ(view->alerts[0], (FTPAlert{"delete_file_error_title", "delete_file_error", "two.txt"}));
    // The deleted file asks the view for the selected folder, the deleted folder updates its
    // parent in the tree, and the failed delete adds no call.
    EXPECT_EQ(view->calls, (std::vector<std::string>{"selected", "parent C:\\d\\sub"}));
}

// One new-folder dialogue: probes are the paths checked in order up to the free one, created is
// the path of the final create command, and parentAfter is the parent's path once the request has
// run.
struct NewFolderCase {
    const char* name;
    int32_t platform;
    std::string parent;
    bool fromTree;
    std::vector<std::string> probes;
    std::string created;
    std::string parentAfter;
};

// Runs ProbesUntilAFreeName once per NewFolderCase on the FTPModelTest fixture.
class NewFolderTest : public FTPModelTest, public testing::WithParamInterface<NewFolderCase> {};

// Every probe but the last is answered 1 and the last 0; in the Windows case "New Folder" and "New
// Folder (1)" get 1 and "New Folder (2)" gets 0, so code 3 creates "C:\\Data\\New Folder (2)".
// Probes go out with code 5, so probes plus one commands are sent.
TEST_P(NewFolderTest, ProbesUntilAFreeName) {
    const auto& c = GetParam();
    model->setRemotePlatform(c.platform, false);
    const auto parent = folder(c.parent);
    if (c.fromTree) model->RequestNewFolder(parent);
    else model->RequestNewRemoteFolderOnTableView(parent);
    for (size_t i = 0; i + 1 < c.probes.size(); ++i) commandReply(1);
    commandReply(0);
    const auto sent = session->commands();
    ASSERT_EQ(sent.size(), c.probes.size() + 1);
    for (size_t i = 0; i < c.probes.size(); ++i) {
        EXPECT_EQ(sent[i].code, 5u);
        EXPECT_EQ(sent[i].first, c.probes[i]);
    }
    EXPECT_EQ(sent.back().code, 3u);
    EXPECT_EQ(sent.back().first, c.created);
    // From the tree, "/srv/" becomes "/srv" before the probes are built, so the first probe has a
    // single separator.
    EXPECT_EQ(parent->Path(), c.parentAfter);

    // Created: the parent is listed again, expanded, looking for the new one.
    commandReply(1);
    // A created folder logs its parent's path rather than the new name, and triggers exactly one
    // folder listing of the parent.
    EXPECT_EQ(session->events.back(), (std::pair<uint32_t, std::string>{events::FTP_FOLDER_CREATED, c.parentAfter}));
    ASSERT_EQ(session->textsOfType(5).size(), 1u);
    // The new folder's last path part, e.g. "New Folder (2)", which the parent's listing must
    // contain for the model to find it.
    const std::string leaf = c.created.substr(c.created.find_last_of("\\/") + 1);
    reply(5, agentfiles::listingReply({{leaf, true}, {"other", true}}));
    if (c.fromTree) {
        // The new folder is listed in turn, selected and renamed in the tree.
        ASSERT_EQ(session->textsOfType(5).size(), 2u);
        // An empty listing answers the new folder's own request; only after it does the tree start
        // renaming.
        reply(5, "<list/>");
        EXPECT_EQ(view->calls.back(), "rename tree");
    } else {
        // From the table, reloading the parent renames the row whose path is the created one.
        EXPECT_NE(std::find(view->calls.begin(), view->calls.end(), "rename table " + c.created), view->calls.end());
    }
}

// Each case's name becomes the test suffix, e.g. ProbesUntilAFreeName/windows.
INSTANTIATE_TEST_SUITE_P(
    Dialogues, NewFolderTest,
    testing::Values(
        NewFolderCase{"windows", kRemoteWindows, "C:\\Data", true,
                      {"C:\\Data\\New Folder", "C:\\Data\\New Folder (1)", "C:\\Data\\New Folder (2)"},
                      "C:\\Data\\New Folder (2)", "C:\\Data"},
        NewFolderCase{"mac", kRemoteMac, "/Users/x", false,
                      {"/Users/x/New Folder", "/Users/x/New Folder (1)"}, "/Users/x/New Folder (1)", "/Users/x"},
        // From the tree, a trailing separator is taken off the parent's path.
        NewFolderCase{"trailing", kRemoteLinux, "/srv/", true, {"/srv/New Folder"}, "/srv/New Folder", "/srv"}),
    [](const auto& info) { return std::string(info.param.name); });

// A folder rename, a table rename and a move each log their from and to paths once their command
// succeeds; a move to an empty folder returns false and sends nothing, so only three commands go
// out.
TEST_F(FTPModelTest, RenameAndMoveEvents) {
    model->setRemotePlatform(kRemoteMac, false);
    const auto dir = folder("/a");
    const auto file = FTPElement::CreateFileElement("f.txt", "/x/f.txt");
    model->SendRemoteRename(dir, "/b");
    model->SendRemoteTableViewRename(file, "/x/g.txt");
    EXPECT_TRUE(model->RequestRemoteElementMove(file, "/target"));
    EXPECT_FALSE(model->RequestRemoteElementMove(file, ""));
    const auto sent = session->commands();
    ASSERT_EQ(sent.size(), 3u);
    // The move is code 9, and its second path joins the target with the file's name: "/target" and
    // "f.txt" give "/target/f.txt".
    EXPECT_EQ(sent[2].code, 9u);
    EXPECT_EQ(sent[2].second, "/target/f.txt");
    EXPECT_EQ(sent[2].value, 2u);
    commandReply(1);
    commandReply(1);
    commandReply(1);
    EXPECT_EQ(session->events,
              (std::vector<std::pair<uint32_t, std::string>>{
                  {events::FTP_FOLDER_RENAMED, "<from>/a</from><to>/b</to>"},
                  {events::FTP_FILE_RENAMED, "<from>/x/f.txt</from><to>/x/g.txt</to>"},
                  {events::FTP_FILE_MOVED, "<from>/x/f.txt</from><to>/target/f.txt</to>"}}));
    // The folder rename updates its parent in the tree; the table rename and the move each refresh
    // the remote folder.
    EXPECT_EQ(view->calls, (std::vector<std::string>{"parent /a", "refresh", "refresh"}));
}

// Five commands get 2, 0, 2, 0 and a two-byte packet. Result 2 is silent for the first rename but
// an alert for the attribute change; 0 fails the second rename and the move; the short packet
// fails the folder delete. No event is logged, and each reply takes its command off the queue.
TEST_F(FTPModelTest, FailuresAndOddResults) {
    const auto file = FTPElement::CreateFileElement("f.txt", "C:\\f.txt");
    model->SendRemoteRename(file, "C:\\g.txt");
    model->SendRemoteRename(file, "C:\\h.txt");
    model->SetAttributesToRemoteFile(file, 1, 0, 0);
    model->RequestRemoteElementMove(file, "C:\\t");
    model->SendRemoteFolderDelete(folder("C:\\d"));
    commandReply(2);  // nothing visible, still taken
    commandReply(0);
    commandReply(2);
    commandReply(0);
    model->ProcessPacket(7, noxa::Bytes{1, 0});  // too short: a failure
    EXPECT_TRUE(session->events.empty());
    EXPECT_EQ(view->alerts, (std::vector<FTPAlert>{{"rename_title", "rename_error_generic", "f.txt"},
                                                   {"event_error", "set_attrs_fail", "f.txt"},
                                                   {"event_error", "move_file_error", "f.txt", "OK", true},
                                                   {"delete_folder_error_title", "delete_folder_error", "d"}}));
    EXPECT_EQ(model->pendingCommands(), 0u);
    // Past the last pending command a reply is dropped, so the alert count stays at 4.
    commandReply(1);  // nothing pending
    EXPECT_EQ(view->alerts.size(), 4u);
}

// A delete by path has no element but still takes a queue place, so its reply, even a failure, is
// consumed silently and the next reply reaches the file's delete; a blank path sends nothing.
TEST_F(FTPModelTest, CommandsWithoutAnOwnerKeepTheirPlace) {
    const auto file = FTPElement::CreateFileElement("f.txt", "C:\\f.txt");
    model->DeleteFileOnPath("C:\\print\\job.pdf");
    model->SendRemoteFileDelete(file);
    model->DeleteFileOnPath(" \t");
    EXPECT_EQ(session->commands().size(), 2u);
    commandReply(0);  // the printed file's: nobody is told
    commandReply(1);
    EXPECT_TRUE(view->alerts.empty());
    EXPECT_EQ(session->events, (std::vector<std::pair<uint32_t, std::string>>{{events::FTP_FILE_DELETED, "f.txt"}}));
}

// Attribute strings are read as hex with or without 0x, and unreadable text counts as 0. The three
// flags take bits 1, 2 and 4 in place of the low 16 bits, while higher bits stay: "10020" with
// read-only and hidden gives 0x10000 | 1 | 2 = 0x10003, and "FFFF0027" with no flags gives
// 0xFFFF0000.
TEST_F(FTPModelTest, AttributeWords) {
    struct Case {
        std::string attributes;
        int readOnly, hidden, system;
        uint64_t word;
    };
    const Case cases[] = {
        {"20", 1, 1, 0, 3},
        {"10020", 1, 1, 0, 0x10003},
        {"0x10020", 1, 0, 1, 0x10005},
        {"FFFF0027", 0, 0, 0, 0xFFFF0000},
        {"zz", 1, 1, 1, 7},
        {"20", 2, -1, 0, 0},  // only exactly 1 counts
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attributes);
        const auto file = FTPElement::CreateFileElement("f", "C:\\f");
        file->setAttributes(c.attributes);
        EXPECT_EQ(FTPModel::GetValueForAttributes(file, c.readOnly, c.hidden, c.system), c.word);
    }
    const auto file = FTPElement::CreateFileElement("f", "C:\\f");
    file->setAttributes("10020");
    // The call returns false here, and the single command it sends carries the word computed for
    // "10020", 0x10003.
    EXPECT_FALSE(model->SetAttributesToRemoteFile(file, 1, 1, 0));
    ASSERT_EQ(session->commands().size(), 1u);
    EXPECT_EQ(session->commands()[0].value, 0x10003u);
}

// A drive is a root folder whose name is its path and whose subfolder and file lists exist from
// the start; a file has neither list.
TEST_F(FTPModelTest, ElementFactories) {
    const auto drive = FTPElement::CreateDriveElement("C:\\", "3");
    EXPECT_EQ(drive->Name(), drive->Path());
    EXPECT_TRUE(drive->isFolder());
    EXPECT_TRUE(drive->isRoot());
    EXPECT_TRUE(drive->subfolders() && drive->files());
    const auto file = FTPElement::CreateFileElement("a", "/a");
    EXPECT_FALSE(file->isFolder() || file->isRoot());
    EXPECT_FALSE(file->subfolders() || file->files());
}

}  // namespace

#include "viewer/files/FTPTransferOperationInfo.h"

namespace {

// message fills #filename# with the single element's name and #filecount# with the count, and
// gives nothing when there is no list or the list is empty.
TEST(FTPTransferOperationInfo, ConfirmationTexts) {
    using namespace viewer;
    const auto lookup = [](const std::string& key) {
        if (key == "confirm_download_folder") return std::string("Download folder #filename#?");
        if (key == "confirm_download_multi") return std::string("Download #filecount# items?");
        if (key == "confirm_upload") return std::string("Upload #filename# now?");
        return key;  // a missing key shows as itself
    };
    // Built without a model, which message does not need.
    const auto download = FTPTransferOperationInfo::infoWithModel<FTPDownloadOperationInfo>(nullptr);
    EXPECT_EQ(download->message(lookup), std::nullopt);
    download->setFiles(FTPElementList{});
    EXPECT_EQ(download->message(lookup), std::nullopt);
    download->setFiles(FTPElementList{FTPElement::CreateFolderElement("Docs", "/Docs")});
    EXPECT_EQ(download->message(lookup), "Download folder Docs?");
    download->setFiles(FTPElementList(5, FTPElement::CreateFileElement("f", "/f")));
    EXPECT_EQ(download->message(lookup), "Download 5 items?");

    const auto upload = FTPTransferOperationInfo::infoWithModel<FTPUploadOperationInfo>(nullptr);
    upload->setFiles(FTPElementList{FTPElement::CreateFileElement("a.txt", "/a.txt")});
    EXPECT_EQ(upload->message(lookup), "Upload a.txt now?");
    // An upload of a folder asks for "confirm_upload_folder", which lookup does not know, so the
    // key itself is shown.
    upload->setFiles(FTPElementList{FTPElement::CreateFolderElement("d", "/d")});
    EXPECT_EQ(upload->message(lookup), "confirm_upload_folder");
    EXPECT_EQ(FTPTransferOperationInfo().localizationSuffix(), "");
}

}  // namespace

#include <thread>

namespace {

// Requests from several threads: whatever the interleaving, the n-th packet
// on the wire meets the n-th entry.
TEST(FTPModelThreads, QueueOrderIsWireOrder) {
    using namespace viewer;
    // Three threads send at once, so the recorded bodies are guarded by a mutex; only type 5
    // folder requests are kept.
    class LockedSession : public PacketSender {
    public:
        void sendPacketWithType(uint32_t type, noxa::Bytes data) override {
            std::lock_guard lock(mutex);
            if (type == 5) texts.emplace_back(data.begin(), data.end());
        }
        bool isPeer2Peer() const override { return false; }
        bool addSessionEvent(uint32_t, const std::string&, int64_t) override { return true; }
        std::mutex mutex;
        std::vector<std::string> texts;
    };
    auto session = std::make_shared<LockedSession>();
    // No delegate: listing replies still fill the folders, and nothing is shown.
    auto model = std::make_shared<FTPModel>(session, std::weak_ptr<FTPModelDelegate>());
    model->setRemotePlatform(kRemoteLinux, false);
    // 600 folders, "/f0" to "/f599", requested by three threads of 200 each.
    constexpr int kPerThread = 200;
    std::vector<std::shared_ptr<FTPElement>> folders;
    for (int i = 0; i < 3 * kPerThread; ++i)
        folders.push_back(FTPElement::CreateFolderElement("f", "/f" + std::to_string(i)));
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i)
                model->GetRemoteFolders(folders[t * kPerThread + i], false, false, false, 1, false, false);
        });
    // Joining first means all 600 requests are sent before any reply is fed in.
    for (auto& thread : threads) thread.join();
    ASSERT_EQ(session->texts.size(), folders.size());
    // The agent answers each request with a folder named after it.
    for (const auto& text : session->texts) {
        const std::string path = text.substr(0, text.size() - 4);  // "/*.*"
        const auto reply = fixtures::agentfiles::listingReply({{"in" + path.substr(1), true}});
        model->ProcessPacket(5, noxa::bytesOf(reply));
    }
    // Folder i must hold exactly "inf" followed by i; a reply matched to another entry would show
    // a different number here.
    for (size_t i = 0; i < folders.size(); ++i) {
        const auto subs = folders[i]->subfolders();
        ASSERT_TRUE(subs && subs->size() == 1);
        EXPECT_EQ(subs->at(0)->Name(), "inf" + std::to_string(i));
    }
}

}  // namespace
