/*
 * Turns the agent's UTF-8 XML listing replies into lists of drive, folder and file elements.
 * textOf checks the raw body's size and encoding; drives, folders and files then parse that text
 * through itemsOf, which applies the reply and item-count caps. nameOf drops items whose name is
 * empty or too long, and valueOf trims each attribute text to kMaxValueBytes. For folder and file
 * items, readDetails reads the attributes and joins the "hdate"/"ldate" halves through fileTime.
 */
#include "viewer/files/FTPListingReply.h"

#include <charconv>
#include <limits>

#include "noxautils/dates/Dates.h"
#include "noxautils/log/Log.h"
#include "noxautils/strings/Utf8.h"
#include "platform/XmlElement.h"

namespace viewer {

namespace {

// A signed decimal integer at the start of the text, after blanks, clamped
// to 32 bits; 0 when none starts it.
int32_t saturatedInt32(std::string_view text) {
    // Leading blanks are skipped, but parsing stops at the first non-digit. For example, "12ab"
    // gives 12 and "ab" gives 0.
    size_t at = text.find_first_not_of(" \t\r\n");
    if (at == std::string_view::npos) return 0;
    text.remove_prefix(at);
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // The sum is kept in 64 bits so that it can pass the 32-bit limits before it is clamped.
    int64_t value = 0;
    bool any = false;
    for (const char c : text) {
        if (c < '0' || c > '9') break;
        any = true;
        value = value * 10 + (c - '0');
        // The bound is max+1 so that "-2147483648" reaches exactly 2147483648 and negates to the
        // minimum. "99999999999" stops at ten digits and saturates to the maximum.
        if (value > int64_t(std::numeric_limits<int32_t>::max()) + 1) break;  // already past either limit
    }
    if (!any) return 0;
    if (negative) value = -value;
    if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

// A missing attribute reads as an empty text, not as a failure.
std::string valueOf(const platform::XmlElement& item, std::string_view name) {
    auto value = item.attribute(name).value_or(std::string());
    // The cut can split a multi-byte character. The loop below then drops trailing bytes until the
    // text decodes, and stops when the text is empty.
    if (value.size() > FTPListingReply::kMaxValueBytes) {
        noxa::log::warning("FTPListingReply - attribute \"{}\" of {} bytes cut to {}", name, value.size(),
                           FTPListingReply::kMaxValueBytes);
        value.resize(FTPListingReply::kMaxValueBytes);
        // Cut at a character boundary so that the text stays UTF-8.
        while (!value.empty() && !noxa::utf8::decode(value)) value.pop_back();
    }
    return value;
}

// The items of the root with the given name, up to the cap; nothing for a
// text that is not a document.
std::vector<platform::XmlElement> itemsOf(std::string_view text, std::string_view itemName) {
    // The size is checked before parsing, so an oversized reply is never handed to the XML parser.
    if (text.size() > FTPListingReply::kMaxReplyBytes) {
        noxa::log::error("FTPListingReply - reply of {} bytes is over the cap", text.size());
        return {};
    }
    const auto root = platform::XmlElement::parse(text);
    if (!root) {
        noxa::log::error("FTPListingReply - Can't create XML instance with given string ({} bytes)", text.size());
        return {};
    }
    // Only items with the given element name are taken. When the cap applies, the first kMaxItems
    // are kept in document order.
    auto items = root->elementsForName(itemName);
    if (items.size() > FTPListingReply::kMaxItems) {
        noxa::log::warning("FTPListingReply - {} \"{}\" items, the first {} kept", items.size(), itemName,
                           FTPListingReply::kMaxItems);
        items.erase(items.begin() + FTPListingReply::kMaxItems, items.end());
    }
    return items;
}

// The item's name, or nothing (logged) when it is empty or over the cap.
std::optional<std::string> nameOf(const platform::XmlElement& item) {
    // The name is neither trimmed nor shortened. An over-long name drops the whole item rather
    // than being cut like other values.
    auto name = item.attribute("name").value_or(std::string());
    if (name.empty() || name.size() > FTPListingReply::kMaxNameBytes) {
        noxa::log::warning("FTPListingReply - item skipped: name of {} bytes", name.size());
        return std::nullopt;
    }
    return name;
}

// The date halves go through fileTime, so a missing or garbled half counts as 0 instead of failing
// the item.
void readDetails(const platform::XmlElement& item, FTPElement& element) {
    element.setAttributes(valueOf(item, "attr"));
    const auto ticks = FTPListingReply::fileTime(valueOf(item, "hdate"), valueOf(item, "ldate"));
    element.setModified(noxa::dateWithFILETIME(ticks));
}

}  // namespace

// The body is copied before it is checked, so the text returned is independent of the buffer.
std::optional<std::string> FTPListingReply::textOf(noxa::ByteView body) {
    if (body.size() > kMaxReplyBytes) return std::nullopt;
    std::string text(reinterpret_cast<const char*>(body.data()), body.size());
    if (!noxa::utf8::decode(text)) return std::nullopt;
    return text;
}

// Each signed half is reinterpreted as unsigned 32 bits. For example, ldate "-1282762496" becomes
// 3012204800 in the low half.
uint64_t FTPListingReply::fileTime(std::string_view hdate, std::string_view ldate) {
    const auto high = static_cast<uint32_t>(saturatedInt32(hdate));
    const auto low = static_cast<uint32_t>(saturatedInt32(ldate));
    return uint64_t(high) << 32 | low;
}

FTPElementList FTPListingReply::drives(std::string_view text) {
    FTPElementList list;
    // A nameless drive is skipped. The drive type is the trimmed "type" attribute text.
    for (const auto& item : itemsOf(text, "drive")) {
        const auto name = nameOf(item);
        if (name) list.push_back(FTPElement::CreateDriveElement(*name, valueOf(item, "type")));
    }
    return list;
}

FTPElementList FTPListingReply::folders(std::string_view text, std::string_view parentPath, char separator) {
    FTPElementList list;
    std::string prefix(parentPath);
    // A separator is added only when it is missing. With '\\', "C:\" plus "Windows" gives
    // "C:\Windows", and "C:\Windows" plus "System" gives "C:\Windows\System".
    if (prefix.empty() || prefix.back() != separator) prefix += separator;
    for (const auto& item : itemsOf(text, "folder")) {
        const auto name = nameOf(item);
        if (!name) continue;
        auto element = FTPElement::CreateFolderElement(*name, prefix + *name);
        readDetails(item, *element);
        list.push_back(std::move(element));
    }
    // Only folders and files are sorted; drives keep the agent's order.
    if (!list.empty()) sortFTPElements(list);
    return list;
}

FTPElementList FTPListingReply::files(std::string_view text, std::string_view parentPath, char separator) {
    FTPElementList list;
    // Always a separator, also after a drive root: the agent takes
    // "C:\\boot.ini" as it took it from the viewers before.
    const std::string prefix = std::string(parentPath) + separator;
    for (const auto& item : itemsOf(text, "file")) {
        const auto name = nameOf(item);
        if (!name) continue;
        auto element = FTPElement::CreateFileElement(*name, prefix + *name);
        readDetails(item, *element);
        // The size stays the attribute text, trimmed like every other value.
        element->setSize(valueOf(item, "size"));
        list.push_back(std::move(element));
    }
    if (!list.empty()) sortFTPElements(list);
    return list;
}

}  // namespace viewer
