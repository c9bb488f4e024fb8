/*
 * Fans each session stage out to the added features in the order they were added. For entries,
 * submenus, forms and print jobs it asks the features in that order until one answers. The feature
 * list is the only state. Menu items are looked up afresh by identifier on every choose or query,
 * so a feature's answer may differ from one call to the next.
 */
#include "viewer/app/sessionwindow/SessionWindowFeatures.h"

#include <algorithm>

namespace viewer {

void SessionWindowFeatures::add(std::shared_ptr<SessionWindowFeature> feature) {
    // A null feature is dropped. Duplicates are found by comparing the shared pointers, so the
    // same object added twice stays once, while two distinct objects of one type are both kept.
    if (!feature || std::find(features_.begin(), features_.end(), feature) != features_.end()) return;
    features_.push_back(std::move(feature));
}

void SessionWindowFeatures::sessionInterfaceBuilt(const SessionWindowContext& context) const {
    for (const auto& feature : features_) feature->sessionInterfaceBuilt(context);
}

void SessionWindowFeatures::connectionFlushed() const {
    for (const auto& feature : features_) feature->connectionFlushed();
}

void SessionWindowFeatures::windowDidBecomeKey() const {
    for (const auto& feature : features_) feature->windowDidBecomeKey();
}

void SessionWindowFeatures::windowDidBecomeMain() const {
    for (const auto& feature : features_) feature->windowDidBecomeMain();
}

void SessionWindowFeatures::tabSelected(int32_t tab) const {
    for (const auto& feature : features_) feature->tabSelected(tab);
}

std::vector<SessionTabEntry> SessionWindowFeatures::tabEntries() const {
    std::vector<SessionTabEntry> entries;
    for (const auto& feature : features_) {
        // Each feature's vector is a temporary, so its entries are moved out; the combined list
        // keeps the features' order and, within a feature, the entries' order.
        for (auto& entry : feature->tabEntries()) entries.push_back(std::move(entry));
    }
    return entries;
}

std::vector<SessionToolbarEntry> SessionWindowFeatures::toolbarEntries() const {
    std::vector<SessionToolbarEntry> entries;
    for (const auto& feature : features_) {
        for (auto& entry : feature->toolbarEntries()) entries.push_back(std::move(entry));
    }
    return entries;
}

bool SessionWindowFeatures::popoverOperation(std::string_view operation, std::string_view argument) const {
    for (const auto& feature : features_) {
        // Stops at the first feature that returns true, so a later feature never sees an operation
        // an earlier one carried out.
        if (feature->popoverOperation(operation, argument)) return true;
    }
    return false;
}

std::optional<SessionMenuEntry> SessionWindowFeatures::menuEntry(const std::string& identifier) const {
    for (const auto& feature : features_) {
        for (auto& entry : feature->menuEntries()) {
            // The first feature whose items include the identifier wins, and later features with
            // the same identifier are never asked; each lookup rebuilds every feature's list up to
            // the match.
            if (entry.identifier == identifier) return std::move(entry);
        }
    }
    return std::nullopt;
}

bool SessionWindowFeatures::chooseMenuEntry(const std::string& identifier) const {
    const auto entry = menuEntry(identifier);
    // An item without onChoose counts as unanswered and returns false, just like an unknown
    // identifier.
    if (!entry || !entry->onChoose) return false;
    entry->onChoose();
    return true;
}

bool SessionWindowFeatures::menuEntryOn(const std::string& identifier) const {
    const auto entry = menuEntry(identifier);
    // An unknown item, or one without isOn, reads as off.
    return entry && entry->isOn && entry->isOn();
}

QMenu* SessionWindowFeatures::popoverSubmenu(std::string_view entry, QWidget* parent) const {
    for (const auto& feature : features_) {
        // The first non-null menu wins; later features are not asked, so they make no menu with
        // `parent`.
        if (QMenu* menu = feature->popoverSubmenu(entry, parent)) return menu;
    }
    return nullptr;
}

std::shared_ptr<PrivilegesElevationForm> SessionWindowFeatures::makePrivilegesElevationForm(
    const PrivilegesElevationSetup& setup) const {
    for (const auto& feature : features_) {
        // Same first-answer rule as the submenus: the first feature to return a form supplies it,
        // and null means no feature offers one.
        if (auto form = feature->makePrivilegesElevationForm(setup)) return form;
    }
    return nullptr;
}

bool SessionWindowFeatures::showRemotePrinting(const RemotePrintJob& job) const {
    for (const auto& feature : features_) {
        if (feature->showRemotePrinting(job)) return true;
    }
    return false;
}

}  // namespace viewer
