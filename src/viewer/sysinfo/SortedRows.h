#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "viewer/sysinfo/SystemInfoRecords.h"

namespace viewer {

// The order of a category table: a sort key (a record field name), a
// direction and a compare mode. Choosing the current key again flips the
// direction; a new key keeps direction and mode. Rows whose values are equal
// keep their delivery order, in both directions.
//
// Threads: owned by one table on the main thread.
class SortedRows {
public:
    // No value (a field the reply lacked), a text, or a number.
    using Value = std::variant<std::monostate, std::string_view, int64_t>;

    explicit SortedRows(std::optional<std::string> sortingKey = std::nullopt) : sortingKey_(std::move(sortingKey)) {}

    const std::optional<std::string>& sortingKey() const { return sortingKey_; }
    bool descending() const { return descending_; }
    bool numericCompare() const { return numericCompare_; }

    // The same key again flips the direction; with no current key every
    // key is new.
    void setSortingKey(const std::string& key);
    // True when the flag changed.
    bool setDescending(bool descending);
    bool setNumericCompare(bool numeric);

    // The display order of `payload`: indices into it. Without a key, the
    // delivery order.
    std::vector<uint32_t> order(const SystemInfoPayload& payload) const;

    // Texts compared character by character (case-sensitive); with
    // `numeric`, runs of digits compare as the numbers they spell, so "9"
    // comes before "10". Negative, zero or positive.
    static int compareTexts(std::string_view a, std::string_view b, bool numeric);
    // A text whose plain byte order is the numeric order of
    // `compareTexts`: each run of digits becomes its length (in the digits'
    // byte range, so it orders against other characters as a digit does)
    // followed by its digits without leading zeros.
    static std::string numericSortKey(std::string_view text);
    static void appendNumericSortKey(std::string& key, std::string_view text);
    // A missing value comes first; numbers by value in both modes.
    static int compareValues(const Value& a, const Value& b, bool numeric);

    // The value a record gives for a key; no value for an unknown key.
    static Value valueFor(const SystemInfoApplication& record, std::string_view key);
    static Value valueFor(const SystemInfoProcess& record, std::string_view key);
    static Value valueFor(const SystemInfoService& record, std::string_view key);
    static Value valueFor(const SystemInfoDriver& record, std::string_view key);
    static Value valueFor(const SystemInfoApplicationEvents& record, std::string_view key);
    // List rows have no keys.
    static Value valueFor(const SystemInfoRow& row, std::string_view key);

private:
    std::optional<std::string> sortingKey_;
    bool descending_ = false;
    bool numericCompare_ = false;
};

}  // namespace viewer
