#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "noxautils/Bytes.h"
#include "viewer/admin/RegistryRecords.h"

namespace viewer {

// Which editor a value type gets, with its title and, for numbers, the
// largest value it takes.
struct RegEditEditorKind {
    enum Editor { PlainString, MultiString, Integer, Binary };
    Editor editor = PlainString;
    std::string typeTitle;
    uint64_t maximum = 0;
};

// The editors' decisions, without a window.
class YelmRegEditValuesScenario {
public:
    static constexpr const char* kDomain = "YelmRegEditValuesScenario";
    static constexpr const char* kUnsupported = "This value type modification is unsupported";

    // None for REG_NONE and unknown types: they cannot be edited.
    static std::optional<RegEditEditorKind> editorFor(uint64_t type);
};

// A number being typed: `value` always holds the decimal text of what the
// field shows, in either representation.
class YelmRegEditNumValueScenario {
public:
    enum Representation : uint64_t { Decimal = 0, Hexadecimal = 1 };

    explicit YelmRegEditNumValueScenario(uint64_t maximum) : maximum_(maximum) {}

    uint64_t maximum() const { return maximum_; }
    Representation valueRepresentation() const { return representation_; }
    void setValueRepresentation(Representation representation) { representation_ = representation; }
    const std::string& value() const { return value_; }
    void setValue(std::string value) { value_ = std::move(value); }

    // Whether the field may show `candidate` (the whole text after a
    // change); when it may, `value` follows it. An empty field counts as 0.
    bool acceptCandidate(std::string_view candidate);
    // What the field shows for `value` in the current representation.
    std::string formattedString() const;
    // `value` read as a number no greater than the maximum; none for an
    // empty value or one above it.
    std::optional<uint64_t> number() const;
    bool IsValueOutOfRange() const { return !number().has_value(); }
    // The data text the editor ends with: DWORDs as their signed 32-bit
    // reading, QWORDs unsigned. None when `value` is not a number within
    // the maximum (the editor then asks whether to truncate).
    std::optional<std::string> resultText(uint64_t type) const;

    // Hexadecimal digits (at most 16) to decimal text; none otherwise.
    static std::optional<std::string> decimalString(std::string_view hex);
    // A decimal number (0 when the text does not start with one) in
    // upper-case hexadecimal without leading zeros.
    static std::string hexString(std::string_view decimal);

private:
    uint64_t maximum_;
    Representation representation_ = Decimal;
    std::string value_;
};

// The binary editor's text: hexadecimal byte pairs, separated by white
// space or not, back into the Windows-1252 data text; none when the text
// holds anything else or an odd digit.
std::optional<std::string> regEditBinaryDataFromHex(std::string_view hex);

// The plain-string rule: a single typed line feed is refused.
inline bool regEditPlainStringAccepts(std::string_view replacement) { return replacement != "\n"; }

// Whether a name typed for a key or value can be sent (Windows-1252 holds
// every character).
bool regEditNameEncodable(std::string_view text);

}  // namespace viewer
