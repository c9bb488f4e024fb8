/*
 * Formats registry data for the registry editor's views and walks its key tree. The key source
 * resolves a node by descending from its root item through children whose lookup names match a
 * root key and then each key path step. The same walk finds a node's parent and lets a child be
 * swapped in place. The values source turns a value's type and data text into display strings. The
 * log source appends timestamped messages and mirrors them to the log by type.
 */
#include "viewer/admin/YelmRegEditSources.h"

#include <charconv>
#include <ctime>
#include <utility>

#include <fmt/format.h>

#include "noxautils/log/Log.h"
#include "noxautils/strings/TextEncoding.h"

namespace viewer {

namespace {

// The number at the start of a text, as the registry shows numbers: an
// optional sign and digits; 0 when none.
int64_t leadingInteger(std::string_view text) {
    int64_t value = 0;
    // from_chars accepts a minus sign but not a plus, so a leading plus is removed first. Leading
    // white space makes the read fail and give 0, and trailing characters are ignored, so "12ab"
    // gives 12.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error == std::errc::result_out_of_range) {
        // Beyond 64 signed bits: read as unsigned so 18446744073709551615
        // keeps its low bits.
        uint64_t wide = 0;
        // A negative number beyond range, or one beyond 64 bits, fails here too and gives 0. For
        // example, "18446744073709551615" gives -1, whose low 32 bits are 0xFFFFFFFF.
        std::from_chars(text.data(), text.data() + text.size(), wide);
        return static_cast<int64_t>(wide);
    }
    return error == std::errc() ? value : 0;
}

uint64_t leadingUnsigned(std::string_view text) {
    uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // No sign is accepted: "+5" and "-1" both give 0.
    return error == std::errc() ? value : 0;
}

}  // namespace

RegEditNode YelmRegEditDataSource::entityForRootKey(const std::string& rootKey,
                                                    const std::vector<std::string>& keyPath) const {
    if (rootKey.empty()) return rootItem_;
    RegEditNode current = rootItem_;
    // Descends into the first non-null child whose lookup name matches. With no match, current
    // stays where it was and false is returned.
    auto step = [&current](const std::string& name) {
        for (const auto& child : current->childs) {
            if (child && child->lookupName() == name) {
                current = child;
                return true;
            }
        }
        return false;
    };
    // For example, root key "HKLM" with path {"SOFTWARE", "X"} walks root, HKLM, SOFTWARE, X; any
    // missing step gives null.
    if (!current || !step(rootKey)) return nullptr;
    for (const auto& name : keyPath) {
        if (!step(name)) return nullptr;
    }
    return current;
}

RegEditNode YelmRegEditDataSource::parentEntity(const YelmRegEditEntity& node) const {
    if (node.key.keyPath.empty()) return rootItem_;
    std::vector<std::string> path = node.key.keyPath;
    // The path may end with the node's own name, and that step is dropped so the path names its
    // parent. For example, {"SOFTWARE", "X"} for key X resolves HKLM\SOFTWARE.
    if (path.back() == node.key.keyName) path.pop_back();
    return entityForRootKey(node.key.rootKey, path);
}

RegEditNode YelmRegEditDataSource::replace(const YelmRegEditEntity& old, RegEditNode replacement) {
    // The root's own children have empty paths: their parent is the root.
    RegEditNode parent = parentEntity(old);
    if (!parent) return nullptr;
    // The list is copied and stored back only when a match is found, so a failed replace leaves
    // the parent untouched; only the first equal child is replaced.
    auto children = parent->childs;
    for (auto& child : children) {
        if (child && child->isEqual(&old)) {
            child = std::move(replacement);
            parent->childs = std::move(children);
            return parent;
        }
    }
    return nullptr;
}

std::string YelmRegEditDataSource::userFriendlyKeyName(const std::string& name) {
    // Only these exact upper-case abbreviations are expanded; any other name is shown as it
    // stands.
    if (name == "HKLM") return "HKEY_LOCAL_MACHINE";
    if (name == "HKU") return "HKEY_USERS";
    if (name == "HKCU") return "HKEY_CURRENT_USER";
    if (name == "HKCR") return "HKEY_CLASSES_ROOT";
    if (name == "HKCC") return "HKEY_CURRENT_CONFIG";
    return name;
}

std::string YelmRegEditDataSource::cellText(const YelmRegEditEntity& node) {
    // For example, "HKU" with user "bob" gives "HKEY_USERS [bob]"; the 3 reserved characters are "
    // [" and "]".
    std::string text = userFriendlyKeyName(node.lookupName());
    if (!node.key.userName.empty()) {
        text.reserve(text.size() + node.key.userName.size() + 3);
        text.append(" [").append(node.key.userName).append("]");
    }
    return text;
}

std::string YelmRegEditValuesDataSource::userFriendlyTypeName(uint64_t type) {
    switch (type) {
        case REG_SZ: return "REG_SZ";
        case REG_MULTI_SZ: return "REG_MULTI_SZ";
        case REG_EXPAND_SZ: return "REG_EXPAND_SZ";
        case REG_DWORD: return "REG_DWORD";
        case REG_BINARY: return "REG_BINARY";
        case REG_QWORD: return "REG_QWORD";
        case REG_NONE: return "REG_NONE";
        default: return "unknown";
    }
}

std::string YelmRegEditValuesDataSource::hexString(const std::string& decimal, uint64_t type) {
    // A QWORD is shown unpadded from the unsigned reading, so "255" gives 0xFF. Any other type is
    // cut to its low 32 bits and padded to eight digits, so "-1" gives 0xFFFFFFFF.
    if (type == REG_QWORD) return fmt::format("0x{:X}", leadingUnsigned(decimal));
    return fmt::format("0x{:08X}", static_cast<uint32_t>(leadingInteger(decimal)));
}

std::string YelmRegEditValuesDataSource::binToHexString(const std::string& data) {
    // The data text is turned back into bytes through Windows-1252, and each byte is written as
    // two upper-case digits and a space, e.g. "01 AB ". If encoding fails, the result is empty.
    const auto bytes = noxa::encodeText(data, noxa::TextEncoding::WindowsCP1252).value_or(noxa::Bytes{});
    std::string text;
    text.reserve(bytes.size() * 3);
    for (const uint8_t byte : bytes) text += fmt::format("{:02X} ", byte);
    return text;
}

std::string YelmRegEditValuesDataSource::dataText(const YelmRegEditValueEntity& value,
                                                  const RegEditTranslate& translate) {
    std::string text = value.data;
    if (!text.empty()) {
        if (value.type == REG_MULTI_SZ) {
            for (char& c : text) {
                if (c == '\n') c = ' ';
            }
        } else if (value.type == REG_BINARY) {
            text = binToHexString(text);
        } else if (value.type == REG_DWORD || value.type == REG_QWORD) {
            // For example, a DWORD "255" shows as "0x000000FF (255)".
            text = fmt::format("{} ({})", hexString(text, value.type), text);
        }
    }
    // Also reached when formatting yields empty text, such as binary data that could not be
    // encoded.
    if (text.empty()) text = fmt::format("({})", translate("value not set"));
    return text;
}

const YelmRegEditLogItem& YelmRegEditLogDataSource::appendMessage(const std::string& message, uint64_t type,
                                                                  std::chrono::system_clock::time_point now) {
    items_.push_back({timeText(now), message, type});
    // Other types are stored but not logged.
    if (type == YelmRegEditLogItem::Plain || type == YelmRegEditLogItem::Success) {
        noxa::log::info("YelmRegEditLogDataSource::appendMessage - {}", message);
    } else if (type == YelmRegEditLogItem::Error) {
        noxa::log::error("YelmRegEditLogDataSource::appendMessage - {}", message);
    }
    return items_.back();
}

std::string YelmRegEditLogDataSource::timeText(std::chrono::system_clock::time_point when) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
    // localtime_r converts to the local time zone; for example, 9:05:07 becomes "09:05:07".
    localtime_r(&seconds, &local);
    return fmt::format("{:02}:{:02}:{:02}", local.tm_hour, local.tm_min, local.tm_sec);
}

}  // namespace viewer
