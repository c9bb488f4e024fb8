#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "viewer/files/FTPElement.h"
#include "viewer/files/FTPModel.h"

namespace viewer {

// View codes exchanged between the file-transfer screen and its trees and
// tables: which view a selection, a drag or a drop happened in.
enum FTPViewCode : int32_t {
    kLocalTreeView = 1,
    kRemoteTreeView = 2,
    kLocalTableView = 3,
    kRemoteTableView = 4,
};

// What the folder trees and file tables ask of the file-transfer screen
// that owns them. Every operation has a neutral default, so that a tree or
// table works (and is tested) with only what it needs.
//
// Threads: main thread, like the trees and tables that call it.
class FTPScreen {
public:
    virtual ~FTPScreen() = default;

    // Which view the keyboard shortcuts act on: 1 or 2, 3 or 4.
    virtual void setLastSelectedTree(uint32_t /*tree*/) {}
    virtual void setLastSelectedTable(uint32_t /*table*/) {}

    // Selection readers.
    virtual std::shared_ptr<FTPElement> GetSelectedElementFromLocalTableView() { return nullptr; }
    virtual std::shared_ptr<FTPElement> GetSelectedElementFromRemoteTableView() { return nullptr; }
    virtual std::shared_ptr<FTPElement> GetParentLocalTreeItem(const std::shared_ptr<FTPElement>& /*element*/) {
        return nullptr;
    }
    virtual std::shared_ptr<FTPElement> GetSelectedFolderFromLocalTree() { return nullptr; }

    // The local disk, read through the model; nothing for an empty path.
    virtual std::optional<FTPElementList> GetFoldersAtPath(const std::string& /*path*/) { return std::nullopt; }
    virtual std::optional<FTPElementList> GetFilesAtPath(const std::string& /*path*/) { return std::nullopt; }

    // The local tree and the local move tree.
    virtual void RefreshLocalTreeItem(const std::shared_ptr<FTPElement>& /*item*/, bool /*reloadChildren*/,
                                      const std::shared_ptr<FTPElement>& /*childToSelect*/, bool /*expand*/) {}
    virtual void ExpandLocalTreeItem(const std::shared_ptr<FTPElement>& /*item*/) {}
    virtual void RefreshLocalMoveTreeItem(const std::shared_ptr<FTPElement>& /*item*/) {}
    virtual void ExpandLocalMoveTreeItem(const std::shared_ptr<FTPElement>& /*item*/) {}
    virtual void EditElementAtLocalTableView(const std::string& /*path*/) {}
    virtual void ReloadAndRefreshParentAndSelectedLocalTreeElement() {}
    virtual void RenameLocalFolderClick() {}

    // The remote side.
    virtual bool CheckIfHasPendingListRequest() { return false; }
    virtual void RequestRemoteFolder(const std::shared_ptr<FTPElement>& /*element*/, bool /*select*/, bool /*move*/,
                                     bool /*fromSelection*/) {}
    virtual void RequestRemoteRename(const std::shared_ptr<FTPElement>& /*element*/, const std::string& /*newPath*/) {}
    virtual void RequestRemoteRenameTableView(const std::shared_ptr<FTPElement>& /*element*/,
                                              const std::string& /*newPath*/) {}
    virtual void UpdateParentOnRemoteTree(const std::shared_ptr<FTPElement>& /*element*/) {}

    // Whether the screen sits in a window that can carry a dialog, and the
    // one-button dialog itself (the screen shows it on the main queue).
    virtual bool GetWindow() { return false; }
    virtual void ShowAlert(const FTPAlert& /*alert*/) {}

    // Drag and drop between the four views.
    virtual void setDragSourceElement(const std::shared_ptr<FTPElement>& /*element*/) {}
    virtual void setDragTargetElement(const std::shared_ptr<FTPElement>& /*element*/) {}
    virtual void setSourceDragView(int32_t /*view*/) {}
    virtual void setTargetDragView(int32_t /*view*/) {}
    virtual bool canDragFromSource(int32_t /*sourceView*/, int32_t /*destinationView*/) { return false; }
    // 0 when the drop was accepted and its transfer started.
    virtual int32_t validateDragAndDropOperation() { return -1; }
    virtual void ValidateFinishDrag() {}
    // A drag began in a tree (its view code).
    virtual void ValidateOutlineStartDrag(int32_t /*treeView*/) {}
    virtual void HandleEndDragAtPoint(int32_t /*x*/, int32_t /*y*/, int32_t /*tableType*/) {}
};

}  // namespace viewer
