#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "viewer/files/FTPElement.h"
#include "viewer/files/FTPQueueElement.h"
#include "viewer/files/FTPTransferOperationInfo.h"

namespace viewer {

// What a transfer start answers: 0 the confirmation is showing, otherwise
// why nothing was started.
enum FTPStartResult : uint64_t {
    kStartAccepted = 0,
    kStartNoFiles = 1,
    kStartNoModel = 2,
    kStartEmptyMessage = 3,
    kStartNoPath = 4,
    kStartBusy = 5,
};

// A confirmation text: a language key whose placeholder is replaced, every
// occurrence, by a value.
struct FTPConfirmation {
    std::string key;
    std::string placeholder;
    std::string value;

    std::string text(const std::function<std::string(const std::string&)>& lookup) const;
    bool operator==(const FTPConfirmation&) const = default;
};

// The decisions of the file-transfer tab that need no window: which
// confirmation a deletion asks, which side a shortcut acts on, whether a
// transfer may start, which attribute boxes are ticked, what a drop does,
// and where a drop point lies.
//
// Threads: stateless; any thread.
class FTPTabRules {
public:
    using Lookup = std::function<std::string(const std::string&)>;

    // --- deletions ---------------------------------------------------------
    // A folder of a tree: "delete_item_folder" with its name.
    static FTPConfirmation folderDeletion(const FTPElement& folder);
    // The selected rows of the local table: one folder "delete_item_folder",
    // one file "delete_item" (`single` is the element of the one row, none
    // when the row is past the end: a folder text with no name), two or
    // more "delete_item_multi" with their count.
    static FTPConfirmation localDeletion(size_t selectedRows, const FTPElement* single);
    // The selected remote items: one, file or folder alike, "delete_item";
    // more "delete_item_multi".
    static FTPConfirmation remoteDeletion(const FTPElementList& items);
    // A row of the transfer queue: "remove_from_queue_warning".
    static FTPConfirmation queueRemoval(const FTPQueueElement& element);

    // --- menu entries ---------------------------------------------------------
    // What the session window's file-transfer menus ask of the tab, by the
    // operation name their entries carry.
    enum class Command {
        None,
        UploadSelected, SelectAllLocal, OpenLocal, PrintLocal, RefreshLocalFiles, LevelUpLocal, NewLocalFolder,
        DeleteLocalSelected, RenameLocalOnTable, MoveLocal, LocalAttributes,
        DownloadSelected, SelectAllRemote, OpenRemote, PrintRemote, RefreshRemoteFolder, RemoteUpOneLevel,
        NewRemoteFolderOnTable, DeleteRemoteSelected, RenameRemoteOnTable, MoveRemote, RemoteAttributes,
        RefreshLocalFolder, NewLocalTreeFolder, RenameLocalTreeFolder, DeleteLocalTreeFolder, NewRemoteTreeFolder,
        RenameRemoteTreeFolder, DeleteRemoteTreeFolder, CancelSelectedTransfers, CancelAllTransfers,
    };
    static Command commandFor(std::string_view operation);

    // --- shortcuts ---------------------------------------------------------
    enum class Side { None, Local, Remote };
    // The table used last: 3 local, 4 remote.
    static Side tableSide(uint32_t lastSelectedTable);
    // The tree used last (the refresh shortcut): 1 local, 2 remote.
    static Side treeSide(uint32_t lastSelectedTree);

    // --- transfer starts ----------------------------------------------------
    // The checks before the confirmation, in order: a target path, a model,
    // a confirmation text, at least one file.
    static uint64_t validateOperation(const FTPTransferOperationInfo& info, const Lookup& lookup);

    // --- attributes ---------------------------------------------------------
    enum AttributeBit : uint32_t { kReadOnly = 1, kHidden = 2, kSystem = 4 };
    // The hexadecimal attribute text ("0x" allowed); 0 when empty or not
    // hexadecimal.
    static uint32_t ReadAttributesFromString(const std::string& text);
    // The read-only, hidden and system bits set in any of the elements.
    static uint32_t attributeUnion(const FTPElementList& elements);

    // --- opening -------------------------------------------------------------
    // A file that would run a program when opened: an executable regular
    // file, or a type that desktops start (scripts, installers, launchers).
    static bool isExecutableType(const std::string& path);

    // --- drag and drop -----------------------------------------------------
    // The drag state of the tab at a drop.
    struct DropState {
        std::shared_ptr<FTPElement> source;
        std::shared_ptr<FTPElement> target;
        int32_t sourceView = 0;
        int32_t targetView = 0;
        bool confirmationInProgress = false;
        std::shared_ptr<FTPElement> currentLocalFolder;
        std::shared_ptr<FTPElement> currentRemoteFolder;
    };
    struct DropDecision {
        enum class Kind { Refuse, Upload, Download, Nothing };
        Kind kind = Kind::Nothing;
        // The refusal code (1, 4, 5) for `Refuse`.
        uint64_t code = 0;
        // The direction of the refusal's message.
        bool upload = true;
        // The transfer: the dragged element into the folder's path (empty
        // when no folder is known; the transfer start refuses it then).
        std::shared_ptr<FTPElement> element;
        std::string targetPath;
    };
    static DropDecision validateDrop(const DropState& state);

    // Whether a drop's end point lies on the other side's files box or in
    // the band of `kDropBandAbove` pixels above it. The box and the point
    // are in one coordinate system whose y grows downward.
    static constexpr int32_t kDropBandAbove = 100;
    static bool insideDropBand(int32_t x, int32_t y, int32_t width, int32_t height, double px, double py);
    // The row under a point `y` pixels below the top of a table's rows
    // (rows of `rowHeight` pixels from the top); none past the last row, or
    // above the first.
    static std::optional<int64_t> rowAtOffset(int64_t rows, double rowHeight, double y);

    // --- the local side's first folder -----------------------------------------
    // Where the local side opens: the home folder, reached from the root
    // whose path holds it most closely, through the named folders below
    // that root (none when the root is the home folder itself).
    struct LocalStart {
        std::shared_ptr<FTPElement> root;
        std::vector<std::string> steps;
    };
    // Nothing when `home` is not an absolute path or no root holds it.
    static std::optional<LocalStart> localStart(const FTPElementList& roots, const std::string& home);
};

// The choice of the overwrite panel and how long it holds: until the
// transfer queue runs empty when "apply to all" was chosen. "rename"
// always asks again, as each file needs its own new name.
//
// Threads: the conflict is asked on the transfer's thread, the panel answers
// on the main thread; the caller serialises the two (the main queue).
class FTPOverwritePolicy {
public:
    enum Action : int32_t { kSkip = 0, kReplace = 1, kResume = 2, kRename = 3 };

    int32_t fileOverwriteAction() const { return action_; }
    int32_t fileOverwriteSetting() const { return setting_; }

    // A conflict: true when the panel must ask.
    bool shouldAsk() const { return setting_ == 0 || action_ == kRename; }
    // The panel's action cells in order "replace", "resume", "rename",
    // "skip", and its setting rows "apply_current", "apply_all".
    static int32_t actionForCell(int cell);
    static int cellForAction(int32_t action);
    void choose(int actionCell, int settingRow);
    // The Cancel button: this file is skipped; the setting stays.
    void cancel() { action_ = kSkip; }
    // The queue ran empty: ask again at the next conflict.
    void RestoreRenameSettingsToDefault() { setting_ = 0; }

    // What a rename answer does with the typed name.
    enum class RenameStep { Wait, AskAgain, Rename };
    // Empty (or no element): keep waiting; the element's own name, or a
    // name that is not a plain file name (a separator, "..", NUL): ask
    // again; otherwise rename.
    static RenameStep renameStep(const std::string& newName, const FTPElement* element);

private:
    int32_t action_ = kSkip;
    int32_t setting_ = 0;
};

}  // namespace viewer
