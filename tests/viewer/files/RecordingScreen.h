/*
 * A test double for the file-transfer screen. Every call that acts on the trees, tables, drags or
 * alerts is written into calls as a short text such as "list /docs select", so a test can compare
 * the sequence. Calls that ask for something return fields the test sets beforehand. Folder and
 * file listings read the local disk through FTPModel's static readers, and an empty path gives no
 * list. calls is written without any locking.
 */
#pragma once

// A file-transfer screen that notes what the trees and tables ask of it and
// reads the local disk the way the real one does.

#include <string>
#include <vector>

#include "viewer/files/FTPModel.h"
#include "viewer/files/FTPScreen.h"

namespace viewertest {

class RecordingScreen : public viewer::FTPScreen {
public:
    using Element = std::shared_ptr<viewer::FTPElement>;

    void setLastSelectedTree(uint32_t tree) override { note("tree " + std::to_string(tree)); }
    void setLastSelectedTable(uint32_t table) override { note("table " + std::to_string(table)); }
    // The local and remote table queries both return the same selectedInTable element.
    Element GetSelectedElementFromLocalTableView() override { return selectedInTable; }
    Element GetSelectedElementFromRemoteTableView() override { return selectedInTable; }
    Element GetParentLocalTreeItem(const Element&) override { return parent; }
    Element GetSelectedFolderFromLocalTree() override { return selectedFolder; }
    // An empty path returns nullopt before any disk access.
    std::optional<viewer::FTPElementList> GetFoldersAtPath(const std::string& path) override {
        if (path.empty()) return std::nullopt;
        return viewer::FTPModel::GetFoldersAtPath(path);
    }
    std::optional<viewer::FTPElementList> GetFilesAtPath(const std::string& path) override {
        if (path.empty()) return std::nullopt;
        return viewer::FTPModel::GetFilesAtPath(path);
    }
    // Each flag adds a word only when it is set, for example "refresh docs reload select a.txt
    // expand".
    void RefreshLocalTreeItem(const Element& item, bool reload, const Element& child, bool expand) override {
        note("refresh " + item->Name() + (reload ? " reload" : "") + (child ? " select " + child->Name() : "") +
             (expand ? " expand" : ""));
    }
    void ExpandLocalTreeItem(const Element& item) override { note("expand " + item->Name()); }
    void RefreshLocalMoveTreeItem(const Element& item) override { note("move refresh " + item->Name()); }
    void ExpandLocalMoveTreeItem(const Element& item) override { note("move expand " + item->Name()); }
    void EditElementAtLocalTableView(const std::string& path) override { note("edit " + path); }
    void ReloadAndRefreshParentAndSelectedLocalTreeElement() override { note("reload selected"); }
    void RenameLocalFolderClick() override { note("rename folder"); }
    bool CheckIfHasPendingListRequest() override { return pendingListing; }
    void RequestRemoteFolder(const Element& element, bool select, bool move, bool fromSelection) override {
        note("list " + element->Path() + (select ? " select" : "") + (move ? " move" : "") +
             (fromSelection ? " fromSelection" : ""));
    }
    void RequestRemoteRename(const Element& element, const std::string& newPath) override {
        note("remote rename " + element->Path() + " -> " + newPath);
    }
    void RequestRemoteRenameTableView(const Element& element, const std::string& newPath) override {
        note("table rename " + element->Path() + " -> " + newPath);
    }
    void UpdateParentOnRemoteTree(const Element& element) override { note("parent of " + element->Path()); }
    bool GetWindow() override { return true; }
    void ShowAlert(const viewer::FTPAlert& alert) override {
        note("alert " + alert.titleKey + " " + alert.messageKey + " " + alert.fileName + " " + alert.buttonKey);
    }
    void setDragSourceElement(const Element& element) override { note("drag source " + element->Name()); }
    void setDragTargetElement(const Element& element) override { note("drag target " + element->Name()); }
    void setSourceDragView(int32_t view) override { note("source view " + std::to_string(view)); }
    void setTargetDragView(int32_t view) override { note("target view " + std::to_string(view)); }
    // The call is noted and then answered with dragAllowed, which is true unless the test changes
    // it.
    bool canDragFromSource(int32_t source, int32_t destination) override {
        note("can drag " + std::to_string(source) + " " + std::to_string(destination));
        return dragAllowed;
    }
    // Returns dropAnswer, which is 0 unless the test sets it.
    int32_t validateDragAndDropOperation() override { return dropAnswer; }
    void ValidateFinishDrag() override { note("finish drag"); }
    void ValidateOutlineStartDrag(int32_t view) override { note("outline drag " + std::to_string(view)); }
    void HandleEndDragAtPoint(int32_t x, int32_t y, int32_t type) override {
        note("end drag " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(type));
    }

    void note(std::string call) { calls.push_back(std::move(call)); }

    // Every call in the order it arrived.
    std::vector<std::string> calls;
    Element selectedInTable;
    Element parent;
    Element selectedFolder;
    // Returned by CheckIfHasPendingListRequest.
    bool pendingListing = false;
    bool dragAllowed = true;
    int32_t dropAnswer = 0;
};

}  // namespace viewertest
