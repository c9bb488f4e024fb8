#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace noxa {

// A forgiving reader of JSON answers: parse once, then ask for members by
// name with a default that comes back whenever the member is missing or of
// an unusable kind. Nothing is thrown; wrong input gives defaults and an
// info line.
//
// An item is a JSON value or nothing (`std::nullopt`, the absent value).
// Items are copies: a later parse does not change an item already taken.
//
// Thread safety: the root is guarded by a mutex; a parse and the reads that
// follow it are not one unit.
class NoxaSimpleJsonParser {
public:
    using Item = std::optional<nlohmann::json>;

    // Deeper nesting than this is refused: reading and copying such values
    // would recurse without bound.
    static constexpr size_t kMaxDepth = 256;

    // Replaces the root: an empty object for a text without content (and the
    // answer false), the parsed value, or nothing when the text is not JSON.
    bool parseJSON(std::string_view text);

    Item JSONRoot() const;
    void setJSONRoot(Item root);

    // The member of an object item, whatever its kind; nothing when absent.
    Item getObjectItem(const Item& item, std::string_view name) const;
    // A text member by its boolean reading, a number (or true/false) by
    // being non-zero.
    bool getBooleanValue(const Item& item, std::string_view name, bool defaultValue) const;
    // A text member by its leading integer ("42abc" is 42), a number
    // truncated toward zero to 32 bits.
    int32_t getIntValue(const Item& item, std::string_view name, int32_t defaultValue) const;
    // A text member as it is; any other present member as its description
    // (5 -> "5", true -> "1", 2.5 -> "2.5", null -> "<null>", arrays and
    // objects as compact JSON).
    std::string getStringValue(const Item& item, std::string_view name, std::string_view defaultValue) const;

private:
    // The member, or nothing after logging the invalid call.
    const nlohmann::json* member(const Item& item, std::string_view name, std::string_view operation) const;

    mutable std::mutex mutex_;
    Item root_ = nlohmann::json::object();
};

}  // namespace noxa
