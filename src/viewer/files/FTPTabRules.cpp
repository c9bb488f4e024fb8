/*
 * Turns the file-transfer tab's state into decisions that need no window: confirmation texts for
 * deletions, the command behind a menu operation name, the side a shortcut acts on, whether a
 * transfer or a drop may go ahead, attribute bits, whether a drop point lies in the band, and
 * where the local side opens. Every FTPTabRules function is static and reads only its arguments;
 * isExecutableType also reads the file system. FTPOverwritePolicy alone holds state: choose and
 * cancel set the action and setting that shouldAsk reads, and RestoreRenameSettingsToDefault
 * clears the setting.
 */
#include "viewer/files/FTPTabRules.h"

#include <cmath>
#include <filesystem>
#include <set>
#include <system_error>

#include "noxautils/log/Log.h"
#include "noxautils/strings/TextUtils.h"
#include "viewer/files/FTPScreen.h"

namespace viewer {

namespace fs = std::filesystem;

std::string FTPConfirmation::text(const std::function<std::string(const std::string&)>& lookup) const {
    // Without a lookup the key itself is the text; an empty placeholder leaves the looked-up text
    // untouched.
    std::string result = lookup ? lookup(key) : key;
    if (!placeholder.empty()) noxa::replaceAll(result, placeholder, value);
    return result;
}

// --- deletions ---------------------------------------------------------------------

FTPConfirmation FTPTabRules::folderDeletion(const FTPElement& folder) {
    return {"delete_item_folder", "#filename#", folder.Name()};
}

FTPConfirmation FTPTabRules::localDeletion(size_t selectedRows, const FTPElement* single) {
    // Two or more rows always give the count text, whatever single points at; e.g. 3 rows give
    // "delete_item_multi" with "#filecount#" replaced by "3".
    if (selectedRows >= 2) return {"delete_item_multi", "#filecount#", std::to_string(selectedRows)};
    if (!single) return {"delete_item_folder", "#filename#", ""};
    return {single->isFolder() ? "delete_item_folder" : "delete_item", "#filename#", single->Name()};
}

FTPConfirmation FTPTabRules::remoteDeletion(const FTPElementList& items) {
    if (items.size() >= 2) return {"delete_item_multi", "#filecount#", std::to_string(items.size())};
    // One item, an empty list or a null front entry all use "delete_item"; the last two leave the
    // name empty.
    return {"delete_item", "#filename#", items.empty() || !items.front() ? std::string() : items.front()->Name()};
}

FTPConfirmation FTPTabRules::queueRemoval(const FTPQueueElement& element) {
    const auto entry = element.Element();
    return {"remove_from_queue_warning", "#filename#", entry ? entry->Name() : std::string()};
}

// --- menu entries ------------------------------------------------------------------

FTPTabRules::Command FTPTabRules::commandFor(std::string_view operation) {
    static const std::pair<std::string_view, Command> kCommands[] = {
        {"UploadSelectedFiles", Command::UploadSelected},
        {"SelectAllLocalFiles", Command::SelectAllLocal},
        {"OpenLocalFile", Command::OpenLocal},
        {"PrintLocalFile", Command::PrintLocal},
        {"RefreshLocalFiles", Command::RefreshLocalFiles},
        {"LevelUpLocal", Command::LevelUpLocal},
        {"NewLocalFolder", Command::NewLocalFolder},
        {"DeleteLocalFolder", Command::DeleteLocalSelected},
        {"RenameLocalFolderOnTable", Command::RenameLocalOnTable},
        {"OpenLocalMovePanel", Command::MoveLocal},
        {"SetLocalFileAttributes", Command::LocalAttributes},
        {"DownloadSelectedFiles", Command::DownloadSelected},
        {"SelectAllRemoteFiles", Command::SelectAllRemote},
        {"OpenRemoteFiles", Command::OpenRemote},
        {"PrintRemoteFiles", Command::PrintRemote},
        {"RefreshFolderOnRemoteTree", Command::RefreshRemoteFolder},
        {"RemoteUpOneLevel", Command::RemoteUpOneLevel},
        {"CreateNewFolderOnTableView", Command::NewRemoteFolderOnTable},
        {"DeleteRemoteElement", Command::DeleteRemoteSelected},
        {"RenameRemoteElement", Command::RenameRemoteOnTable},
        {"RemoteMoveTo", Command::MoveRemote},
        {"SetRemoteFileAttributes", Command::RemoteAttributes},
        {"RefreshFolderOnLocalTree", Command::RefreshLocalFolder},
        {"CreateFolderOnLocalTree", Command::NewLocalTreeFolder},
        {"RenameFolderOnLocalTree", Command::RenameLocalTreeFolder},
        {"DeleteFolderOnLocalTree", Command::DeleteLocalTreeFolder},
        {"CreateNewFolderOnRemoteTree", Command::NewRemoteTreeFolder},
        {"RenameFolderOnRemoteTree", Command::RenameRemoteTreeFolder},
        {"DeleteFolderOnRemoteTree", Command::DeleteRemoteTreeFolder},
        {"CancelSelectedElementsOnQueue", Command::CancelSelectedTransfers},
        {"CancelAllElementsOnQueue", Command::CancelAllTransfers},
    };
    // Linear scan with exact, case-sensitive matching; an unknown operation name gives
    // Command::None.
    for (const auto& [name, command] : kCommands)
        if (name == operation) return command;
    return Command::None;
}

// --- shortcuts ---------------------------------------------------------------------

FTPTabRules::Side FTPTabRules::tableSide(uint32_t lastSelectedTable) {
    // Any other view code, a tree's included, gives Side::None.
    if (lastSelectedTable == kLocalTableView) return Side::Local;
    if (lastSelectedTable == kRemoteTableView) return Side::Remote;
    return Side::None;
}

FTPTabRules::Side FTPTabRules::treeSide(uint32_t lastSelectedTree) {
    if (lastSelectedTree == kLocalTreeView) return Side::Local;
    if (lastSelectedTree == kRemoteTreeView) return Side::Remote;
    return Side::None;
}

// --- transfer starts -----------------------------------------------------------------

uint64_t FTPTabRules::validateOperation(const FTPTransferOperationInfo& info, const Lookup& lookup) {
    // The first failing check decides the code: an info with neither path nor model returns
    // kStartNoPath and logs nothing.
    if (info.path().empty()) return kStartNoPath;
    if (!info.model()) {
        noxa::log::error("Invalid FTPModel");
        return kStartNoModel;
    }
    // The message comes through the language lookup; a missing message and an empty one both give
    // kStartEmptyMessage.
    const auto message = info.message(lookup);
    if (!message || message->empty()) {
        noxa::log::error("Empty warning message");
        return kStartEmptyMessage;
    }
    return !info.files() || info.files()->empty() ? kStartNoFiles : kStartAccepted;
}

// --- attributes ------------------------------------------------------------------------

uint32_t FTPTabRules::ReadAttributesFromString(const std::string& text) {
    // Leading spaces and tabs are skipped, then one "0x" or "0X" prefix; e.g. "  0x1F" reads as
    // 31.
    size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
    if (text.compare(at, 2, "0x") == 0 || text.compare(at, 2, "0X") == 0) at += 2;
    uint64_t value = 0;
    for (; at < text.size(); ++at) {
        const char c = text[at];
        int digit = -1;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        // Parsing stops at the first non-hexadecimal character and keeps what was read: "7z" reads
        // 7, while "zz" or an empty text read 0.
        if (digit < 0) break;
        // An attribute word is 32 bits; longer texts keep their low bits.
        value = ((value << 4) | static_cast<uint64_t>(digit)) & 0xFFFFFFFFu;
    }
    // The mask keeps the value within 32 bits at every step, so the cast loses nothing; e.g.
    // "123456789" keeps its last eight digits, 0x23456789.
    return static_cast<uint32_t>(value);
}

uint32_t FTPTabRules::attributeUnion(const FTPElementList& elements) {
    // Only the read-only, hidden and system bits are kept; e.g. attributes "1" and "6" give 7.
    // Null elements are skipped.
    uint32_t bits = 0;
    for (const auto& element : elements)
        if (element) bits |= ReadAttributesFromString(element->Attributes()) & (kReadOnly | kHidden | kSystem);
    return bits;
}

// --- opening ------------------------------------------------------------------------------

bool FTPTabRules::isExecutableType(const std::string& path) {
    static const std::set<std::string> kRunnable = {
        "sh",  "bash", "zsh", "csh", "run", "bin", "appimage", "desktop", "exe", "msi", "bat", "cmd", "com",
        "ps1", "vbs",  "js",  "jar", "py",  "pl",  "rb",       "command", "app", "deb", "rpm", "scr", "pif",
    };
    // The error_code overload means a missing or unreadable path does not throw; the check then
    // falls through to the extension.
    std::error_code error;
    const fs::path file(path);
    const auto status = fs::status(file, error);
    // A regular file with any execute bit (owner, group or others) counts as runnable whatever its
    // name; a folder with execute bits does not pass here.
    if (!error && fs::is_regular_file(status) &&
        (status.permissions() & (fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec)) !=
            fs::perms::none)
        return true;
    std::string extension = file.extension().string();
    // No extension, or a bare trailing dot, leaves fewer than two characters and gives false.
    if (extension.size() < 2) return false;
    // The dot is dropped and ASCII letters lowered, so "Setup.EXE" matches "exe"; only the last
    // extension counts, so "a.sh.txt" does not match.
    extension.erase(0, 1);
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return kRunnable.count(extension) != 0;
}

// --- drag and drop -------------------------------------------------------------------------

FTPTabRules::DropDecision FTPTabRules::validateDrop(const DropState& state) {
    DropDecision decision;
    // Each refusal sets the kind, the code and the message direction on the one decision and
    // returns a copy of it.
    const auto refuse = [&](uint64_t code, bool upload) {
        decision.kind = DropDecision::Kind::Refuse;
        decision.code = code;
        decision.upload = upload;
        return decision;
    };
    // A confirmation already on screen refuses with kStartBusy before anything else is checked.
    if (state.confirmationInProgress) return refuse(kStartBusy, true);
    // A missing source or target refuses with code 1, the value of kStartNoFiles.
    if (!state.source || !state.target) return refuse(1, true);
    // The destination is the target itself when it is a folder, otherwise the receiving side's
    // current folder; with neither, the path is empty.
    const auto folderFor = [&](const std::shared_ptr<FTPElement>& current) {
        const auto& folder = state.target->isFolder() ? state.target : current;
        return folder ? folder->Path() : std::string();
    };
    // A local source, tree or table, dropped anywhere but the remote tree becomes an upload.
    if (state.sourceView == kLocalTreeView || state.sourceView == kLocalTableView) {
        if (state.targetView == kRemoteTreeView) return refuse(kStartNoPath, true);
        noxa::log::info("Drag from local tree to remote table");
        decision.kind = DropDecision::Kind::Upload;
        decision.element = state.source;
        decision.targetPath = folderFor(state.currentRemoteFolder);
        noxa::log::info("Source: {} Target: {}", state.source->Path(), decision.targetPath);
        return decision;
    }
    // A remote-table source downloads only onto the local table; onto the local tree it is refused
    // with kStartNoPath and the download message, and onto any other view it gives Kind::Nothing.
    if (state.sourceView == kRemoteTableView) {
        if (state.targetView == kLocalTreeView) return refuse(kStartNoPath, false);
        if (state.targetView != kLocalTableView) return decision;
        noxa::log::info("Drag from remote table to local table");
        decision.kind = DropDecision::Kind::Download;
        decision.upload = false;
        decision.element = state.source;
        decision.targetPath = folderFor(state.currentLocalFolder);
        noxa::log::info("Source: {} Target: {}", state.source->Path(), decision.targetPath);
        return decision;
    }
    // A folder dragged from the remote tree: accepted, nothing to transfer.
    return decision;
}

bool FTPTabRules::insideDropBand(int32_t x, int32_t y, int32_t width, int32_t height, double px, double py) {
    // All edges are inclusive and the band extends only the top: with x=10, y=200, width=300,
    // height=400 a point passes for px 10 to 310 and py 100 to 600.
    return px >= x && px <= static_cast<double>(x) + width && py >= static_cast<double>(y) - kDropBandAbove &&
           py <= static_cast<double>(y) + height;
}

std::optional<int64_t> FTPTabRules::rowAtOffset(int64_t rows, double rowHeight, double y) {
    if (rows <= 0 || rowHeight <= 0 || !std::isfinite(y) || y < 0) return std::nullopt;
    // e.g. 5 rows of 20 pixels: y=45 is row 2 (floor of 2.25), while y=100 would be row 5 and
    // gives nothing.
    const double row = std::floor(y / rowHeight);
    if (row >= static_cast<double>(rows)) return std::nullopt;
    return static_cast<int64_t>(row);
}

std::optional<FTPTabRules::LocalStart> FTPTabRules::localStart(const FTPElementList& roots, const std::string& home) {
    // Normalising first makes "/home/u/docs/../x" compare as "/home/u/x".
    const fs::path target = fs::path(home).lexically_normal();
    if (!target.is_absolute()) return std::nullopt;
    std::optional<LocalStart> best;
    size_t bestDepth = 0;
    for (const auto& root : roots) {
        if (!root) continue;
        const fs::path base = fs::path(root->Path()).lexically_normal();
        if (!base.is_absolute()) continue;
        // A root holds home when the relative path is neither empty nor starts with ".."; home
        // equal to the root gives ".", which yields no steps.
        const fs::path below = target.lexically_relative(base);
        if (below.empty() || *below.begin() == "..") continue;
        // Depth counts the root path's elements, so "/" is 1 and "/home" is 2; a deeper root wins,
        // and of two equally deep roots the earlier one stays.
        const size_t depth = static_cast<size_t>(std::distance(base.begin(), base.end()));
        if (best && depth <= bestDepth) continue;
        LocalStart start{root, {}};
        for (const auto& part : below) {
            // "." and empty parts, such as one left by a trailing slash, are not steps; e.g. home
            // "/home/u/x" under root "/home" gives steps "u", "x".
            if (part != "." && !part.empty()) start.steps.push_back(part.string());
        }
        best = std::move(start);
        bestDepth = depth;
    }
    return best;
}

// --- overwrite --------------------------------------------------------------------------------

int32_t FTPOverwritePolicy::actionForCell(int cell) {
    // Cell 3 and any cell outside 0 to 2 map to kSkip.
    switch (cell) {
        case 0: return kReplace;
        case 1: return kResume;
        case 2: return kRename;
        default: return kSkip;
    }
}

int FTPOverwritePolicy::cellForAction(int32_t action) {
    switch (action) {
        case kReplace: return 0;
        case kResume: return 1;
        case kRename: return 2;
        default: return 3;
    }
}

void FTPOverwritePolicy::choose(int actionCell, int settingRow) {
    action_ = actionForCell(actionCell);
    // Only row 1 ("apply_all") sets the lasting setting; any other row stores 0, so shouldAsk asks
    // again at the next conflict.
    setting_ = settingRow == 1 ? 1 : 0;
}

FTPOverwritePolicy::RenameStep FTPOverwritePolicy::renameStep(const std::string& newName,
                                                              const FTPElement* element) {
    // Checks run in order: an empty name waits, a name equal to the current one asks again, then
    // the character tests run; the view of length 3 includes the NUL, which a plain literal would
    // stop at, and any "..", as in "a..b", is refused.
    if (newName.empty() || !element) return RenameStep::Wait;
    if (newName == element->Name()) return RenameStep::AskAgain;
    // The new name goes beside the existing file, on either computer: it
    // may not climb out of the folder or name a subfolder.
    if (newName.find_first_of(std::string_view("/\\\0", 3)) != std::string::npos ||
        newName.find("..") != std::string::npos || newName == ".")
        return RenameStep::AskAgain;
    return RenameStep::Rename;
}

}  // namespace viewer
