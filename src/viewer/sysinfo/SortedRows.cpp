/*
 * Orders a category table's rows for display. order() visits the payload's row variant. With no
 * key, it returns the delivery order. Otherwise sortedOrder pulls one Value per row through
 * valueFor and, in numeric mode, swaps each text for a numeric sort key so that a plain byte
 * compare suffices. It then stable-sorts (value, row) pairs. The setters change only the key,
 * direction and mode, so callers ask for order() again after a change.
 */
#include "viewer/sysinfo/SortedRows.h"

#include <algorithm>
#include <numeric>

namespace viewer {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A missing optional field becomes monostate, which compareValues places before every text and
// number.
SortedRows::Value text(const OptionalText& field) {
    if (!field) return std::monostate{};
    return std::string_view(*field);
}

SortedRows::Value text(const std::string& field) { return std::string_view(field); }

template <typename Rows>
std::vector<uint32_t> sortedOrder(const Rows& rows, const std::string& key, bool descending, bool numeric) {
    std::vector<SortedRows::Value> values;
    values.reserve(rows.size());
    // Every Value holds views into `rows` or into `keys` below, so neither may change before the
    // sort is done.
    for (const auto& row : rows) values.push_back(SortedRows::valueFor(row, key));
    // Digit runs are turned into comparable bytes once per row, not once per
    // comparison, all into one buffer.
    std::string keys;
    if (numeric) {
        // The reservation is an estimate only. Growing past it is harmless because no view into
        // `keys` exists until every key has been appended.
        size_t room = 0;
        for (const auto& value : values) {
            if (const auto* text = std::get_if<std::string_view>(&value)) room += text->size() + text->size() / 2 + 4;
        }
        keys.reserve(room);
        // A span of npos marks a row whose value is not text, and that value is left as it is.
        std::vector<std::pair<size_t, size_t>> spans(values.size(), {std::string::npos, 0});
        for (size_t i = 0; i < values.size(); ++i) {
            if (const auto* text = std::get_if<std::string_view>(&values[i])) {
                const size_t start = keys.size();
                SortedRows::appendNumericSortKey(keys, *text);
                spans[i] = {start, keys.size() - start};
            }
        }
        for (size_t i = 0; i < values.size(); ++i) {
            // The views are taken only here, once `keys` has stopped growing, so reallocation
            // cannot leave them dangling.
            if (spans[i].first != std::string::npos) values[i] = std::string_view(keys).substr(spans[i].first, spans[i].second);
        }
    }
    // The values travel with their row numbers: no look-up per comparison.
    struct Entry {
        SortedRows::Value value;
        uint32_t row;
    };
    std::vector<Entry> entries;
    entries.reserve(values.size());
    for (size_t i = 0; i < values.size(); ++i) entries.push_back({values[i], static_cast<uint32_t>(i)});
    // The mode passed is false because, in numeric mode, the texts are already sort keys whose
    // byte order is the numeric order. Descending tests compared > 0 instead of reversing the
    // result, so ties stay in delivery order. Missing values come first ascending and last
    // descending.
    std::stable_sort(entries.begin(), entries.end(), [descending](const Entry& a, const Entry& b) {
        const int compared = SortedRows::compareValues(a.value, b.value, false);
        return descending ? compared > 0 : compared < 0;
    });
    std::vector<uint32_t> order;
    order.reserve(entries.size());
    for (const auto& entry : entries) order.push_back(entry.row);
    return order;
}

}  // namespace

void SortedRows::setSortingKey(const std::string& key) {
    // Picking the current key again only flips the direction. A different key replaces it and
    // keeps the direction and mode.
    if (sortingKey_ && *sortingKey_ == key) {
        descending_ = !descending_;
        return;
    }
    sortingKey_ = key;
}

bool SortedRows::setDescending(bool descending) {
    if (descending_ == descending) return false;
    descending_ = descending;
    return true;
}

bool SortedRows::setNumericCompare(bool numeric) {
    if (numericCompare_ == numeric) return false;
    numericCompare_ = numeric;
    return true;
}

std::vector<uint32_t> SortedRows::order(const SystemInfoPayload& payload) const {
    return std::visit(
        [this](const auto& rows) {
            // Without a key the order is 0, 1, …, n−1, the rows as delivered.
            if (!sortingKey_) {
                std::vector<uint32_t> delivered(rows.size());
                std::iota(delivered.begin(), delivered.end(), 0u);
                return delivered;
            }
            return sortedOrder(rows, *sortingKey_, descending_, numericCompare_);
        },
        payload);
}

int SortedRows::compareTexts(std::string_view a, std::string_view b, bool numeric) {
    if (!numeric) {
        // Byte order, as unsigned characters.
        const int compared = a.compare(b);
        return compared < 0 ? -1 : (compared > 0 ? 1 : 0);
    }
    size_t i = 0;
    size_t j = 0;
    while (i < a.size() && j < b.size()) {
        // Example: "a007" against "a10". The zeros are skipped, so the run "7" (length 1) meets
        // the run "10" (length 2), and the result is −1. Runs of equal length compare digit by
        // digit. "007" and "7" count as equal here, and the scan goes on past them.
        if (numeric && isDigit(a[i]) && isDigit(b[j])) {
            // Leading zeros say nothing of the value; a longer run of
            // significant digits is the larger number.
            while (i < a.size() && a[i] == '0') ++i;
            while (j < b.size() && b[j] == '0') ++j;
            size_t endA = i;
            size_t endB = j;
            while (endA < a.size() && isDigit(a[endA])) ++endA;
            while (endB < b.size() && isDigit(b[endB])) ++endB;
            if (endA - i != endB - j) return endA - i < endB - j ? -1 : 1;
            if (const int digits = a.substr(i, endA - i).compare(b.substr(j, endB - j)); digits != 0) {
                return digits < 0 ? -1 : 1;
            }
            i = endA;
            j = endB;
            continue;
        }
        const auto ca = static_cast<unsigned char>(a[i]);
        const auto cb = static_cast<unsigned char>(b[j]);
        if (ca != cb) return ca < cb ? -1 : 1;
        ++i;
        ++j;
    }
    // When one text is a prefix of the other, the shorter one comes first.
    if (i < a.size()) return 1;
    if (j < b.size()) return -1;
    return 0;
}

std::string SortedRows::numericSortKey(std::string_view text) {
    std::string key;
    appendNumericSortKey(key, text);
    return key;
}

// Example: "v9" becomes 'v','1','9' and "v10" becomes 'v','2','1','0', so the byte order puts v9
// before v10. A run made only of zeros has length 0 and writes just '0'.
void SortedRows::appendNumericSortKey(std::string& key, std::string_view text) {
    size_t i = 0;
    while (i < text.size()) {
        if (!isDigit(text[i])) {
            key += text[i++];
            continue;
        }
        while (i < text.size() && text[i] == '0') ++i;
        size_t end = i;
        while (end < text.size() && isDigit(text[end])) ++end;
        const size_t length = end - i;
        // The lengths 0 to 8 each fit in one digit byte, so a longer run always outranks a shorter
        // one.
        if (length < 9) {
            key += char('0' + length);
        } else {
            // Longer runs: the top digit byte, then the length in four bytes.
            key += '9';
            // The length is written big-endian, so longer runs among the 9-and-up lengths order by
            // length. A 12-digit run writes '9', 0, 0, 0, 12 and then its 12 digits.
            for (int shift = 24; shift >= 0; shift -= 8) key += char((length >> shift) & 0xFF);
        }
        key.append(text.substr(i, length));
        i = end;
    }
}

int SortedRows::compareValues(const Value& a, const Value& b, bool numeric) {
    // The alternatives order by index: no value, then text, then number.
    if (a.index() != b.index()) return a.index() < b.index() ? -1 : 1;
    if (const auto* ta = std::get_if<std::string_view>(&a)) {
        // Only texts use the numeric flag, while numbers always compare by value.
        return compareTexts(*ta, std::get<std::string_view>(b), numeric);
    }
    if (const auto* na = std::get_if<int64_t>(&a)) {
        const int64_t nb = std::get<int64_t>(b);
        return *na < nb ? -1 : (*na > nb ? 1 : 0);
    }
    return 0;
}

SortedRows::Value SortedRows::valueFor(const SystemInfoApplication& r, std::string_view key) {
    if (key == "d") return text(r.d);
    if (key == "v") return text(r.v);
    if (key == "p") return text(r.p);
    if (key == "i") return text(r.i);
    if (key == "s") return text(r.s);
    return std::monostate{};
}

SortedRows::Value SortedRows::valueFor(const SystemInfoProcess& r, std::string_view key) {
    if (key == "n") return text(r.n);
    if (key == "c") return text(r.c);
    if (key == "m_as_number") return r.m_as_number();
    if (key == "ml") return text(r.ml);
    if (key == "p_as_number") return r.p_as_number();
    if (key == "pr") return text(r.pr);
    if (key == "ua") return text(r.ua);
    if (key == "p") return text(r.p);
    if (key == "m") return text(r.m);
    return std::monostate{};
}

SortedRows::Value SortedRows::valueFor(const SystemInfoService& r, std::string_view key) {
    if (key == "n") return text(r.n);
    if (key == "sn") return text(r.sn);
    if (key == "s") return text(r.s);
    if (key == "m") return text(r.m);
    if (key == "t") return text(r.t);
    return std::monostate{};
}

SortedRows::Value SortedRows::valueFor(const SystemInfoDriver& r, std::string_view key) {
    if (key == "n") return text(r.n);
    if (key == "t") return text(r.t);
    if (key == "i") return text(r.i);
    return std::monostate{};
}

SortedRows::Value SortedRows::valueFor(const SystemInfoApplicationEvents& r, std::string_view key) {
    if (key == "t") return text(r.t);
    if (key == "dt") return text(r.dt);
    if (key == "s") return text(r.s);
    if (key == "c") return text(r.c);
    if (key == "i") return text(r.i);
    if (key == "u") return text(r.u);
    if (key == "cn") return text(r.cn);
    if (key == "m") return text(r.m);
    return std::monostate{};
}

// Every list row gives no value, so all rows tie and the stable sort keeps the delivery order.
SortedRows::Value SortedRows::valueFor(const SystemInfoRow&, std::string_view) { return std::monostate{}; }

}  // namespace viewer
