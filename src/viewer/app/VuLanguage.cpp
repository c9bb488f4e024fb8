/*
 * Holds the process-wide table of interface texts behind one mutex: `setStrings` swaps in a whole
 * new table and `get` looks one key up in it.
 */
#include "viewer/app/VuLanguage.h"

#include <mutex>

namespace viewer {

namespace {

std::mutex gMutex;
std::map<std::string, std::string> gStrings;

}  // namespace

std::string VuLanguage::get(const std::string& key, const std::optional<std::string>& alter) {
    {
        std::lock_guard lock(gMutex);
        if (const auto found = gStrings.find(key); found != gStrings.end()) return found->second;
    }
    // The lock is already released here, so building the fallback holds no one up. With no
    // `alter`, the key itself is returned, e.g. get("x") with an empty table gives "x".
    return alter.value_or(key);
}

void VuLanguage::setStrings(std::map<std::string, std::string> strings) {
    std::lock_guard lock(gMutex);
    gStrings = std::move(strings);
}

}  // namespace viewer
