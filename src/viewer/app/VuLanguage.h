#pragma once

#include <map>
#include <optional>
#include <string>

namespace viewer {

// The interface texts of the current language, by key. The language set-up
// of the viewer's start fills the table; until then every key answers its
// fallback.
//
// Thread safety: every member may be called from any thread.
class VuLanguage {
public:
    // The key's text; when the table lacks it, `alter`, or the key itself
    // without one.
    static std::string get(const std::string& key, const std::optional<std::string>& alter = std::nullopt);
    static void setStrings(std::map<std::string, std::string> strings);
};

}  // namespace viewer
