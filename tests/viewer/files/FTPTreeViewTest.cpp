// The folder trees' hierarchy and decisions, with a screen that notes what
// it is asked and a temporary folder for the local side.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "RecordingScreen.h"
#include "viewer/files/FTPTreeView.h"

namespace {

using namespace viewer;
using viewertest::RecordingScreen;
namespace fs = std::filesystem;

// Builds a drive with two subfolders, one holding a deeper folder and one whose subfolder list is
// left unknown, then checks how the tree counts and indexes children: a null item stands for the
// root, any index outside the list (including -1) gives null, and both an unknown and an empty
// subfolder list count as not expandable.
TEST(FTPTreeView, Hierarchy) {
    FTPTreeView tree;
    // Before SetSource the root reports no children.
    EXPECT_EQ(tree.numberOfChildrenOfItem(nullptr), 0);
    const auto drive = FTPElement::CreateDriveElement("C:\\", "3");
    const auto sub = FTPElement::CreateFolderElement("sub", "C:\\sub");
    const auto deeper = FTPElement::CreateFolderElement("deeper", "C:\\sub\\deeper");
    const auto unlisted = FTPElement::CreateFolderElement("unlisted", "C:\\unlisted");
    // std::nullopt leaves the subfolders unknown, unlike deeper, which keeps the empty list it was
    // created with.
    unlisted->setSubfolders(std::nullopt);
    // The file is never put into the tree; it only checks that a file element reports no children.
    const auto file = FTPElement::CreateFileElement("f.txt", "C:\\f.txt");
    sub->setSubfolders(FTPElementList{deeper});
    drive->setSubfolders(FTPElementList{sub, unlisted});
    // The source holds only the drive; sub and unlisted are reached through the drive's subfolder
    // list, not the root.
    tree.SetSource(FTPElementList{drive});

    EXPECT_EQ(tree.numberOfChildrenOfItem(nullptr), 1);
    EXPECT_EQ(tree.child(0, nullptr), drive);
    // The root has one entry, so index 1 is already past the end.
    EXPECT_EQ(tree.child(1, nullptr), nullptr);
    EXPECT_EQ(tree.numberOfChildrenOfItem(drive.get()), 2);
    EXPECT_EQ(tree.child(1, drive.get()), unlisted);
    EXPECT_EQ(tree.child(2, drive.get()), nullptr);
    EXPECT_EQ(tree.child(-1, drive.get()), nullptr);
    EXPECT_EQ(tree.numberOfChildrenOfItem(unlisted.get()), 0);
    EXPECT_EQ(tree.numberOfChildrenOfItem(file.get()), 0);
    EXPECT_TRUE(FTPTreeView::isItemExpandable(drive.get()));
    EXPECT_FALSE(FTPTreeView::isItemExpandable(deeper.get()));  // an empty list
    EXPECT_FALSE(FTPTreeView::isItemExpandable(unlisted.get()));
    EXPECT_FALSE(FTPTreeView::isItemExpandable(file.get()));

    // Lookup goes by full path from the given element, so a path two levels down is found, the
    // starting element matches its own path, and an unknown or empty path gives null.
    EXPECT_EQ(FTPTreeView::GetElementWithPath("C:\\sub\\deeper", drive), deeper);
    EXPECT_EQ(FTPTreeView::GetElementWithPath("C:\\", drive), drive);
    EXPECT_EQ(FTPTreeView::GetElementWithPath("C:\\nope", drive), nullptr);
    EXPECT_EQ(FTPTreeView::GetElementWithPath("", drive), nullptr);
}

// With the screen reporting a listing still pending, a remote selection is refused three times
// with no delegate call; the fourth goes through, lists the folder for the selection, records it
// as last selected and resets the refusal count.
TEST(FTPTreeView, PendingRemoteListingRefusesThreeSelections) {
    RecordingScreen screen;
    FTPTreeView tree;
    tree.SetTreeType(FTPTreeView::kRemote);
    tree.setDelegate(&screen);
    const auto folder = FTPElement::CreateFolderElement("docs", "C:\\docs");
    // Makes the recording screen answer that a remote listing is still running.
    screen.pendingListing = true;
    for (int attempt = 1; attempt <= 3; ++attempt) {
        // Tags any failure inside the loop with the attempt number.
        SCOPED_TRACE(attempt);
        EXPECT_FALSE(tree.shouldSelectItem(folder));
        EXPECT_TRUE(screen.calls.empty());
    }
    EXPECT_TRUE(tree.shouldSelectItem(folder));
    EXPECT_EQ(screen.calls, (std::vector<std::string>{"list C:\\docs select fromSelection", "tree 2"}));
    EXPECT_EQ(tree.GetLastSelectedRemoteTreeElement(), folder);
    // A selection that goes through clears the count of refusals.
    EXPECT_EQ(tree.rejects(), 0);
    // A new source starts the count again.
    EXPECT_FALSE(tree.shouldSelectItem(folder));
    tree.SetSource(FTPElementList{});
    EXPECT_EQ(tree.rejects(), 0);

    // The remote tree of the move panel lists for the move, without the
    // file listing of a selection.
    screen.calls.clear();
    screen.pendingListing = false;
    tree.SetTreeType(FTPTreeView::kRemoteMove);
    EXPECT_TRUE(tree.shouldSelectItem(folder));
    EXPECT_EQ(screen.calls, std::vector<std::string>{"list C:\\docs select move"});
    // A null item is refused whatever the tree type.
    EXPECT_FALSE(tree.shouldSelectItem(nullptr));

    // Updating with null keeps the previous element rather than clearing it.
    tree.UpdateLastSelectedRemoteTreeElement(nullptr);
    EXPECT_EQ(tree.GetLastSelectedRemoteTreeElement(), folder);
}

// Remote renames go through the screen: nothing happens before a selection, the name d:x is
// refused with an alert after the parent is asked for, and an unchanged name is still sent as a
// rename.
TEST(FTPTreeView, RemoteRename) {
    RecordingScreen screen;
    FTPTreeView tree;
    tree.SetTreeType(FTPTreeView::kRemote);
    tree.setDelegate(&screen);
    tree.controlTextDidEndEditing("x");  // nothing selected yet
    EXPECT_TRUE(screen.calls.empty());
    const auto folder = FTPElement::CreateFolderElement("docs", "C:\\docs");
    // Selecting records docs as the element the edits apply to.
    tree.shouldSelectItem(folder);

    screen.calls.clear();
    tree.controlTextDidEndEditing("d:x");
    EXPECT_EQ(screen.calls, (std::vector<std::string>{"parent of C:\\docs",
                                                      "alert event_error rename_invalid_name docs ok"}));
    // A refused name leaves the element not marked as edited.
    EXPECT_FALSE(tree.elementWasEdited());

    // Sent also when unchanged; the click that ends the editing selects
    // nothing.
    screen.calls.clear();
    tree.controlTextDidEndEditing("docs");
    EXPECT_EQ(screen.calls, std::vector<std::string>{"remote rename C:\\docs -> C:\\docs"});
    // The first selection after the rename is swallowed as the click that ended editing; the next
    // one goes through.
    EXPECT_FALSE(tree.shouldSelectItem(folder));
    EXPECT_TRUE(tree.shouldSelectItem(folder));
}

// Fixture with a real folder in the temp directory named after the process id, holding subfolder a
// with its own inner folder and the file f.txt; the tree's single top-level entry points at it.
class LocalTreeTest : public testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() / ("farlink-tree-" + std::to_string(::getpid()));
        // Removes anything left by an earlier run with the same process id before the layout is
        // created.
        fs::remove_all(root);
        fs::create_directories(root / "a" / "inner");
        std::ofstream(root / "a" / "f.txt") << "x";
        top = FTPElement::CreateFolderElement("top", root.string());
        tree.setDelegate(&screen);
        tree.SetSource(FTPElementList{top});
    }
    void TearDown() override { fs::remove_all(root); }

    fs::path root;
    std::shared_ptr<FTPElement> top;
    RecordingScreen screen;
    // Declared after screen, so the tree is destroyed first and never outlives the delegate it
    // points at.
    FTPTreeView tree;
};

// Selecting a local folder reads it from disk: top gets one subfolder, a, since inner lies below a
// and f.txt is a file.
TEST_F(LocalTreeTest, SelectingReadsTheFolderAgain) {
    EXPECT_TRUE(tree.shouldSelectItem(top));
    EXPECT_EQ(screen.calls, (std::vector<std::string>{"refresh top", "expand top", "tree 1"}));
    ASSERT_TRUE(top->subfolders());
    ASSERT_EQ(top->subfolders()->size(), 1u);
    EXPECT_EQ(tree.GetLastSelectedLocalTreeElement(), top);

    // Already filled: emptied and shown so first, then read from disk.
    fs::create_directory(root / "b");
    screen.calls.clear();
    // Kept from the first read and selected later to check the file listing.
    const auto a = top->subfolders()->front();
    EXPECT_TRUE(tree.shouldSelectItem(top));
    EXPECT_EQ(screen.calls, (std::vector<std::string>{"refresh top", "refresh top", "expand top", "tree 1"}));
    EXPECT_EQ(top->subfolders()->size(), 2u);

    // Selecting a reads its files, which finds only f.txt.
    EXPECT_TRUE(tree.shouldSelectItem(a));
    ASSERT_TRUE(a->files());
    ASSERT_EQ(a->files()->size(), 1u);
    EXPECT_EQ(a->files()->front()->Name(), "f.txt");

    // The move panel's local tree reads folders only.
    FTPTreeView move;
    move.SetTreeType(FTPTreeView::kLocalMove);
    move.setDelegate(&screen);
    const auto fresh = FTPElement::CreateFolderElement("a", (root / "a").string());
    // Files set to nullopt so the final check shows the move tree left them unread.
    fresh->setFiles(std::nullopt);
    screen.calls.clear();
    EXPECT_TRUE(move.shouldSelectItem(fresh));
    // The move tree uses its own refresh and expand calls and sends no tree call.
    EXPECT_EQ(screen.calls, (std::vector<std::string>{"move refresh a", "move expand a"}));
    EXPECT_FALSE(fresh->files());
    EXPECT_EQ(move.GetLastSelectedLocalTreeElement(), fresh);
}

// With New Folder already on disk, a new folder takes the first free numbered name, New Folder
// (1); top is reloaded with it selected and expanded, then a rename starts.
TEST_F(LocalTreeTest, NewFolderRenameAndDelete) {
    tree.shouldSelectItem(top);
    fs::create_directory(root / "New Folder");
    screen.calls.clear();
    tree.CreateNewFolderOnLocalTree();
    EXPECT_TRUE(fs::is_directory(root / "New Folder (1)"));
    EXPECT_EQ(screen.calls, (std::vector<std::string>{"refresh top reload select New Folder (1) expand",
                                                      "rename folder"}));

    // Renaming the selected folder: its parent is shown again with it
    // selected, and the click that ends the editing selects nothing.
    const auto made = FTPTreeView::GetElementWithPath((root / "New Folder (1)").string(), top);
    ASSERT_TRUE(made);
    tree.shouldSelectItem(made);
    // Supplies top as the parent the tree reloads after the rename.
    screen.parent = top;
    screen.calls.clear();
    tree.controlTextDidEndEditing("Reports");
    EXPECT_TRUE(fs::is_directory(root / "Reports"));
    EXPECT_EQ(screen.calls, std::vector<std::string>{"refresh top reload select Reports"});
    EXPECT_FALSE(tree.shouldSelectItem(top));
    EXPECT_TRUE(tree.shouldSelectItem(top));

    // An empty name: the parent again and the dialog.
    const auto reports = FTPTreeView::GetElementWithPath((root / "Reports").string(), top);
    ASSERT_TRUE(reports);
    tree.shouldSelectItem(reports);
    screen.calls.clear();
    // An empty name renames nothing and brings up the invalid-name alert with the old name.
    tree.controlTextDidEndEditing("");
    EXPECT_EQ(screen.calls, (std::vector<std::string>{"refresh top reload",
                                                      "alert event_error rename_invalid_name Reports ok"}));

    screen.calls.clear();
    // Deleting removes the folder from disk, reloads its parent and clears the last selected local
    // element.
    tree.DeleteSelectedFolderOnLocalTree();
    EXPECT_FALSE(fs::exists(root / "Reports"));
    EXPECT_EQ(screen.calls, std::vector<std::string>{"refresh top reload"});
    EXPECT_EQ(tree.GetLastSelectedLocalTreeElement(), nullptr);
    tree.DeleteSelectedFolderOnLocalTree();  // nothing selected: nothing
    EXPECT_EQ(screen.calls.size(), 1u);
}

// Dragging reports the dragged elements, the source view and an outline drag; an empty drag
// reports only the outline. Dropping on null is refused at once, a folder target asks the screen,
// and acceptDrop succeeds only while dropAnswer keeps its default.
TEST(FTPTreeView, DragAndDrop) {
    RecordingScreen screen;
    FTPTreeView tree;
    tree.SetTreeType(FTPTreeView::kRemote);
    tree.setDelegate(&screen);
    const auto folder = FTPElement::CreateFolderElement("docs", "C:\\docs");

    tree.dragBegan({folder});
    EXPECT_EQ(screen.calls, (std::vector<std::string>{"drag source docs", "source view 2", "outline drag 2"}));
    screen.calls.clear();
    tree.dragBegan({});
    EXPECT_EQ(screen.calls, std::vector<std::string>{"outline drag 2"});

    // Between or below the top-level entries: refused without asking.
    screen.calls.clear();
    EXPECT_FALSE(tree.validateDrop(nullptr, kLocalTableView));
    EXPECT_TRUE(screen.calls.empty());
    // Only a real target reaches the screen's can-drag check.
    EXPECT_TRUE(tree.validateDrop(folder, kLocalTableView));
    EXPECT_EQ(screen.calls, std::vector<std::string>{"can drag 3 2"});

    screen.calls.clear();
    EXPECT_TRUE(tree.acceptDrop(folder));
    EXPECT_EQ(screen.calls, (std::vector<std::string>{"target view 2", "finish drag"}));
    screen.dropAnswer = 1;
    // Once the screen answers 1, the drop is refused.
    EXPECT_FALSE(tree.acceptDrop(folder));
    EXPECT_FALSE(tree.acceptDrop(nullptr));

    // A tree whose type was never set records 1 where the remote tree recorded 2.
    FTPTreeView local;
    local.setDelegate(&screen);
    screen.calls.clear();
    local.dragBegan({folder});
    EXPECT_EQ(screen.calls, (std::vector<std::string>{"drag source docs", "source view 1", "outline drag 1"}));
}

}  // namespace
