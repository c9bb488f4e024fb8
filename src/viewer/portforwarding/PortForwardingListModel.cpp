/*
 * Keeps a copy of the manager's port-forwarding rules as shared pointers and answers the list view
 * from that copy, reading cells and button states by row. Edits and removals change the copy, then
 * hand it back to the manager and save. The constructor loads the copy at once so rows are valid
 * from the start. Commit reloads after saving so the copy matches what the manager now holds,
 * while remove keeps its own edited copy. Rows are plain indices, valid only until the next
 * change.
 */
#include "viewer/portforwarding/PortForwardingListModel.h"

#include <algorithm>

#include "viewer/portforwarding/NoxaTunelSettingsManager.h"

namespace viewer {

PortForwardingListModel::PortForwardingListModel(NoxaTunelSettingsManager& manager) : manager_(manager) {
    reload();
}

void PortForwardingListModel::reload() { rules_ = manager_.portFowardItems(); }

std::shared_ptr<NoxaTunelSettingItem> PortForwardingListModel::ruleAt(std::optional<size_t> row) const {
    // An empty optional and any index at or past the end both give null, so a missing selection
    // can be passed straight through.
    if (!row || *row >= rules_.size()) return nullptr;
    return rules_[*row];
}

std::string PortForwardingListModel::cellText(size_t row, std::string_view column,
                                              const LanguageLookup& language) const {
    const auto rule = ruleAt(row);
    if (!rule) return {};
    // An unknown column, like a row outside the list, gives an empty string.
    if (column == "localPort") return std::to_string(rule->localPort.load());
    if (column == "remoteAddress") return rule->remoteHost.value_or("");
    if (column == "remotePort") return std::to_string(rule->remotePort);
    if (column == "remember") return language(rule->remember ? "yes" : "no");
    if (column == "enable") return language(rule->enable ? "yes" : "no");
    if (column == "description") return rule->userDescription.value_or("");
    return {};
}

PortForwardingListModel::Buttons PortForwardingListModel::buttonState(std::optional<size_t> selectedRow) const {
    const auto rule = ruleAt(selectedRow);
    if (!rule) return {};
    // Edit and remove need only a selected rule; run-application also needs a non-empty
    // runApplication, so an absent or empty one leaves it off.
    return {true, true, !rule->runApplication.value_or("").empty()};
}

void PortForwardingListModel::commit(const std::shared_ptr<NoxaTunelSettingItem>& original,
                                     std::shared_ptr<NoxaTunelSettingItem> edited) {
    // Matched by pointer identity, not content: the entry whose pointer equals original is
    // replaced by the edited copy.
    const auto found = original ? std::find(rules_.begin(), rules_.end(), original) : rules_.end();
    if (found != rules_.end()) {
        *found = std::move(edited);
    } else {
        rules_.push_back(std::move(edited));
    }
    save();
    reload();
}

void PortForwardingListModel::remove(std::optional<size_t> row) {
    if (!ruleAt(row)) return;
    rules_.erase(rules_.begin() + static_cast<std::ptrdiff_t>(*row));
    save();
}

void PortForwardingListModel::save() {
    manager_.setPortFowardItems(rules_);
    manager_.saveSettings();
}

}  // namespace viewer
