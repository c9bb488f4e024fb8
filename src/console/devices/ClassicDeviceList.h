#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/devices/ClassicDeviceRules.h"
#include "console/devices/DeviceRecords.h"

namespace platform {
class UserDefaults;
}

namespace console {

class MyComputersModel;

// The classic device list without its window: which group is shown, its
// rows (or the search's), the device last selected, the entry the next
// action refers to, and the in-place rename. The window asks it what a
// click, a right click or the end of an edit means and draws the result.
//
// Threads: main thread only.
class ClassicDeviceList {
public:
    // The defaults outlive the list.
    explicit ClassicDeviceList(platform::UserDefaults& defaults);

    void setModel(std::shared_ptr<MyComputersModel> model) { model_ = std::move(model); }
    const std::shared_ptr<MyComputersModel>& model() const { return model_; }

    // The rows to draw: the search's matches while a search with text is
    // on, else the shown group's rows; offline devices left out while
    // hiding them. Nothing without a model.
    void refreshEntries();
    const std::vector<std::shared_ptr<NoxaServerBase>>& entries() const { return entries_; }
    std::shared_ptr<NoxaServerBase> entry(int row) const;
    // The shown group's name path, for the path line.
    std::string groupPathText() const;

    // A click on a row: refused while renaming; a group row opens that
    // group (the parent for "[To Parent Group]") and ends the search; a
    // device row becomes the chosen entry and the selected device.
    enum class Click { refused, groupOpened, deviceChosen, ignored };
    Click shouldSelectRow(int row);
    // The row of the selected device among the rows, if shown.
    std::optional<int> rowOfSelectedDevice() const;
    // Shows the group at a position of the shown group's path; a position
    // beyond the path is logged and changes nothing.
    void goToGroupIndex(size_t index);
    void showGroup(const std::string& id);

    // A right click on a row, or outside the rows (none): the menu's
    // state, none where no menu opens ("[To Parent Group]").
    std::optional<ClassicMenuState> rightClick(std::optional<int> row, const TechPermission& permissions);
    // A double click on a row: the device to connect to, when it is one
    // and not offline.
    std::shared_ptr<Computer> doubleClick(int row);

    // The search: on while its field is edited; a text with content
    // searches the whole tree.
    void searchStarted() { searchActive_ = true; }
    void searchEnded() { searchActive_ = false; }
    void setSearchText(const std::string& text);
    bool searchActive() const { return searchActive_; }

    bool hideOffline() const;
    void setHideOffline(bool hide);

    // In-place rename of the row of the last right click. False when that
    // row is gone; otherwise the polling pauses until the edit ends.
    bool beginRename();
    void editingStarted(const std::string& currentName);
    // The end of an edit: a cancel resumes the polling and redraws; any
    // other end renames the chosen entry when the text has content (also
    // unchanged). Gives the text to put back into the row, if any.
    std::optional<std::string> editingEnded(const std::string& text, bool cancelled);
    bool renaming() const { return renaming_; }

    // The list's window was hidden: a chosen device and the selected
    // device are forgotten.
    void viewHidden();

    const std::string& shownGroupId() const { return shownGroupId_; }
    const std::string& selectedDeviceId() const { return selectedDeviceId_; }
    const std::shared_ptr<NoxaServerBase>& chosenEntry() const { return chosen_; }
    void setChosenEntry(std::shared_ptr<NoxaServerBase> entry) { chosen_ = std::move(entry); }
    std::optional<int> lastRowIndex() const { return lastRowIndex_; }
    void setLastRowIndex(std::optional<int> row) { lastRowIndex_ = row; }

private:
    std::vector<std::shared_ptr<NoxaServerBase>> filtered(std::vector<std::shared_ptr<NoxaServerBase>> rows) const;

    platform::UserDefaults& defaults_;
    std::shared_ptr<MyComputersModel> model_;
    std::string shownGroupId_ = "0";
    std::string selectedDeviceId_ = "-1";
    std::shared_ptr<NoxaServerBase> chosen_;
    std::vector<std::shared_ptr<NoxaServerBase>> entries_;
    std::optional<int> lastRowIndex_;
    bool searchActive_ = false;
    std::string searchText_;
    bool renaming_ = false;
    std::string nameBeforeEditing_;
};

}  // namespace console
