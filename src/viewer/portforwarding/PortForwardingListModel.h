#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "viewer/portforwarding/NoxaTunelSettingItem.h"

namespace viewer {

class NoxaTunelSettingsManager;

// Text of a language key in the current language.
using LanguageLookup = std::function<std::string(const std::string& key)>;

// What the port-forwarding list shows and does, without the window: the
// rules on show, their cell texts, which buttons a selection enables, and
// the changes that go through the rule manager.
class PortForwardingListModel {
public:
    // The table's columns, by identifier, in order.
    static constexpr std::array<std::string_view, 6> kColumns = {"localPort", "remoteAddress", "remotePort",
                                                                 "remember",  "enable",        "description"};

    explicit PortForwardingListModel(NoxaTunelSettingsManager& manager);

    // Takes the manager's current rules.
    void reload();
    const NoxaTunelSettingItems& rules() const { return rules_; }
    // The rule of a row, or none for no row or a row outside the list.
    std::shared_ptr<NoxaTunelSettingItem> ruleAt(std::optional<size_t> row) const;

    std::string cellText(size_t row, std::string_view column, const LanguageLookup& language) const;

    struct Buttons {
        bool edit = false;
        bool remove = false;
        bool runApplication = false;
        bool operator==(const Buttons&) const = default;
    };
    Buttons buttonState(std::optional<size_t> selectedRow) const;

    // Puts an edited rule in the place of `original` (appended when there is
    // no original or it has left the list), saves and reloads.
    void commit(const std::shared_ptr<NoxaTunelSettingItem>& original, std::shared_ptr<NoxaTunelSettingItem> edited);
    // Removes the rule of a row and saves; nothing for no row.
    void remove(std::optional<size_t> row);

private:
    void save();

    NoxaTunelSettingsManager& manager_;
    NoxaTunelSettingItems rules_;
};

}  // namespace viewer
