/*
 * Builds the confirmation prompt of a pending transfer from the language lookup, choosing the key
 * by file count and by whether the single entry is a folder.
 */
#include "viewer/files/FTPTransferOperationInfo.h"

#include "noxautils/strings/TextUtils.h"

namespace viewer {

std::optional<std::string> FTPTransferOperationInfo::message(const Lookup& lookup) const {
    if (!files_) return std::nullopt;
    // With one entry, a null element gives no prompt; three download files look up
    // "confirm_download_multi" and put "3" in place of #filecount#.
    if (files_->size() < 2) {
        if (files_->empty() || !files_->front()) return std::nullopt;
        const auto& element = files_->front();
        std::string key = "confirm_" + localizationSuffix();
        if (element->isFolder()) key += "_folder";
        std::string text = lookup(key);
        noxa::replaceAll(text, "#filename#", element->Name());
        return text;
    }
    std::string text = lookup("confirm_" + localizationSuffix() + "_multi");
    noxa::replaceAll(text, "#filecount#", std::to_string(files_->size()));
    return text;
}

}  // namespace viewer
