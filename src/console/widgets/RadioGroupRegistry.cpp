/*
 * Keeps, for each radio group key, the one member that is on, turning the previous member off when
 * another one is switched on; keys come from an explicit group name or from a target and action
 * pair.
 */
#include "console/widgets/RadioGroupRegistry.h"

#include <fmt/format.h>

namespace console {

RadioGroupRegistry& RadioGroupRegistry::shared() {
    static RadioGroupRegistry registry;
    return registry;
}

std::string RadioGroupRegistry::groupKeyFor(const std::string& groupKey, const void* target, std::string_view action) {
    if (!groupKey.empty()) return groupKey;
    // The same target with different actions gives different keys, and so different groups.
    return fmt::format("{}_{}", fmt::ptr(target), action);
}

void RadioGroupRegistry::changeGroupState(const std::shared_ptr<RadioGroupMember>& member, const std::string& key) {
    if (!member || !member->isOn()) return;
    auto& slot = selected_[key];
    // Recording the same member again leaves it on; an expired previous member is simply replaced.
    if (const auto previous = slot.lock(); previous && previous != member) previous->turnOff();
    slot = member;
}

}  // namespace console
