/*
 * Parses JSON text into a root held under a mutex and reads members of that root with lenient
 * conversions. parseJSON screens bracket depth with a lexical scan before nlohmann's parser runs.
 * Blank text leaves an empty object as root, and a failed parse leaves an empty Item. Each getter
 * finds its member through member and returns the caller's default when the member is absent.
 * Otherwise it coerces strings, booleans and numbers into the wanted type.
 */
#include "noxautils/json/NoxaSimpleJsonParser.h"

#include <cctype>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "noxautils/log/Log.h"
#include "noxautils/strings/TextUtils.h"

namespace noxa {

namespace {

using nlohmann::json;

bool isBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// Leading blanks, then an optional sign: the start of a number's reading.
std::string_view afterSign(std::string_view text, bool* negative = nullptr) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    // Only one sign is taken off: " -42" sets negative and returns "42", while "+-5" returns "-5",
    // which has no leading digit.
    if (negative != nullptr) *negative = !text.empty() && text.front() == '-';
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) text.remove_prefix(1);
    return text;
}

// True when, after blanks, a sign and leading zeros, the text starts with
// Y, y, T, t or a digit 1 to 9.
bool booleanReading(std::string_view text) {
    text = afterSign(text);
    while (!text.empty() && text.front() == '0') text.remove_prefix(1);
    // Examples: "0007" and "-1" read true, while "000" and "0.5" read false, since only the first
    // character after the zeros counts.
    if (text.empty()) return false;
    const char first = text.front();
    return first == 'Y' || first == 'y' || first == 'T' || first == 't' || (first >= '1' && first <= '9');
}

// The leading decimal integer, clamped to 32 bits; 0 without digits.
int32_t integerReading(std::string_view text) {
    bool negative = false;
    text = afterSign(text, &negative);
    int64_t value = 0;
    // kLimit is 2^31. Saturating there avoids overflow on long digit runs and still lets
    // "-2147483648" come out exact, while "2147483648" clamps to 2147483647.
    constexpr int64_t kLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
    for (char c : text) {
        if (c < '0' || c > '9') break;
        value = std::min(value * 10 + (c - '0'), kLimit);
    }
    if (negative) value = -value;
    return static_cast<int32_t>(
        std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// Integers keep their low 32 bits; fractions are cut toward zero and held
// within the 32-bit range.
int32_t numberReading(const json& value) {
    if (value.is_boolean()) return value.get<bool>() ? 1 : 0;
    // Integers wrap to their low 32 bits: 4294967297 gives 1 and 3000000000 gives -1294967296.
    if (value.is_number_unsigned()) return static_cast<int32_t>(static_cast<uint32_t>(value.get<uint64_t>()));
    if (value.is_number_integer()) return static_cast<int32_t>(static_cast<uint32_t>(value.get<int64_t>()));
    // Fractions are cut toward zero, 2.9 to 2 and -2.9 to -2, and large values such as 1e12
    // saturate at the 32-bit limits.
    const double number = std::trunc(value.get<double>());
    return static_cast<int32_t>(std::clamp<double>(number, std::numeric_limits<int32_t>::min(),
                                                   std::numeric_limits<int32_t>::max()));
}

// Whether brackets outside strings nest deeper than `limit`.
bool nestsDeeperThan(std::string_view text, size_t limit) {
    size_t depth = 0;
    bool inString = false;
    bool escaped = false;
    // Brackets inside strings, with escaped quotes handled, don't count, so ["[[["] has depth 1.
    // Closers at depth 0 are ignored, and the text is not otherwise checked.
    for (char c : text) {
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit) return true;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return false;
}

}  // namespace

bool NoxaSimpleJsonParser::parseJSON(std::string_view text) {
    // The previous root is dropped at once; text without content leaves an empty object as root
    // and returns false.
    setJSONRoot(json::object());
    if (!hasContent(text)) return false;
    Item parsed;
    std::string problem;
    if (nestsDeeperThan(text, kMaxDepth)) {
        problem = fmt::format("nesting deeper than {} levels", kMaxDepth);
    } else {
        try {
            parsed = json::parse(text);
        } catch (const json::exception& error) {
            problem = error.what();
        }
    }
    // On failure parsed is still an empty Item, so the root becomes empty rather than the object
    // set above.
    setJSONRoot(parsed);
    if (!parsed) {
        log::info("NoxaSimpleJsonParser::parseJSON - Failed to parse json with error - {}", problem);
        return false;
    }
    return true;
}

NoxaSimpleJsonParser::Item NoxaSimpleJsonParser::JSONRoot() const {
    std::lock_guard lock(mutex_);
    return root_;
}

void NoxaSimpleJsonParser::setJSONRoot(Item root) {
    std::lock_guard lock(mutex_);
    root_ = std::move(root);
}

const nlohmann::json* NoxaSimpleJsonParser::member(const Item& item, std::string_view name,
                                                   std::string_view operation) const {
    // Only an unusable item or name is logged; a member that is simply absent returns null
    // quietly.
    if (!item || !item->is_object() || !hasContent(name)) {
        log::info("NoxaSimpleJsonParser::{} - Invalid value...", operation);
        return nullptr;
    }
    const auto found = item->find(name);
    return found == item->end() ? nullptr : &*found;
}

NoxaSimpleJsonParser::Item NoxaSimpleJsonParser::getObjectItem(const Item& item, std::string_view name) const {
    const json* value = member(item, name, "getObjectItem");
    return value == nullptr ? Item() : Item(*value);
}

bool NoxaSimpleJsonParser::getBooleanValue(const Item& item, std::string_view name, bool defaultValue) const {
    const json* value = member(item, name, "getBooleanValue");
    if (value == nullptr) return defaultValue;
    if (value->is_string()) return booleanReading(value->get_ref<const std::string&>());
    if (value->is_boolean()) return value->get<bool>();
    // Numbers compare as doubles, so 0.0 is false and 0.1 is true; null, arrays and objects fall
    // back to the default.
    if (value->is_number()) return value->get<double>() != 0;
    return defaultValue;
}

int32_t NoxaSimpleJsonParser::getIntValue(const Item& item, std::string_view name, int32_t defaultValue) const {
    const json* value = member(item, name, "getIntValue");
    if (value == nullptr) return defaultValue;
    // A string goes through integerReading, so "3.9" gives 3, and a string without digits gives 0
    // rather than the default.
    if (value->is_string()) return integerReading(value->get_ref<const std::string&>());
    if (value->is_number() || value->is_boolean()) return numberReading(*value);
    return defaultValue;
}

std::string NoxaSimpleJsonParser::getStringValue(const Item& item, std::string_view name,
                                                 std::string_view defaultValue) const {
    const json* value = member(item, name, "getStringValue");
    if (value == nullptr) return std::string(defaultValue);
    switch (value->type()) {
        case json::value_t::string:
            return value->get<std::string>();
        case json::value_t::boolean:
            return value->get<bool>() ? "1" : "0";
        case json::value_t::number_integer:
            return std::to_string(value->get<int64_t>());
        case json::value_t::number_unsigned:
            return std::to_string(value->get<uint64_t>());
        case json::value_t::number_float:
            // fmt's default formatting writes the shortest text that reads back to the same
            // double, such as 0.1.
            return fmt::format("{}", value->get<double>());
        case json::value_t::null:
            return "<null>";
        default:
            // Arrays and objects come back as compact JSON, with invalid UTF-8 replaced.
            return value->dump(-1, ' ', false, json::error_handler_t::replace);
    }
}

}  // namespace noxa
