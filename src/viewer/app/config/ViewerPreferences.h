#pragma once

#include <string>

namespace viewer {

// The viewer's stored preferences, read by key. The viewer's preferences
// model implements it over the user defaults.
class ViewerPreferences {
public:
    virtual ~ViewerPreferences() = default;

    // The stored value text; "" when none.
    virtual std::string getValueForKey(const std::string& key) = 0;
};

}  // namespace viewer
