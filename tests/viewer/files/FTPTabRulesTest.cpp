// The file-transfer tab's decisions without a window: deletion texts,
// shortcut sides, transfer-start codes, attribute boxes, drops, the
// overwrite choice and the remote computer's file requests.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "fixtures/files/RemoteFileSystem.h"
#include "noxautils/files/PeerPaths.h"
#include "viewer/files/FTPRemoteFileRequest.h"
#include "viewer/files/FTPScreen.h"
#include "viewer/files/FTPTabRules.h"

namespace {

using namespace viewer;
namespace fs = std::filesystem;

// A file element under /d whose attributes default to "20".
std::shared_ptr<FTPElement> file(const std::string& name, const std::string& attributes = "20") {
    auto element = FTPElement::CreateFileElement(name, "/d/" + name);
    element->setAttributes(attributes);
    return element;
}
std::shared_ptr<FTPElement> folder(const std::string& name) {
    return FTPElement::CreateFolderElement(name, "/d/" + name);
}
// Stands in for localized text: the multi-item text holds #filecount# twice to show each mark is
// filled, and any other key comes back as key:#filename#, so a test sees both the key chosen and
// the name filled in.
std::string lookup(const std::string& key) {
    if (key == "delete_item_multi") return "Delete #filecount# items (#filecount#)?";
    return key + ":#filename#";
}

// One local row takes the folder or file text by its kind, a missing row gives the folder text
// with an empty name, and several rows give the count.
TEST(FTPTabRules, DeletionConfirmations) {
    const auto docs = folder("docs");
    const auto notes = file("notes.txt");
    struct Case {
        const char* what;
        FTPConfirmation confirmation;
        std::string text;
    };
    const Case cases[] = {
        {"tree folder", FTPTabRules::folderDeletion(*docs), "delete_item_folder:docs"},
        {"one local folder", FTPTabRules::localDeletion(1, docs.get()), "delete_item_folder:docs"},
        {"one local file", FTPTabRules::localDeletion(1, notes.get()), "delete_item:notes.txt"},
        {"one row past the end", FTPTabRules::localDeletion(1, nullptr), "delete_item_folder:"},
        {"three local rows", FTPTabRules::localDeletion(3, notes.get()), "Delete 3 items (3)?"},
        // A single remote folder is asked like a file.
        {"one remote folder", FTPTabRules::remoteDeletion({docs}), "delete_item:docs"},
        {"two remote items", FTPTabRules::remoteDeletion({docs, notes}), "Delete 2 items (2)?"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.confirmation.text(lookup), c.text);
    }
    // A queued transfer is named by its element in the removal warning.
    FTPQueueElement queued;
    queued.setElement(notes);
    EXPECT_EQ(FTPTabRules::queueRemoval(queued).text(lookup), "remove_from_queue_warning:notes.txt");
}

// localStart picks, among roots that hold home at a path boundary, the one with the longest path,
// and returns the folder names from it down to home: "/home/dana" lies under "/" and "/home" and
// starts at "/home" with the single step "dana".
TEST(FTPTabRules, LocalSideOpensAtTheHomeFolder) {
    const auto volume = [](const std::string& name, const std::string& path) {
        auto drive = FTPElement::CreateDriveElement(name, {});
        drive->setPath(path);
        return drive;
    };
    // The tree's roots as the tab makes them: the desktop, "/" and mounts.
    const FTPElementList roots{volume("Desktop", "/home/dana/Desktop"), volume("/", "/"), volume("data", "/data"),
                               volume("home", "/home")};
    struct Case {
        std::string home;
        std::string root;  // empty: no start
        std::vector<std::string> steps;
    };
    const Case cases[] = {
        {"/home/dana", "/home", {"dana"}},            // the closest root, not "/"
        {"/home/dana/", "/home", {"dana"}},
        {"/srv/users/dana", "/", {"srv", "users", "dana"}},
        {"/data", "/data", {}},                         // a root itself
        {"/database/dana", "/", {"database", "dana"}},  // a name that only starts like a root
        {"/", "/", {}},
        {"", "", {}},
        {"relative/dana", "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.home);
        const auto start = FTPTabRules::localStart(roots, c.home);
        if (c.root.empty()) {
            EXPECT_FALSE(start);
            continue;
        }
        ASSERT_TRUE(start);
        EXPECT_EQ(start->root->Path(), c.root);
        EXPECT_EQ(start->steps, c.steps);
    }
    // Without a volume that holds it there is nowhere to open.
    EXPECT_FALSE(FTPTabRules::localStart({volume("data", "/data")}, "/home/dana"));
}

// tableSide and treeSide map a view code to its side and any other code to None.
TEST(FTPTabRules, ShortcutSides) {
    using Side = FTPTabRules::Side;
    EXPECT_EQ(FTPTabRules::tableSide(kLocalTableView), Side::Local);
    EXPECT_EQ(FTPTabRules::tableSide(kRemoteTableView), Side::Remote);
    // A tree code, or nothing used yet, is no table.
    EXPECT_EQ(FTPTabRules::tableSide(kLocalTreeView), Side::None);
    EXPECT_EQ(FTPTabRules::tableSide(0), Side::None);
    EXPECT_EQ(FTPTabRules::treeSide(kLocalTreeView), Side::Local);
    EXPECT_EQ(FTPTabRules::treeSide(kRemoteTreeView), Side::Remote);
    EXPECT_EQ(FTPTabRules::treeSide(kRemoteTableView), Side::None);
}

// Menu item names map to tab commands; an unknown or empty name gives None.
TEST(FTPTabRules, MenuEntries) {
    using Command = FTPTabRules::Command;
    EXPECT_EQ(FTPTabRules::commandFor("DeleteLocalFolder"), Command::DeleteLocalSelected);
    EXPECT_EQ(FTPTabRules::commandFor("DeleteFolderOnLocalTree"), Command::DeleteLocalTreeFolder);
    EXPECT_EQ(FTPTabRules::commandFor("DeleteRemoteElement"), Command::DeleteRemoteSelected);
    EXPECT_EQ(FTPTabRules::commandFor("PrintRemoteFiles"), Command::PrintRemote);
    EXPECT_EQ(FTPTabRules::commandFor("CancelAllElementsOnQueue"), Command::CancelAllTransfers);
    EXPECT_EQ(FTPTabRules::commandFor("disconnectSession"), Command::None);
    EXPECT_EQ(FTPTabRules::commandFor(""), Command::None);
}

// The model has no sender and no delegate; it only has to exist for the model check.
TEST(FTPTabRules, TransferStartCodes) {
    const auto model = std::make_shared<FTPModel>(std::weak_ptr<PacketSender>{}, std::weak_ptr<FTPModelDelegate>{});
    const auto info = [&](bool withModel, std::optional<FTPElementList> files, std::string path) {
        auto made = FTPTransferOperationInfo::infoWithModel<FTPUploadOperationInfo>(withModel ? model : nullptr);
        made->setFiles(std::move(files));
        made->setPath(std::move(path));
        return made;
    };
    const auto emptyText = [](const std::string&) { return std::string(); };
    EXPECT_EQ(FTPTabRules::validateOperation(*info(true, FTPElementList{file("a")}, "/r"), lookup), kStartAccepted);
    // The path is checked first, then the model, then the text.
    EXPECT_EQ(FTPTabRules::validateOperation(*info(false, std::nullopt, ""), lookup), kStartNoPath);
    EXPECT_EQ(FTPTabRules::validateOperation(*info(false, FTPElementList{file("a")}, "/r"), lookup), kStartNoModel);
    // An empty list has no confirmation text.
    EXPECT_EQ(FTPTabRules::validateOperation(*info(true, FTPElementList{}, "/r"), lookup), kStartEmptyMessage);
    // A lookup giving empty text also yields kStartEmptyMessage, though the list holds a file.
    EXPECT_EQ(FTPTabRules::validateOperation(*info(true, FTPElementList{file("a")}, "/r"), emptyText),
              kStartEmptyMessage);
}

// Empty or unreadable text gives 0, and a value past 32 bits, "1FFFFFFFF", is capped at
// 0xFFFFFFFF.
TEST(FTPTabRules, Attributes) {
    EXPECT_EQ(FTPTabRules::ReadAttributesFromString("21"), 0x21u);
    EXPECT_EQ(FTPTabRules::ReadAttributesFromString("0x21"), 0x21u);
    EXPECT_EQ(FTPTabRules::ReadAttributesFromString(""), 0u);
    EXPECT_EQ(FTPTabRules::ReadAttributesFromString("zz"), 0u);
    EXPECT_EQ(FTPTabRules::ReadAttributesFromString("1FFFFFFFF"), 0xFFFFFFFFu);
    // Only the read-only bit of "0x21" shows; 0x20 has no box.
    EXPECT_EQ(FTPTabRules::attributeUnion({file("a", "0x21")}), FTPTabRules::kReadOnly);
    // One hidden and one read-only file tick both boxes.
    EXPECT_EQ(FTPTabRules::attributeUnion({file("a", "2"), file("b", "1"), nullptr}),
              FTPTabRules::kReadOnly | FTPTabRules::kHidden);
    // "16" is read as hex 0x16, which sets the hidden bit 0x2 and the system bit 0x4; "4" sets
    // system again.
    EXPECT_EQ(FTPTabRules::attributeUnion({file("a", "16"), file("b", "4")}),
              FTPTabRules::kHidden | FTPTabRules::kSystem);
}

// A running transfer refuses with code 5, a missing row with 1, and a drop onto either tree with
// 4. Onto a folder row the target is that row; onto a file row it is the current folder of the
// side dropped on; a remote tree folder dropped on the local table does nothing.
TEST(FTPTabRules, DropValidation) {
    using Kind = FTPTabRules::DropDecision::Kind;
    const auto localFile = FTPElement::CreateFileElement("up.txt", "/home/t/up.txt");
    const auto remoteFolderRow = FTPElement::CreateFolderElement("docs", "/srv/docs");
    const auto remoteFileRow = FTPElement::CreateFileElement("x.txt", "/srv/x.txt");
    const auto localFolderRow = FTPElement::CreateFolderElement("sub", "/home/t/sub");
    const auto currentLocal = FTPElement::CreateFolderElement("t", "/home/t");
    const auto currentRemote = FTPElement::CreateFolderElement("srv", "/srv");
    struct Case {
        const char* what;
        FTPTabRules::DropState state;
        Kind kind;
        uint64_t code;
        bool upload;
        std::string target;
    };
    const Case cases[] = {
        {"busy", {localFile, remoteFolderRow, kLocalTableView, kRemoteTableView, true, currentLocal, currentRemote},
         Kind::Refuse, 5, true, ""},
        {"no target", {localFile, nullptr, kLocalTableView, kRemoteTableView, false, currentLocal, currentRemote},
         Kind::Refuse, 1, true, ""},
        {"local onto a remote folder row",
         {localFile, remoteFolderRow, kLocalTableView, kRemoteTableView, false, currentLocal, currentRemote},
         Kind::Upload, 0, true, "/srv/docs"},
        {"local onto a remote file row",
         {localFile, remoteFileRow, kLocalTreeView, kRemoteTableView, false, currentLocal, currentRemote},
         Kind::Upload, 0, true, "/srv"},
        {"local onto the remote tree",
         {localFile, remoteFileRow, kLocalTableView, kRemoteTreeView, false, currentLocal, currentRemote},
         Kind::Refuse, 4, true, ""},
        {"remote onto the local tree",
         {remoteFileRow, localFolderRow, kRemoteTableView, kLocalTreeView, false, currentLocal, currentRemote},
         Kind::Refuse, 4, false, ""},
        {"remote onto a local folder row",
         {remoteFileRow, localFolderRow, kRemoteTableView, kLocalTableView, false, currentLocal, currentRemote},
         Kind::Download, 0, false, "/home/t/sub"},
        {"remote onto a local file row, no current folder",
         {remoteFileRow, localFile, kRemoteTableView, kLocalTableView, false, currentLocal, nullptr},
         Kind::Download, 0, false, "/home/t"},
        {"remote tree folder onto the local table",
         {remoteFolderRow, localFolderRow, kRemoteTreeView, kLocalTableView, false, currentLocal, currentRemote},
         Kind::Nothing, 0, true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto decision = FTPTabRules::validateDrop(c.state);
        EXPECT_EQ(decision.kind, c.kind);
        EXPECT_EQ(decision.code, c.code);
        // For a drop that does nothing, the upload flag is not checked.
        if (c.kind != Kind::Nothing) {
            EXPECT_EQ(decision.upload, c.upload);
        }
        if (c.kind == Kind::Upload || c.kind == Kind::Download) {
            EXPECT_EQ(decision.element, c.state.source);
            EXPECT_EQ(decision.targetPath, c.target);
        }
    }
}

// Points with x from 10 to 310 and y from 100 to 600 count, edges included; 99.5, x 9 and y 601
// fall outside.
TEST(FTPTabRules, DropBandsAndRows) {
    // A box at (10, 200), 300 wide and 400 high.
    EXPECT_TRUE(FTPTabRules::insideDropBand(10, 200, 300, 400, 10, 600));
    EXPECT_TRUE(FTPTabRules::insideDropBand(10, 200, 300, 400, 310, 100));  // 100 above
    EXPECT_FALSE(FTPTabRules::insideDropBand(10, 200, 300, 400, 310, 99.5));
    EXPECT_FALSE(FTPTabRules::insideDropBand(10, 200, 300, 400, 9, 300));
    EXPECT_FALSE(FTPTabRules::insideDropBand(10, 200, 300, 400, 50, 601));
    // Rows of 30 from the top: the first row is row 0.
    EXPECT_EQ(FTPTabRules::rowAtOffset(3, 30, 0), 0);
    EXPECT_EQ(FTPTabRules::rowAtOffset(3, 30, 29.9), 0);
    EXPECT_EQ(FTPTabRules::rowAtOffset(3, 30, 30), 1);
    EXPECT_EQ(FTPTabRules::rowAtOffset(3, 30, 89), 2);
    EXPECT_EQ(FTPTabRules::rowAtOffset(3, 30, 90), std::nullopt);
    EXPECT_EQ(FTPTabRules::rowAtOffset(3, 30, -1), std::nullopt);
    EXPECT_EQ(FTPTabRules::rowAtOffset(0, 30, 5), std::nullopt);
}

// choose takes a cell and whether it holds for all; cells 0 to 3 are replace, resume, rename and
// skip. Only replace for all stops the questions, and cancel skips one file without clearing the
// setting.
TEST(FTPOverwritePolicy, AskOrApply) {
    FTPOverwritePolicy policy;
    EXPECT_TRUE(policy.shouldAsk());
    // "replace" for all: the next conflicts are replaced without asking...
    policy.choose(0, 1);
    EXPECT_EQ(policy.fileOverwriteAction(), FTPOverwritePolicy::kReplace);
    EXPECT_FALSE(policy.shouldAsk());
    // ...Cancel skips one file and keeps the setting...
    policy.cancel();
    EXPECT_EQ(policy.fileOverwriteAction(), FTPOverwritePolicy::kSkip);
    EXPECT_EQ(policy.fileOverwriteSetting(), 1);
    // ...until the queue runs empty.
    policy.RestoreRenameSettingsToDefault();
    EXPECT_TRUE(policy.shouldAsk());
    // "rename" for all still asks every time.
    policy.choose(2, 1);
    EXPECT_TRUE(policy.shouldAsk());
    policy.choose(1, 0);
    EXPECT_EQ(policy.fileOverwriteAction(), FTPOverwritePolicy::kResume);
    EXPECT_TRUE(policy.shouldAsk());
    // Each of the four cells maps to an action and back to the same cell.
    for (int cell = 0; cell < 4; ++cell)
        EXPECT_EQ(FTPOverwritePolicy::cellForAction(FTPOverwritePolicy::actionForCell(cell)), cell);
    EXPECT_EQ(FTPOverwritePolicy::actionForCell(3), FTPOverwritePolicy::kSkip);
}

// A rename waits while the name is empty or no element is known; the element's own name asks
// again, and a different plain name renames.
TEST(FTPOverwritePolicy, RenameNames) {
    using Step = FTPOverwritePolicy::RenameStep;
    const auto report = file("report.txt");
    EXPECT_EQ(FTPOverwritePolicy::renameStep("", report.get()), Step::Wait);
    EXPECT_EQ(FTPOverwritePolicy::renameStep("new.txt", nullptr), Step::Wait);
    EXPECT_EQ(FTPOverwritePolicy::renameStep("report.txt", report.get()), Step::AskAgain);
    EXPECT_EQ(FTPOverwritePolicy::renameStep("report (2).txt", report.get()), Step::Rename);
    // Separators, "." and "..", a doubled dot inside a name and a drive-letter path all ask again.
    for (const char* hostile : {"../report.txt", "sub/report.txt", "..", ".", "a..b", "c:\\x.txt"}) {
        SCOPED_TRACE(hostile);
        EXPECT_EQ(FTPOverwritePolicy::renameStep(hostile, report.get()), Step::AskAgain);
    }
    // A name with a NUL byte inside asks again too.
    EXPECT_EQ(FTPOverwritePolicy::renameStep(std::string("a\0b", 3), report.get()), Step::AskAgain);
}

// The fixture builds request text from a parent path, a relative path, a file name and a size;
// parse keeps the name and size, and element() makes a file whose path joins parent and name with
// "/", keeping a non-ASCII name as it is.
TEST(FTPRemoteFileRequest, Parsing) {
    using fixtures::agentfiles::remoteFileRequest;
    const auto request = FTPRemoteFileRequest::parse(remoteFileRequest("C:/Users/ann", "x", "bericht ä.pdf", "42"));
    ASSERT_TRUE(request);
    EXPECT_EQ(request->file, "bericht ä.pdf");
    EXPECT_EQ(request->fileSize, "42");
    const auto element = request->element();
    EXPECT_EQ(element->Name(), "bericht ä.pdf");
    EXPECT_EQ(element->Path(), "C:/Users/ann/bericht ä.pdf");
    EXPECT_FALSE(element->isFolder());

    struct Case {
        const char* what;
        std::string text;
    };
    // Each case must be refused: missing or empty fields, a size that is empty or not base64, a
    // name holding a separator, ".." or NUL, and text one character longer than kMaxRequestText.
    const Case refused[] = {
        {"empty", ""},
        {"no tags", "hello"},
        // The last element present decides.
        {"size decodes to nothing", remoteFileRequest("/srv", "x", "a.txt", "")},
        {"not base64 size", "<PARENT_PATH>L3Nydg==</PARENT_PATH><FILE>YS50eHQ=</FILE><FILESIZE>*</FILESIZE>"},
        {"no folder", remoteFileRequest(std::nullopt, "x", "a.txt", "1")},
        {"empty folder", remoteFileRequest("", std::nullopt, "a.txt", "1")},
        {"no file", remoteFileRequest("/srv", "x", std::nullopt, "1")},
        {"climbing name", remoteFileRequest("/srv", "x", "../../.bashrc", "1")},
        {"dot-dot name", remoteFileRequest("/srv", "x", "..", "1")},
        {"name with a folder", remoteFileRequest("/srv", "x", "a/b.txt", "1")},
        {"name with a backslash", remoteFileRequest("/srv", "x", "..\\b.txt", "1")},
        {"name with NUL", remoteFileRequest("/srv", "x", std::string("a\0.txt", 6), "1")},
        {"oversized", std::string(FTPRemoteFileRequest::kMaxRequestText + 1, '<')},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(FTPRemoteFileRequest::parse(c.text));
    }
    // An empty relative path is fine when a later element says something.
    EXPECT_TRUE(FTPRemoteFileRequest::parse(remoteFileRequest("/srv", "", "a.txt", "1")));
}

TEST(FTPRemoteFileRequest, LocalPathsStayInTheirFolder) {
    // A folder per process id under the temp directory, cleared first so leftovers from an earlier
    // run with the same id cannot change the result.
    const fs::path base = fs::temp_directory_path() / ("farlink-requests-" + std::to_string(::getpid()));
    fs::remove_all(base);
    fs::create_directories(base / "Farlink Files");
    fs::create_directories(base / "elsewhere");
    // A link planted in the folder that points out of it.
    fs::create_symlink(base / "elsewhere", base / "Farlink Files" / "out");
    const std::string folder = (base / "Farlink Files").string();
    // A plain name is joined with "/"; a name climbing out with ".." or through the planted link
    // gives no path.
    EXPECT_EQ(FTPRemoteFileRequest::localPathInside(folder, "a.txt"), folder + "/a.txt");
    EXPECT_FALSE(FTPRemoteFileRequest::localPathInside(folder, "../a.txt"));
    EXPECT_FALSE(FTPRemoteFileRequest::localPathInside(folder, "out"));
    // resolvesInside follows the link out, refuses the folder itself as not strictly inside, and
    // accepts a path below it even though that path does not exist.
    EXPECT_FALSE(noxa::resolvesInside(folder, (base / "Farlink Files" / "out" / "x").string()));
    EXPECT_FALSE(noxa::resolvesInside(folder, folder));
    EXPECT_TRUE(noxa::resolvesInside(folder, folder + "/TmpFiles/x.pdf"));
    fs::remove_all(base);
}

}  // namespace
