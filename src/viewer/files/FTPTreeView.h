#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "viewer/files/FTPElement.h"
#include "viewer/files/FTPScreen.h"

namespace viewer {

// The content and the decisions of one folder tree of the file-transfer
// screen: the lazily filled folder hierarchy (a folder's children are its
// `subfolders`, filled when it is selected), what a selection loads, the
// last selected local and remote folder, renaming, new and deleted local
// folders, and the tree's side of drag and drop. The widget over it only
// draws and forwards.
//
// Threads: main thread only.
class FTPTreeView {
public:
    enum TreeType : int32_t { kLocal = 0, kRemote = 1, kLocalMove = 2, kRemoteMove = 3 };

    void SetTreeType(int32_t type) { treeType_ = type; }
    int32_t treeType() const { return treeType_; }
    // Not owned; the screen outlives its trees.
    void setDelegate(FTPScreen* screen) { screen_ = screen; }
    // The top-level entries (drives and volumes); a new source also
    // clears the edited flag and the refused-selection count.
    void SetSource(std::optional<FTPElementList> source);
    const std::optional<FTPElementList>& GetSourceData() const { return source_; }
    // How the last selection was made: 1 a click, 2 the folder menu.
    void SetClickSource(int32_t source) { clickSource_ = source; }
    int32_t clickSource() const { return clickSource_; }
    // The view code of drags from this tree: 1 the local tree, 2 otherwise.
    int32_t viewCode() const { return treeType_ == kLocal ? kLocalTreeView : kRemoteTreeView; }
    bool isLocal() const { return treeType_ == kLocal || treeType_ == kLocalMove; }

    // The hierarchy; a null item is the top level.
    int64_t numberOfChildrenOfItem(const FTPElement* item) const;
    std::shared_ptr<FTPElement> child(int64_t index, const FTPElement* item) const;
    // Only a folder with a non-empty subfolder list.
    static bool isItemExpandable(const FTPElement* item);

    std::shared_ptr<FTPElement> GetLastSelectedLocalTreeElement() const { return selectedLocal_; }
    std::shared_ptr<FTPElement> GetLastSelectedRemoteTreeElement() const { return selectedRemote_; }
    void UpdateLastSelectedRemoteTreeElement(const std::shared_ptr<FTPElement>& element);

    // A selection of the item: loads its content (local disk or remote
    // listing) and answers whether it may be selected.
    bool shouldSelectItem(const std::shared_ptr<FTPElement>& item);
    int32_t rejects() const { return rejects_; }
    bool elementWasEdited() const { return elementWasEdited_; }

    // Renaming the last selected folder in place; none when the field was
    // left empty.
    void controlTextDidBeginEditing();
    void controlTextDidEndEditing(const std::optional<std::string>& newName);

    // Local folders, on the last selected local folder.
    void CreateNewFolderOnLocalTree();
    void DeleteSelectedFolderOnLocalTree();
    void RenameFolderOnLocalTree();

    // The element with the path in the element's subtree (the element
    // first, then its subfolders depth first in list order); none for an
    // empty path.
    static std::shared_ptr<FTPElement> GetElementWithPath(const std::string& path,
                                                          const std::shared_ptr<FTPElement>& element);

    // Drag and drop: the items a drag starts with, a proposed drop (none
    // for the space between or below the top-level entries) and the drop.
    void dragBegan(const FTPElementList& items);
    bool validateDrop(const std::shared_ptr<FTPElement>& item, int32_t sourceView);
    bool acceptDrop(const std::shared_ptr<FTPElement>& item);

private:
    void showInvalidName(const std::string& oldName);
    void endRemoteRename(const std::optional<std::string>& newName);
    void endLocalRename(const std::optional<std::string>& newName);

    int32_t treeType_ = kLocal;
    FTPScreen* screen_ = nullptr;
    std::optional<FTPElementList> source_;
    std::shared_ptr<FTPElement> selectedLocal_;
    std::shared_ptr<FTPElement> selectedRemote_;
    bool elementWasEdited_ = false;
    int32_t clickSource_ = 0;
    int32_t rejects_ = 0;
};

}  // namespace viewer
