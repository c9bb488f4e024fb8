// The file tables' content and decisions, with a screen that notes what it
// is asked and a temporary folder for the local entries.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "RecordingScreen.h"
#include "viewer/files/FTPTableView.h"

namespace {

using namespace viewer;
using viewertest::RecordingScreen;
namespace fs = std::filesystem;

// Tests the file table's row lookup, attribute and size texts, sorting, renaming, local folder
// creation and deletion, and drag-and-drop by checking the strings a RecordingScreen delegate
// records for each request. The helpers build elements under a fixed Windows-style folder, so the
// expected paths are predictable, and names() reads the rows back in the order the table shows
// them. The local cases run in LocalTableTest, which works on a real folder in the system temp
// directory and removes it after each test.
std::shared_ptr<FTPElement> tableFile(const std::string& name, const std::string& size) {
    auto element = FTPElement::CreateFileElement(name, "C:\\dir\\" + name);
    element->setSize(size);
    return element;
}

// Folders get no size, which sizeText turns into an empty string.
std::shared_ptr<FTPElement> tableFolder(const std::string& name) {
    return FTPElement::CreateFolderElement(name, "C:\\dir\\" + name);
}

// Walks rows 0 to numberOfRowsInTableView()-1 through GetElementOnRow, so it returns the order
// after sorting, not the order given to SetSource.
std::vector<std::string> names(const FTPTableView& table) {
    std::vector<std::string> out;
    for (int64_t row = 0; row < table.numberOfRowsInTableView(); ++row) out.push_back(table.GetElementOnRow(row)->Name());
    return out;
}

TEST(FTPTableView, AttributeTexts) {
    // The cases show the text is read as hexadecimal with or without "0x". Bit 1 gives R, bit 2
    // gives H and bit 4 gives S, and other bits are ignored, so 0x12 shows ".H.". "10" is 0x10,
    // which sets none of the three, so it prints "..." rather than the ".H." that decimal 10 (8+2)
    // would give. Empty or unreadable text prints all dots.
    const std::pair<const char*, const char*> cases[] = {
        {"5", "R.S"}, {"0", "..."}, {"7", "RHS"}, {"2", ".H."},  {"0x00000012", ".H."},
        {"10", "..."}, {"0x0000011", "R.."}, {"", "..."}, {"zz", "..."},
    };
    for (const auto& [attributes, text] : cases) {
        SCOPED_TRACE(attributes);
        EXPECT_EQ(FTPTableView::GetAttributesNiceDescription(attributes), text);
    }
}

TEST(FTPTableView, SizeTexts) {
    // Units step by 1000, not 1024: 999499 bytes stays 999 KB, but 999500 already shows as 1 MB.
    // KB values get no decimals (12345 gives 12 KB), MB and GB keep 1.5 and 2.25, 1 is singular
    // "byte", and 0 is spelled "Zero KB".
    const std::pair<uint64_t, const char*> cases[] = {
        {0, "Zero KB"},        {1, "1 byte"},          {999, "999 bytes"},       {12345, "12 KB"},
        {999499, "999 KB"},    {999500, "1 MB"},       {1500000, "1.5 MB"},      {2250000000, "2.25 GB"},
        {5000000000000, "5 TB"},
    };
    for (const auto& [bytes, text] : cases) {
        SCOPED_TRACE(bytes);
        EXPECT_EQ(FTPTableView::byteCountText(bytes), text);
    }
    // sizeText reads the element's size text as a byte count and formats it the way byteCountText
    // does.
    EXPECT_EQ(FTPTableView::sizeText(*tableFile("a", "12345")), "12 KB");
    EXPECT_EQ(FTPTableView::sizeText(*tableFolder("f")), "");
}

TEST(FTPTableView, RowsAndSelection) {
    RecordingScreen screen;
    FTPTableView table;
    table.SetTableType(FTPTableView::kRemote);
    table.SetDelegate(&screen);
    table.SetSource({tableFolder("f"), tableFile("a", "1")});
    EXPECT_EQ(table.GetElementOnRow(1)->Name(), "a");
    // SetSource stores each element's row index on the element itself.
    EXPECT_EQ(table.GetElementOnRow(1)->rowIndex(), 1);
    // Rows past the end or below zero give nullptr instead of failing.
    EXPECT_EQ(table.GetElementOnRow(2), nullptr);
    EXPECT_EQ(table.GetElementOnRow(-1), nullptr);

    // An out-of-range row is refused before the delegate is told anything.
    EXPECT_FALSE(table.shouldSelectRow(2));
    EXPECT_TRUE(screen.calls.empty());
    EXPECT_TRUE(table.shouldSelectRow(0));
    // Selecting a valid row tells the delegate which table it is. The recorded number follows the
    // table type: 4 here for remote, and 3 below once the type is switched to local.
    EXPECT_EQ(screen.calls, std::vector<std::string>{"table 4"});
    table.SetTableType(FTPTableView::kLocal);
    EXPECT_TRUE(table.shouldSelectRow(1));
    EXPECT_EQ(screen.calls.back(), "table 3");
}

TEST(FTPTableView, Sorting) {
    using Key = FTPTableView::SortKey;
    FTPTableView table;
    // Every case calls this first, so each expected order is checked against the same unsorted
    // list and not against the previous case's result.
    const auto fresh = [&] {
        table.SetSource({tableFile("b.txt", "30"), tableFolder("Zeta"), tableFile("A.txt", "10"), tableFolder("alpha"),
                         tableFile("c.txt", "oops"), tableFile("d.txt", "20")});
    };
    struct Case {
        Key key;
        bool ascending;
        std::vector<std::string> order;
    };
    // Name comparison ignores case: "alpha" comes before "Zeta" and "A.txt" before "b.txt". Size
    // follows the flag. The unreadable "c.txt" stays at index 4, where fresh() put it, in both
    // directions, while the other entries move around it.
    const Case cases[] = {
        // Names run against the header's flag, folders always first.
        {Key::Name, false, {"alpha", "Zeta", "A.txt", "b.txt", "c.txt", "d.txt"}},
        {Key::Name, true, {"Zeta", "alpha", "d.txt", "c.txt", "b.txt", "A.txt"}},
        // Folders count as -1; "c.txt" has no readable size and keeps its place.
        {Key::Size, true, {"Zeta", "alpha", "A.txt", "d.txt", "c.txt", "b.txt"}},
        {Key::Size, false, {"b.txt", "d.txt", "A.txt", "Zeta", "c.txt", "alpha"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.order));
        fresh();
        // The key and the header's ascending flag are passed straight through. Whether the flag
        // means ascending depends on the key, as the cases show.
        table.sortDescriptorsDidChange(c.key, c.ascending);
        EXPECT_EQ(names(table), c.order);
    }

    // Dates run against the flag too; a row's element is the one shown there.
    using namespace std::chrono;
    // Each date is built from a duration of n whole days, so day(2) is later than day(1).
    const auto day = [](int n) { return std::optional<noxa::FileDate>(noxa::FileDate(hours(24 * n))); };
    auto older = tableFile("older", "1"), newer = tableFile("newer", "1"), none = tableFile("none", "1");
    older->setModified(day(1));
    newer->setModified(day(2));
    table.SetSource({older, none, newer});
    // With the flag true, newer comes before older, and the undated element goes last.
    table.sortDescriptorsDidChange(Key::Modified, true);
    EXPECT_EQ(names(table), (std::vector<std::string>{"newer", "older", "none"}));
    // Reversed, the undated element comes first, so it sorts as the earliest date and not as a
    // fixed last row.
    table.sortDescriptorsDidChange(Key::Modified, false);
    EXPECT_EQ(names(table), (std::vector<std::string>{"none", "older", "newer"}));
    // After the re-sort, row 2 holds the same object, and its stored rowIndex has been updated to
    // match.
    EXPECT_EQ(table.GetElementOnRow(2), newer);
    EXPECT_EQ(newer->rowIndex(), 2);
}

TEST(FTPTableView, RemoteRename) {
    RecordingScreen screen;
    FTPTableView table;
    table.SetTableType(FTPTableView::kRemote);
    table.SetDelegate(&screen);
    const auto element = tableFile("a.txt", "1");
    // Keeping the same name records nothing. A name containing ':', an empty name, or no text at
    // all is refused: the table asks the delegate for the parent of the old path and then shows
    // the invalid-name alert with the old file name.
    const std::pair<std::optional<std::string>, std::vector<std::string>> cases[] = {
        {"b.txt", {"table rename C:\\dir\\a.txt -> C:\\dir\\b.txt"}},
        {"a.txt", {}},
        {"b:c", {"parent of C:\\dir\\a.txt", "alert event_error rename_invalid_name a.txt ok"}},
        {"", {"parent of C:\\dir\\a.txt", "alert event_error rename_invalid_name a.txt ok"}},
        {std::nullopt, {"parent of C:\\dir\\a.txt", "alert event_error rename_invalid_name a.txt ok"}},
    };
    for (const auto& [name, calls] : cases) {
        SCOPED_TRACE(name.value_or("(none)"));
        screen.calls.clear();
        // The element to edit is whatever the screen reports as selected when editing begins.
        screen.selectedInTable = element;
        table.controlTextDidBeginEditing();
        EXPECT_EQ(table.elementBeingEdited(), element);
        table.controlTextDidEndEditing(name);
        EXPECT_EQ(screen.calls, calls);
        // The edited element is cleared after every outcome, whether the name was accepted or
        // refused.
        EXPECT_EQ(table.elementBeingEdited(), nullptr);
    }
    // Without an element being edited nothing happens.
    screen.calls.clear();
    table.controlTextDidEndEditing("x");
    EXPECT_TRUE(screen.calls.empty());
    // Only the last path component is replaced, so renaming "a" to "b" in "/a/a/a" gives "/a/a/b"
    // and leaves the earlier "a" parts alone.
    EXPECT_EQ(FTPTableView::renamedPath("/a/a/a", "a", "b"), "/a/a/b");
}

// Gives each test a real empty folder and a folder element for it. The screen hands that element
// back as the parent item whenever the table asks for one.
class LocalTableTest : public testing::Test {
protected:
    void SetUp() override {
        // The folder name carries the process id, so separate runs of the test binary do not share
        // a folder.
        root = fs::temp_directory_path() / ("farlink-table-" + std::to_string(::getpid()));
        // Clears anything left from an earlier run with the same id before the folder is created.
        fs::remove_all(root);
        fs::create_directories(root);
        parent = FTPElement::CreateFolderElement("root", root.string());
        screen.parent = parent;
        table.SetDelegate(&screen);
    }
    void TearDown() override { fs::remove_all(root); }
    // Runs one whole edit: select, begin, end with the given name. The table takes the element
    // from the screen's selection when editing begins.
    void edit(const std::shared_ptr<FTPElement>& element, const std::optional<std::string>& name) {
        screen.selectedInTable = element;
        table.controlTextDidBeginEditing();
        table.controlTextDidEndEditing(name);
    }

    fs::path root;
    std::shared_ptr<FTPElement> parent;
    RecordingScreen screen;
    FTPTableView table;
};

TEST_F(LocalTableTest, NewFolderTakesTheFirstFreeNumber) {
    fs::create_directory(root / "New Folder");
    fs::create_directory(root / "New Folder (1)");
    // Clearing the cached subfolders lets the test check that creating a folder gives the parent a
    // subfolder list again.
    parent->setSubfolders(std::nullopt);
    table.CreateNewFolderOnLocalTable(parent);
    EXPECT_TRUE(fs::is_directory(root / "New Folder (2)"));
    EXPECT_TRUE(parent->subfolders().has_value());
    // The new folder is handed to the screen for editing by its full path.
    EXPECT_EQ(screen.calls, std::vector<std::string>{"edit " + (root / "New Folder (2)").string()});
    // A null parent does nothing: no folder is made and no further call is recorded.
    table.CreateNewFolderOnLocalTable(nullptr);
    EXPECT_EQ(screen.calls.size(), 1u);
}

TEST_F(LocalTableTest, Rename) {
    fs::create_directory(root / "old");
    const auto element = FTPElement::CreateFolderElement("old", (root / "old").string());

    // Keeping the same name does no rename on disk, but the parent's item is still refreshed and
    // reloaded.
    edit(element, "old");
    EXPECT_EQ(screen.calls, std::vector<std::string>{"refresh root reload"});

    screen.calls.clear();
    // An empty name refreshes first and then shows the invalid-name alert naming the old folder.
    edit(element, "");
    EXPECT_EQ(screen.calls,
              (std::vector<std::string>{"refresh root reload", "alert event_error rename_invalid_name old ok"}));

    screen.calls.clear();
    edit(element, "new");
    EXPECT_TRUE(fs::is_directory(root / "new"));
    // A successful rename refreshes, reloads and selects the new name, and the parent's subfolder
    // list then holds exactly one entry.
    EXPECT_EQ(screen.calls, std::vector<std::string>{"refresh root reload select new"});
    ASSERT_TRUE(parent->subfolders());
    EXPECT_EQ(parent->subfolders()->size(), 1u);

    // A rename the file system refuses: refreshed, and the dialog.
    screen.calls.clear();
    const auto gone = FTPElement::CreateFolderElement("gone", (root / "gone").string());
    edit(gone, "other");
    EXPECT_EQ(screen.calls,
              (std::vector<std::string>{"refresh root reload", "alert event_error rename_invalid_name gone ok"}));

    // Without a parent item the last selected folder stands in.
    screen.calls.clear();
    screen.parent = nullptr;
    screen.selectedFolder = FTPElement::CreateFolderElement("sel", root.string());
    // Keeping the name "new" leaves the disk alone, so only the refresh is recorded, now naming
    // "sel".
    edit(FTPElement::CreateFolderElement("new", (root / "new").string()), "new");
    EXPECT_EQ(screen.calls, std::vector<std::string>{"refresh sel reload"});
}

TEST_F(LocalTableTest, Delete) {
    std::ofstream(root / "f.txt") << "x";
    const auto present = FTPElement::CreateFileElement("f.txt", (root / "f.txt").string());
    // An existing file is removed from disk, and the screen is asked to reload the selected item.
    table.DeleteElementOnLocalTable(present, true);
    EXPECT_FALSE(fs::exists(root / "f.txt"));
    EXPECT_EQ(screen.calls, std::vector<std::string>{"reload selected"});

    screen.calls.clear();
    // Missing entries raise an alert: a folder gets the folder-delete alert and a file the
    // file-delete alert, each naming the entry. Neither triggers a reload.
    table.DeleteElementOnLocalTable(FTPElement::CreateFolderElement("nope", (root / "nope").string()), true);
    table.DeleteElementOnLocalTable(FTPElement::CreateFileElement("nope.txt", (root / "nope.txt").string()), true);
    EXPECT_EQ(screen.calls,
              (std::vector<std::string>{"alert delete_folder_error_title delete_folder_error nope ok",
                                        "alert delete_file_error_title delete_file_error nope.txt ok"}));
}

TEST(FTPTableView, DragAndDrop) {
    RecordingScreen screen;
    FTPTableView table;
    table.SetTableType(FTPTableView::kRemote);
    table.SetDelegate(&screen);
    table.SetSource({tableFolder("f"), tableFile("a", "1")});

    // Row 5 is past the end and is skipped, so only "a" at row 1 is reported as the drag source,
    // followed by the source table's type.
    table.dragBegan({5, 1});
    EXPECT_EQ(screen.calls, (std::vector<std::string>{"drag source a", "source view 4"}));

    // Below the last row: refused without asking the screen.
    screen.calls.clear();
    EXPECT_FALSE(table.validateDrop(2, kLocalTreeView));
    EXPECT_TRUE(screen.calls.empty());
    // A row in range asks the screen, passing the row and this table's type, and returns the
    // screen's answer.
    EXPECT_TRUE(table.validateDrop(0, kLocalTreeView));
    EXPECT_EQ(screen.calls, std::vector<std::string>{"can drag 1 4"});
    screen.dragAllowed = false;
    // With dragAllowed off, the screen refuses and validateDrop returns false.
    EXPECT_FALSE(table.validateDrop(0, kLocalTableView));

    screen.calls.clear();
    // A drop on row 0 names folder "f" as the target, reports the view, and finishes the drag when
    // the screen's answer allows it.
    EXPECT_TRUE(table.acceptDrop(0));
    EXPECT_EQ(screen.calls, (std::vector<std::string>{"drag target f", "target view 4", "finish drag"}));
    screen.calls.clear();
    // With dropAnswer set to 2, the target is still reported, but the drag is not finished and
    // acceptDrop returns false.
    screen.dropAnswer = 2;
    EXPECT_FALSE(table.acceptDrop(1));
    EXPECT_EQ(screen.calls, (std::vector<std::string>{"drag target a", "target view 4"}));
    // Row 2 is past the end, so it is refused as well.
    EXPECT_FALSE(table.acceptDrop(2));

    screen.calls.clear();
    // An unsuccessful drag end records nothing.
    table.dragEnded(false, 1, 2);
    EXPECT_TRUE(screen.calls.empty());
    table.dragEnded(true, 10, 20);
    // A successful end reports the source view again, then the end point 10,20.
    EXPECT_EQ(screen.calls, (std::vector<std::string>{"source view 4", "end drag 10,20 1"}));
}

}  // namespace
