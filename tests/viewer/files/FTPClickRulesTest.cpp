// Which rows a click on a file table leaves selected, which menu it opens,
// and what a table shows of a folder.

#include <gtest/gtest.h>

#include "viewer/files/FTPClickRules.h"

namespace {

using namespace viewer;
using Anchor = FTPClickRules::Anchor;

// Each case gives the row count, the row under the pointer if any, the current selection, and the
// expected selection and menu.
TEST(FTPClickRules, RightClick) {
    struct Case {
        const char* what;
        int64_t rows;
        std::optional<int64_t> under;
        std::vector<int64_t> selected;
        FTPClickRules::RightClick expected;
    };
    // A click inside a selection of several rows keeps all of them in ascending order and anchors
    // the menu to the table. A click outside the selection, or on the one selected row, leaves
    // just that row. A click on no row clears the selection.
    const Case cases[] = {
        {"empty table", 0, std::nullopt, {}, {{}, {Anchor::Table, true}}},
        {"below the last row", 3, std::nullopt, {1}, {{}, {Anchor::Table, true}}},
        {"row 0 with nothing selected", 3, 0, {}, {{0}, {Anchor::Row, false}}},
        {"row inside a multiple selection", 5, 2, {4, 2}, {{2, 4}, {Anchor::Table, false}}},
        {"row outside the selection", 5, 3, {1, 2}, {{3}, {Anchor::Row, false}}},
        {"the one selected row", 5, 1, {1}, {{1}, {Anchor::Row, false}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto click = FTPClickRules::rightClick(c.rows, c.under, c.selected);
        EXPECT_EQ(click.selection, c.expected.selection);
        EXPECT_EQ(click.menu, c.expected.menu);
    }
}

TEST(FTPClickRules, DoubleClick) {
    // A row is returned only if it lies inside the table; row 3 of 3 rows gives nullopt, the same
    // as no row.
    EXPECT_EQ(FTPClickRules::doubleClick(3, 0), 0);
    EXPECT_EQ(FTPClickRules::doubleClick(3, 2), 2);
    EXPECT_EQ(FTPClickRules::doubleClick(3, std::nullopt), std::nullopt);
    EXPECT_EQ(FTPClickRules::doubleClick(3, 3), std::nullopt);
}

// Subfolders come before files, each in the order given, so b stays ahead of a; a missing list
// adds nothing.
TEST(FTPClickRules, TableContentOfAFolder) {
    const auto folder = FTPElement::CreateFolderElement("d", "/d");
    const auto sub = FTPElement::CreateFolderElement("s", "/d/s");
    const auto a = FTPElement::CreateFileElement("a", "/d/a");
    const auto b = FTPElement::CreateFileElement("b", "/d/b");
    folder->setSubfolders(FTPElementList{sub});
    folder->setFiles(FTPElementList{b, a});
    EXPECT_EQ(FTPClickRules::CreateContentToUpdateFromElement(*folder), (FTPElementList{sub, b, a}));
    folder->setSubfolders(std::nullopt);
    EXPECT_EQ(FTPClickRules::CreateContentToUpdateFromElement(*folder), (FTPElementList{b, a}));
    folder->setFiles(std::nullopt);
    EXPECT_TRUE(FTPClickRules::CreateContentToUpdateFromElement(*folder).empty());
}

}  // namespace
