/*
 * Holds the classic device list's state without its window and interprets clicks, right clicks,
 * double clicks and renames against a MyComputersModel. Changes of group, search text or hide
 * setting end in refreshEntries, which rebuilds entries_ from the model. The row-based methods
 * read that vector, so a row number only means something against the last refresh. The chosen
 * entry and last row set by clicks are what the menu and rename act on later, and the model's
 * polling is paused between beginRename or editingStarted and editingEnded.
 */
#include "console/devices/ClassicDeviceList.h"

#include "console/devices/MyComputersModel.h"
#include "noxautils/log/Log.h"
#include "noxautils/strings/TextUtils.h"

namespace console {

ClassicDeviceList::ClassicDeviceList(platform::UserDefaults& defaults) : defaults_(defaults) {}

std::vector<std::shared_ptr<NoxaServerBase>> ClassicDeviceList::filtered(
    std::vector<std::shared_ptr<NoxaServerBase>> rows) const {
    // The hide setting is read from the defaults on every refresh, so a change stored elsewhere
    // shows at the next refresh.
    return hideOffline() ? withoutOfflineDevices(std::move(rows)) : rows;
}

void ClassicDeviceList::refreshEntries() {
    if (!model_) return;
    if (searchActive_ && noxa::hasContent(searchText_)) {
        entries_ = filtered(model_->getSearchResult(searchText_));
        return;
    }
    // A group id the model does not know yields an empty list.
    entries_ = filtered(model_->getGroupByID(shownGroupId_).value_or(std::vector<std::shared_ptr<NoxaServerBase>>{}));
}

std::shared_ptr<NoxaServerBase> ClassicDeviceList::entry(int row) const {
    // Negative or past-the-end rows give no entry.
    if (row < 0 || size_t(row) >= entries_.size()) return nullptr;
    return entries_[size_t(row)];
}

std::string ClassicDeviceList::groupPathText() const { return model_ ? model_->getGroupNamePath() : std::string(); }

ClassicDeviceList::Click ClassicDeviceList::shouldSelectRow(int row) {
    if (renaming_) return Click::refused;
    const auto item = entry(row);
    if (const auto group = std::dynamic_pointer_cast<ComputerGroup>(item)) {
        // A group row with ID "-1" is the link to the parent group; an empty parent id falls back
        // to "0", the group the list starts on.
        if (group->ID == "-1") {
            shownGroupId_ = model_ ? model_->getParentIDOfGroup(shownGroupId_) : std::string();
            if (shownGroupId_.empty()) shownGroupId_ = "0";
        } else {
            shownGroupId_ = group->ID.value_or("0");
        }
        // Opening a group clears the selected device ("-1" is none) and ends the search before the
        // new rows are built.
        selectedDeviceId_ = "-1";
        searchActive_ = false;
        searchText_.clear();
        refreshEntries();
        return Click::groupOpened;
    }
    if (const auto computer = std::dynamic_pointer_cast<Computer>(item)) {
        chosen_ = computer;
        selectedDeviceId_ = computer->ID.value_or("");
        return Click::deviceChosen;
    }
    // A row that is neither group nor device only drops the search text, without rebuilding the
    // rows.
    searchText_.clear();
    return Click::ignored;
}

std::optional<int> ClassicDeviceList::rowOfSelectedDevice() const {
    if (!noxa::hasContent(selectedDeviceId_) || selectedDeviceId_ == "-1") return std::nullopt;
    for (size_t row = 0; row < entries_.size(); ++row) {
        const auto* computer = dynamic_cast<const Computer*>(entries_[row].get());
        if (computer && computer->ID == selectedDeviceId_) return int(row);
    }
    return std::nullopt;
}

void ClassicDeviceList::goToGroupIndex(size_t index) {
    if (!model_) return;
    const auto path = model_->getGroupPath();
    if (index >= path.size()) {
        std::string names;
        for (const auto& group : path) names += group->name.value_or("") + "\\";
        // An index past the path is only logged, yet the rows are still rebuilt. Example: a path
        // of three groups with index 3 logs their names joined by backslashes.
        noxa::log::info("Could'nt find group under {} index in path: {}", index, names);
    } else {
        shownGroupId_ = path[index]->ID.value_or("0");
    }
    refreshEntries();
}

void ClassicDeviceList::showGroup(const std::string& id) {
    shownGroupId_ = id;
    refreshEntries();
}

std::optional<ClassicMenuState> ClassicDeviceList::rightClick(std::optional<int> row,
                                                              const TechPermission& permissions) {
    if (!row || !entry(*row)) {
        // A click outside the rows targets the shown group and clears the last row, so beginRename
        // then refuses.
        chosen_ = model_ ? model_->getGroupDataByID(shownGroupId_) : nullptr;
        lastRowIndex_.reset();
        return checkMenuPermissions(ClassicMenuTarget::emptyArea, 0, permissions);
    }
    const auto item = entry(*row);
    if (const auto computer = std::dynamic_pointer_cast<Computer>(item)) {
        chosen_ = computer;
        lastRowIndex_ = row;
        return checkMenuPermissions(ClassicMenuTarget::device, computer->status(), permissions);
    }
    // The parent-link row opens no menu.
    if (item->ID == "-1") return std::nullopt;
    chosen_ = item;
    lastRowIndex_ = row;
    return checkMenuPermissions(ClassicMenuTarget::group, 0, permissions);
}

std::shared_ptr<Computer> ClassicDeviceList::doubleClick(int row) {
    noxa::log::info("Called...");
    auto computer = std::dynamic_pointer_cast<Computer>(entry(row));
    if (!computer) return nullptr;
    // The row is remembered even when the device is offline and none is returned.
    lastRowIndex_ = row;
    return computer->status() != 0 ? computer : nullptr;
}

void ClassicDeviceList::setSearchText(const std::string& text) {
    searchText_ = text;
    refreshEntries();
}

bool ClassicDeviceList::hideOffline() const { return isHideComputersSelected(defaults_); }

void ClassicDeviceList::setHideOffline(bool hide) {
    setIsHideComputersSelected(defaults_, hide);
    refreshEntries();
}

bool ClassicDeviceList::beginRename() {
    // The row is looked up again because the rows may have been rebuilt since the right click.
    if (!lastRowIndex_ || !entry(*lastRowIndex_)) return false;
    chosen_ = entry(*lastRowIndex_);
    renaming_ = true;
    if (model_) model_->stopGetPcsList();
    return true;
}

void ClassicDeviceList::editingStarted(const std::string& currentName) {
    nameBeforeEditing_ = currentName;
    if (model_) model_->stopGetPcsList();
}

std::optional<std::string> ClassicDeviceList::editingEnded(const std::string& text, bool cancelled) {
    std::optional<std::string> putBack;
    if (cancelled) {
        if (model_) model_->resumeGetPcsList();
        renaming_ = false;
        refreshEntries();
        return putBack;
    }
    bool sent = false;
    if (noxa::hasContent(text) && model_) {
        if (const auto computer = std::dynamic_pointer_cast<Computer>(chosen_)) {
            // A device is renamed by its UID and a group by its ID. Empty text, or a chosen entry
            // of neither kind, sends nothing.
            model_->renameServer(computer->UID, text);
            sent = true;
        } else if (const auto group = std::dynamic_pointer_cast<ComputerGroup>(chosen_)) {
            model_->renameGroup(group->ID, text);
            sent = true;
        }
    }
    // When nothing was sent, the name captured at editingStarted is handed back for the row; this
    // path does not rebuild the rows.
    if (!sent && noxa::hasContent(nameBeforeEditing_)) putBack = nameBeforeEditing_;
    renaming_ = false;
    if (model_) model_->resumeGetPcsList();
    return putBack;
}

void ClassicDeviceList::viewHidden() {
    // A chosen group survives the hiding; only a chosen device is dropped.
    if (std::dynamic_pointer_cast<Computer>(chosen_)) chosen_.reset();
    selectedDeviceId_ = "-1";
}

}  // namespace console
