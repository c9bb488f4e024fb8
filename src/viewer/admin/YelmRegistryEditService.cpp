/*
 * Talks to the remote agent's registry service over the session connection. Each request is
 * Windows-1252 XML behind a little-endian header, and each answer comes back through
 * handleRegEditPacket. openRegistry and closeRegistry share one completion slot, which the open
 * packet finishes; all key and value requests share dataTaskCompletionSource_, so only the latest
 * request waits at a time. An answer is matched to that request by type and key, its retcode is
 * checked, its records become a node with children and decoded values, and changes record a
 * session event before the task completes. Both slots are read and written only under mutex_.
 */
#include "viewer/admin/YelmRegistryEditService.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <utility>

#include <fmt/format.h>

#include "noxautils/ByteOrder.h"
#include "noxautils/log/Log.h"
#include "noxautils/strings/Base64.h"
#include "noxautils/strings/TextEncoding.h"
#include "noxautils/xml/TextScan.h"
#include "noxautils/xml/XMLDictionary.h"
#include "viewer/feature/SessionEventCodes.h"

namespace viewer {

namespace {

using noxa::TextEncoding;

// The text of the element, or nullptr when it is missing or not a text.
const std::string* elementTextIn(const noxa::ValueDictionary& reply, std::string_view name) {
    const auto found = reply.find(name);
    return found == reply.end() ? nullptr : found->second.get<std::string>();
}

// Gives an empty view when the element is missing or is not text, so callers need no null check.
// The view points into reply and lives only as long as it does.
std::string_view elementTextView(const noxa::ValueDictionary& reply, std::string_view name) {
    const std::string* text = elementTextIn(reply, name);
    return text ? std::string_view(*text) : std::string_view();
}

std::string elementText(const noxa::ValueDictionary& reply, std::string_view name) {
    return std::string(elementTextView(reply, name));
}

// The `k` or `v` records under `keys` or `values`: one record or a list.
// The records are taken out of the reply.
std::vector<noxa::Value> recordsUnder(noxa::ValueDictionary& reply, std::string_view list, std::string_view item) {
    // Moves the records out, so reply holds no records there afterwards. A missing list, a list
    // that is not a dictionary, or a missing item gives no records.
    const auto found = reply.find(list);
    if (found == reply.end()) return {};
    auto* children = found->second.get<noxa::ValueDictionary>();
    if (children == nullptr) return {};
    const auto records = children->find(item);
    if (records == children->end()) return {};
    // Several records arrive as an array and are moved whole; a single record arrives bare and is
    // wrapped, so callers always get a vector.
    if (auto* many = records->second.get<noxa::ValueArray>()) return std::move(*many);
    std::vector<noxa::Value> one;
    one.push_back(std::move(records->second));
    return one;
}

// Splits on every backslash and keeps empty parts. "SOFTWARE\Vendor" gives two parts, "A\\B" gives
// "A", "" and "B", and an empty path gives no parts.
std::vector<std::string> splitPath(const std::string& path) {
    std::vector<std::string> parts;
    if (path.empty()) return parts;
    size_t start = 0;
    while (true) {
        const size_t end = path.find('\\', start);
        parts.push_back(path.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return parts;
}

// Joins the parts with one backslash each, undoing splitPath; an empty list gives an empty text.
std::string joinPath(const std::vector<std::string>& parts) {
    std::string joined;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) joined += '\\';
        joined += parts[i];
    }
    return joined;
}

std::string keyElements(const YelmRegistryKey& key) {
    // Most requests begin with these two elements: the root key, and the key's joinedPath.
    return "<rootkey>" + key.rootKey + "</rootkey><keyname>" + key.joinedPath() + "</keyname>";
}

bool isAscii(noxa::ByteView bytes) {
    // Eight bytes at a time: none may have its top bit set.
    uint64_t high = 0;
    size_t at = 0;
    // memcpy reads each eight-byte word without depending on alignment. ORing all the words keeps
    // every set bit, so one mask test at the end covers the whole buffer.
    for (; at + 8 <= bytes.size(); at += 8) {
        uint64_t word;
        std::memcpy(&word, bytes.data() + at, sizeof word);
        high |= word;
    }
    // Leftover bytes land in the low byte of high, which the mask's lowest 0x80 still tests.
    for (; at < bytes.size(); ++at) high |= bytes[at];
    return (high & 0x8080808080808080ULL) == 0;
}

// The Windows-1252 text of bytes: every byte is one character.
std::string latinText(noxa::ByteView bytes) {
    // Gives an empty text when decoding fails.
    return noxa::decodeText(bytes, TextEncoding::WindowsCP1252).value_or(std::string());
}

// Lines from a text in which one NUL ends a string and a second in a row
// ends the list: the reading of multi-string data that is not whole UTF-16
// code units. A NUL is one byte in UTF-8 and never part of another
// character, so the text is walked byte by byte.
std::string linesFromNulSeparated(std::string_view text) {
    std::string lines;
    // zeros counts the NULs in a row since the last other byte. A line feed is written only when
    // the count reaches two, so a third NUL in a row writes nothing more.
    int zeros = 0;
    for (const char c : text) {
        if (c != '\0') {
            lines += c;
            zeros = 0;
        } else if (++zeros == 2) {
            lines += '\n';
        }
    }
    return lines;
}

}  // namespace

YelmRegistryDataResponse YelmRegistryDataResponse::registryDataResponseWithRemoteDictionary(
    noxa::ValueDictionary reply) {
    // Missing elements become empty strings. The reply is taken by value so that recordsUnder can
    // move the key and value records out of it.
    return {elementText(reply, "retcode"),     elementText(reply, "rootkey"),
            elementText(reply, "keyname"),     elementText(reply, "valuename"),
            elementText(reply, "newkeyname"),  recordsUnder(reply, "keys", "k"),
            recordsUnder(reply, "values", "v")};
}

YelmRegistryEditService::YelmRegistryEditService(std::weak_ptr<PacketSender> connection, RegEditTranslate translate)
    : connection_(std::move(connection)), translate_(std::move(translate)) {}

YelmRegistryEditService::OpenTask YelmRegistryEditService::openRegistry() {
    platform::AsyncSource<platform::Done> source;
    {
        std::lock_guard lock(mutex_);
        // The source is stored before the packet goes out, so an open reply that arrives at once
        // finds it. Open and close share this slot, so a later call replaces the earlier call's
        // source, and only a kOpenPacket packet completes it.
        connectionTaskCompletionSource_ = source;
    }
    if (const auto connection = connection_.lock()) connection->sendPacketWithType(kOpenPacket, "<start/>");
    return source.task();
}

YelmRegistryEditService::OpenTask YelmRegistryEditService::closeRegistry() {
    platform::AsyncSource<platform::Done> source;
    {
        std::lock_guard lock(mutex_);
        connectionTaskCompletionSource_ = source;
    }
    if (const auto connection = connection_.lock()) connection->sendPacketWithType(kClosePacket, "<close/>");
    return source.task();
}

std::optional<YelmRegistryEditService::NodeTask> YelmRegistryEditService::keyValidation(
    const YelmRegistryKey& key) const {
    // Answers none when the key may be sent. For an empty root key it logs and answers a task that
    // has already failed, so callers return it at once and no packet leaves.
    if (!key.rootKey.empty()) return std::nullopt;
    noxa::log::error("YelmRegistryEditService::keyValidation - {}", kInvalidRootKey);
    return NodeTask::fromError({kDomain, 0, kInvalidRootKey});
}

YelmRegistryEditService::NodeTask YelmRegistryEditService::loadKeys(const YelmRegistryKey& key) {
    // Each request checks its key first; a refused key returns the failed task without touching
    // the pending slot.
    if (auto refused = keyValidation(key)) return *refused;
    return sendRegEditRequestPacket(kLoadKeys, key, keyElements(key));
}

YelmRegistryEditService::NodeTask YelmRegistryEditService::loadKeysValues(const YelmRegistryKey& key) {
    if (auto refused = keyValidation(key)) return *refused;
    return sendRegEditRequestPacket(kLoadKeysValues, key, keyElements(key));
}

YelmRegistryEditService::NodeTask YelmRegistryEditService::addNewKeyUnder(const YelmRegistryKey& parent) {
    if (auto refused = keyValidation(parent)) return *refused;
    // The empty keyname is what is sent for the new key's name. The answer may name the created
    // key one level below parent, which answersRequest allows.
    return sendRegEditRequestPacket(kNewKey, parent, "<rootkey>" + parent.rootKey + "</rootkey><parentkeyname>" +
                                                 parent.joinedPath() + "</parentkeyname><keyname></keyname>");
}

YelmRegistryEditService::NodeTask YelmRegistryEditService::rename(const YelmRegistryKey& key,
                                                                  const std::string& newName) {
    if (auto refused = keyValidation(key)) return *refused;
    // newkeyname is the whole new path with only the last part swapped. Path SOFTWARE, Old with
    // newName New sends SOFTWARE\New; a key with no path sends the new name alone.
    std::vector<std::string> path = key.keyPath;
    if (path.empty()) {
        path.push_back(newName);
    } else {
        path.back() = newName;
    }
    return sendRegEditRequestPacket(kRenameKey, key, keyElements(key) + "<newkeyname>" + joinPath(path) + "</newkeyname>");
}

YelmRegistryEditService::NodeTask YelmRegistryEditService::remove(const YelmRegistryKey& key) {
    if (auto refused = keyValidation(key)) return *refused;
    return sendRegEditRequestPacket(kDeleteKey, key, keyElements(key));
}

YelmRegistryEditService::NodeTask YelmRegistryEditService::addNewValue(uint32_t requestType,
                                                                       const YelmRegistryKey& key) {
    if (auto refused = keyValidation(key)) return *refused;
    // requestType picks the new value's type; the name and the data are sent empty.
    return sendRegEditRequestPacket(requestType, key, keyElements(key) + "<valuename></valuename><valuedata></valuedata>");
}

YelmRegistryEditService::NodeTask YelmRegistryEditService::modifyValue(const std::string& data,
                                                                       const std::string& valueName,
                                                                       uint32_t requestType,
                                                                       const YelmRegistryKey& key) {
    if (auto refused = keyValidation(key)) return *refused;
    // changeData turns multi-string and binary data into Base64 of their bytes; other data goes as
    // given.
    return sendRegEditRequestPacket(requestType, key, keyElements(key) + "<valuename>" + valueName +
                                                     "</valuename><valuedata>" + changeData(requestType, data) +
                                                     "</valuedata>");
}

YelmRegistryEditService::NodeTask YelmRegistryEditService::renameValue(const std::string& oldName,
                                                                       const std::string& newName,
                                                                       const YelmRegistryKey& key) {
    if (auto refused = keyValidation(key)) return *refused;
    return sendRegEditRequestPacket(kRenameValue, key, keyElements(key) + "<valuename>" + oldName +
                                                      "</valuename><newvaluename>" + newName + "</newvaluename>");
}

YelmRegistryEditService::NodeTask YelmRegistryEditService::removeValue(const std::string& valueName,
                                                                       const YelmRegistryKey& key) {
    if (auto refused = keyValidation(key)) return *refused;
    return sendRegEditRequestPacket(kDeleteValue, key, keyElements(key) + "<valuename>" + valueName + "</valuename>");
}

YelmRegistryEditService::NodeTask YelmRegistryEditService::sendRegEditRequestPacket(uint32_t requestType,
                                                                                    const YelmRegistryKey& key,
                                                                                    const std::string& text) {
    // Encoding comes first, so a text that Windows-1252 cannot carry fails the task before the
    // pending slot is touched.
    auto packet = encodeRequest(requestType, text);
    if (!packet) {
        const std::string reason = "RegEdit error: the request holds text that Windows-1252 cannot carry";
        noxa::log::error("YelmRegistryEditService::sendRegEditRequestPacket - {}", reason);
        return NodeTask::fromError({kDomain, 0, reason});
    }
    platform::AsyncSource<RegEditNode> source;
    {
        // In place before the packet leaves: its answer cannot overtake it.
        std::lock_guard lock(mutex_);
        // One slot holds the one pending request. A new request overwrites a request still
        // waiting, and any later answer is matched against the new request only.
        dataTaskCompletionSource_ = PendingRequest{requestType, key, source};
    }
    if (const auto connection = connection_.lock()) connection->sendPacketWithType(kRequestPacket, std::move(*packet));
    return source.task();
}

std::optional<noxa::Bytes> YelmRegistryEditService::encodeRequest(uint32_t requestType, std::string_view text) {
    auto bytes = noxa::encodeText(text, TextEncoding::WindowsCP1252);
    if (!bytes) return std::nullopt;
    // The type sits at offset 0, the text's byte count at 4 and a zero at 8, each a little-endian
    // 32-bit word, and the text follows the header. Type 3 with a 10-byte text gives 03 00 00 00,
    // 0A 00 00 00, 00 00 00 00 and then the text.
    noxa::Bytes packet(kHeaderSize);
    noxa::storeLE32(packet.data(), requestType);
    noxa::storeLE32(packet.data() + 4, static_cast<uint32_t>(bytes->size()));
    noxa::storeLE32(packet.data() + 8, 0);
    packet.insert(packet.end(), bytes->begin(), bytes->end());
    return packet;
}

std::optional<YelmRegistryDataResponse> YelmRegistryEditService::decodeReply(noxa::ByteView packet) {
    if (packet.size() < kHeaderSize) return std::nullopt;
    const uint32_t textLength = noxa::loadLE32(packet.data() + 4);
    // The header's count must equal the bytes after the header exactly and stay within
    // kMaxReplyText; a short, padded or truncated packet gives none.
    if (textLength > kMaxReplyText || packet.size() - kHeaderSize != textLength) return std::nullopt;
    const noxa::ByteView body = packet.subspan(kHeaderSize);
    // ASCII bytes read the same in Windows-1252 and UTF-8: such a text (the
    // usual answer) is read where it lies instead of converted first.
    std::string converted;
    std::string_view text(reinterpret_cast<const char*>(body.data()), body.size());
    if (!isAscii(body)) {
        auto decoded = noxa::decodeText(body, TextEncoding::WindowsCP1252);
        // A body that Windows-1252 cannot decode makes the whole reply unreadable.
        if (!decoded) return std::nullopt;
        converted = std::move(*decoded);
        text = converted;
    }
    auto reply = noxa::dictionaryFromXMLString(text);
    // A text that is no document reads as an empty answer: its missing
    // `retcode` makes it a failure.
    return YelmRegistryDataResponse::registryDataResponseWithRemoteDictionary(reply ? std::move(*reply)
                                                                                    : noxa::ValueDictionary{});
}

uint32_t YelmRegistryEditService::retcodeValue(std::string_view text) {
    // Reads an optional sign and decimal digits as the agent's 32-bit code: "-1" gives 4294967295,
    // "+5" gives 5 and "12abc" gives 12. An empty text, a text with no digits, or a magnitude
    // beyond 64 bits gives 0. Beyond 32 bits, only the low bits are kept.
    if (text.empty()) return 0;
    const bool negative = text.front() == '-';
    if (text.front() == '-' || text.front() == '+') text.remove_prefix(1);
    uint64_t magnitude = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
    if (error != std::errc() || end == text.data()) return 0;
    // 0 - magnitude wraps in unsigned 64-bit arithmetic, so the cast keeps the two's-complement
    // low word; for example, -5 gives 4294967291.
    return static_cast<uint32_t>(negative ? (0 - magnitude) : magnitude);
}

// Builds the answered key. Its children come from the key records, its values from the value
// records, and its own path from newkeyname when the reply has one, else from keyname.
RegEditNode YelmRegistryEditService::buildResultNode(const YelmRegistryDataResponse& reply) {
    std::vector<RegEditNode> children;
    children.reserve(reply.keys.size());
    // The parent's non-empty components, which every subkey's path starts with.
    std::vector<std::string> base = splitPath(reply.keyname);
    // Empty parts are dropped, so a keyname with doubled or trailing backslashes still gives clean
    // components.
    std::erase_if(base, [](const std::string& part) { return part.empty(); });
    // Without a root key in the reply, the keyname stands for the root key, as answersRequest also
    // reads it.
    const std::string& rootKey = reply.rootkey.empty() ? reply.keyname : reply.rootkey;
    for (const auto& record : reply.keys) {
        std::string_view name;
        const std::string* userName = nullptr;
        // A record is either a dictionary with the name in n and an optional user name in u, or
        // bare text holding the name; anything else gives an empty name.
        if (const auto* fields = record.get<noxa::ValueDictionary>()) {
            name = elementTextView(*fields, "n");
            userName = elementTextIn(*fields, "u");
        } else if (const auto* text = record.get<std::string>()) {
            name = *text;
        }
        // Only the last part is kept. A record SOFTWARE\Vendor\App under keyname SOFTWARE\Vendor
        // becomes App, with the path SOFTWARE, Vendor, App.
        if (const size_t slash = name.rfind('\\'); slash != std::string_view::npos) name = name.substr(slash + 1);
        // Filled in place: a subkey has no values or children yet.
        auto child = std::make_shared<YelmRegEditEntity>();
        YelmRegistryKey& key = child->key;
        key.rootKey = rootKey;
        key.keyName = name;
        if (userName != nullptr) key.userName = *userName;
        key.keyPath.reserve(base.size() + 1);
        key.keyPath.insert(key.keyPath.end(), base.begin(), base.end());
        // An empty name adds no part, so such a child has its parent's path.
        if (!name.empty()) key.keyPath.emplace_back(name);
        children.push_back(std::move(child));
    }
    std::vector<YelmRegEditValueEntity> values;
    for (const auto& record : reply.values) {
        auto value = YelmRegEditValueEntity::regEditValueEntityWithRemoteDictionary(record);
        // Binary and multi-string data arrive Base64-encoded, and Base64 that cannot be decoded
        // gives empty bytes. Binary data becomes one Windows-1252 character per byte; multi-string
        // data becomes lines.
        if (value.type == REG_BINARY || value.type == REG_MULTI_SZ) {
            const auto bytes = noxa::base64Decode(value.data, noxa::Base64Padding::Equals).value_or(noxa::Bytes{});
            value = value.update(value.type == REG_BINARY ? latinText(bytes) : multiStringFromBytes(bytes));
        }
        values.push_back(std::move(value));
    }
    // A rename or new-key answer names the key in newkeyname, so the returned node is that key.
    // The node's root key is reply.rootkey itself, not the fallback its children take.
    const std::string& path = reply.newkeyname.empty() ? reply.keyname : reply.newkeyname;
    std::vector<std::string> components = splitPath(path);
    // No components give an empty key name.
    std::string keyName = components.empty() ? std::string() : components.back();
    return YelmRegEditEntity::initWithKey(
        YelmRegistryKey::createWithRootKey(reply.rootkey, std::move(keyName), std::move(components)),
        std::move(values), std::move(children));
}

std::string YelmRegistryEditService::multiStringFromBytes(noxa::ByteView bytes) {
    const auto text = noxa::decodeText(bytes, TextEncoding::UTF16LittleEndian);
    // Not whole UTF-16 units: read byte by byte as the code page holds them.
    if (!text) return linesFromNulSeparated(latinText(bytes));
    // Each zero unit ends a string and one more ends the list; empty
    // strings inside the list are kept, so that writing the text back
    // gives these bytes again.
    std::vector<std::string_view> strings;
    const std::string_view all = *text;
    // Splits at every zero unit and keeps empty pieces. At least one piece is always pushed, so
    // back() below is valid. The units a, 0, b, 0, 0 give the pieces a, b, empty, empty.
    for (size_t start = 0;;) {
        const size_t end = all.find('\0', start);
        strings.push_back(all.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    // At most two trailing empty pieces are dropped. The pieces a, b, empty, empty become a and b,
    // shown as "a\nb\n"; the pieces a, empty, b, empty, empty keep the inner empty string as a
    // blank line. Empty bytes give no pieces and an empty text.
    if (strings.back().empty()) {
        strings.pop_back();  // what follows the last zero unit
        if (!strings.empty() && strings.back().empty()) strings.pop_back();  // the list's own end
    }
    // One line per string, each ending in a line feed: an empty string is
    // an empty line, so what is shown is what the value holds.
    std::string lines;
    for (const auto line : strings) {
        lines += line;
        lines += '\n';
    }
    return lines;
}

noxa::Bytes YelmRegistryEditService::multiStringBytes(std::string_view text) {
    // Line ends typed or pasted in another system's form (CR LF, a lone CR)
    // end one line each, as a line feed does.
    std::string lines;
    lines.reserve(text.size());
    // CR LF becomes one line feed and a lone CR becomes one too: "a\r\nb\rc" gives "a\nb\nc".
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r') {
            lines += text[i];
            continue;
        }
        lines += '\n';
        if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    }
    // A final line feed ends the last line; it starts no empty string.
    if (!lines.empty() && lines.back() == '\n') lines.pop_back();
    noxa::Bytes bytes;
    size_t start = 0;
    // Each line becomes UTF-16LE units followed by a zero unit, and the zero unit after the loop
    // ends the list. "a\nb" gives the units a, 0, b, 0, 0, which multiStringFromBytes reads back
    // as "a\nb\n". An empty text still gives one empty string and the list end.
    while (true) {
        const size_t end = lines.find('\n', start);
        const std::string_view line =
            std::string_view(lines).substr(start, end == std::string::npos ? std::string::npos : end - start);
        const auto units = noxa::encodeText(line, TextEncoding::UTF16LittleEndian).value_or(noxa::Bytes{});
        bytes.insert(bytes.end(), units.begin(), units.end());
        bytes.insert(bytes.end(), {0, 0});
        if (end == std::string::npos) break;
        start = end + 1;
    }
    bytes.insert(bytes.end(), {0, 0});
    return bytes;
}

std::string YelmRegistryEditService::changeData(uint32_t requestType, const std::string& data) {
    // Only multi-string and binary changes are converted; the data of every other request type
    // goes as given.
    if (requestType == kChangeMultiString) {
        // No text is no data at all, as the agent sends an empty value.
        if (data.empty()) return std::string();
        return noxa::base64Encode(multiStringBytes(data), noxa::Base64Padding::Equals);
    }
    if (requestType == kChangeBinary) {
        // The data text holds one Windows-1252 character per byte.
        const auto bytes = noxa::encodeText(data, TextEncoding::WindowsCP1252).value_or(noxa::Bytes{});
        return noxa::base64Encode(bytes, noxa::Base64Padding::Equals);
    }
    return data;
}

void YelmRegistryEditService::handleRegEditPacket(uint32_t type, noxa::ByteView data) {
    if (type == kOpenPacket) {
        noxa::log::info("YelmRegistryEditService::handleRegEditPacket: {}", latinText(data));
        // The source is copied under the lock and completed only after the lock is released, so
        // whatever runs on completion does not hold mutex_.
        platform::AsyncSource<platform::Done> source;
        {
            std::lock_guard lock(mutex_);
            source = connectionTaskCompletionSource_;
        }
        source.trySetValue({});
        return;
    }
    // Only request answers go on; any other packet type is ignored here.
    if (type != kRequestPacket) return;
    const auto reply = decodeReply(data);
    // A packet too short for its header names no request type: it can only
    // be taken as the pending request's. One that cannot be read is matched
    // by its type alone.
    const std::optional<uint32_t> replyType =
        data.size() >= kHeaderSize ? std::optional<uint32_t>(noxa::loadLE32(data.data())) : std::nullopt;
    // Used when the reply cannot be read. With an empty root key and keyname, answersRequest
    // matches such a reply by type alone, and the warning names no key.
    static const YelmRegistryDataResponse kNoNames;
    const auto pending = takePending(replyType, reply ? *reply : kNoNames);
    // An answer that no pending request waits for, or one for a different request, stops here and
    // leaves the pending request in place.
    if (!pending) return;
    if (!reply) {
        noxa::log::error("YelmRegistryEditService::handleRegEditPacket - {}", kParseFailure);
        pending->completion.trySetError({kDomain, 0, kParseFailure});
        return;
    }
    // An empty or unreadable retcode reads as 0. A failure's message comes from
    // regEditErrorToString in the viewer's translation.
    const uint32_t code = retcodeValue(reply->retcode);
    if (code != YelmRegistryDefinitions::kSuccess) {
        noxa::log::error("YelmRegistryEditService::handleRegEditPacket - RegEdit error {}", reply->retcode);
        pending->completion.trySetError(
            {kDomain, static_cast<int64_t>(code), YelmRegistryDefinitions::regEditErrorToString(code, translate_)});
        return;
    }
    auto node = buildResultNode(*reply);
    // The session event goes out before the task completes.
    sendSessionEvent(*reply, pending->requestType);
    pending->completion.trySetValue(std::move(node));
}

std::optional<YelmRegistryEditService::PendingRequest> YelmRegistryEditService::takePending(
    std::optional<uint32_t> replyType, const YelmRegistryDataResponse& reply) {
    std::optional<PendingRequest> taken;
    {
        std::lock_guard lock(mutex_);
        auto& slot = dataTaskCompletionSource_;
        // With no reply type, any pending request is taken; otherwise the reply must answer it.
        // The slot is emptied under the same lock, so each answer completes at most one request.
        if (slot && (!replyType || answersRequest(slot->requestType, slot->key, *replyType, reply))) {
            taken = std::move(slot);
            slot.reset();
        }
    }
    if (!taken) {
        // The warning is logged outside the lock, and a missing type logs as 0.
        noxa::log::warning(
            "YelmRegistryEditService::handleRegEditPacket - dropped an answer to request {} about '{}' '{}' that no "
            "pending request waits for",
            replyType.value_or(0), reply.rootkey, reply.keyname);
    }
    return taken;
}

bool YelmRegistryEditService::answersRequest(uint32_t requestType, const YelmRegistryKey& key, uint32_t replyType,
                                             const YelmRegistryDataResponse& reply) {
    // A different type never matches, and a reply that names no key matches on type alone.
    if (replyType != requestType) return false;
    if (reply.rootkey.empty() && reply.keyname.empty()) return true;
    // As a result node reads it: without a root key the key name is the
    // root key.
    const std::string& root = reply.rootkey.empty() ? reply.keyname : reply.rootkey;
    // Without a root key the path stays empty, because keyname was taken as the root. Empty parts
    // are dropped on both sides before comparing.
    std::vector<std::string> path = reply.rootkey.empty() ? std::vector<std::string>() : splitPath(reply.keyname);
    std::erase_if(path, [](const std::string& part) { return part.empty(); });
    std::vector<std::string> asked = key.keyPath;
    std::erase_if(asked, [](const std::string& part) { return part.empty(); });
    // The agent may name the key that a new-key request made, one below
    // the parent that was asked about.
    if (requestType == kNewKey && path.size() == asked.size() + 1) path.pop_back();
    const auto same = [](std::string_view a, std::string_view b) { return noxa::asciiLower(a) == noxa::asciiLower(b); };
    // Root keys and parts are compared after ASCII lower-casing, so hklm and HKLM match; paths of
    // different lengths never match.
    return same(root, key.rootKey) && std::equal(path.begin(), path.end(), asked.begin(), asked.end(), same);
}

void YelmRegistryEditService::sendSessionEvent(const YelmRegistryDataResponse& reply, uint32_t requestType) {
    // Key events carry the root and the key; value events also carry valuename, all as the reply
    // sent them.
    const std::string keyForm = "<root>" + reply.rootkey + "</root><key>" + reply.keyname + "</key>";
    const std::string valueForm = keyForm + "<value>" + reply.valuename + "</value>";
    uint32_t event = 0;
    std::string text;
    switch (requestType) {
        case kRenameKey: event = SessionEventCodes::REGISTRY_KEY_RENAMED, text = keyForm; break;
        case kRenameValue: event = SessionEventCodes::REGISTRY_VALUE_RENAMED, text = valueForm; break;
        case kDeleteKey: event = SessionEventCodes::REGISTRY_KEY_REMOVED, text = keyForm; break;
        case kDeleteValue: event = SessionEventCodes::REGISTRY_VALUE_REMOVED, text = valueForm; break;
        case kNewKey: event = SessionEventCodes::REGISTRY_KEY_CREATED, text = keyForm; break;
        default:
            // The new-value request numbers are taken to run from kNewValueString to
            // kNewValueExpandString, and the change numbers from kChangeString to
            // kChangeExpandString. A request outside the listed cases and ranges leaves event at 0
            // and sends nothing.
            if (requestType >= kNewValueString && requestType <= kNewValueExpandString) {
                event = SessionEventCodes::REGISTRY_VALUE_CREATED, text = valueForm;
            } else if (requestType >= kChangeString && requestType <= kChangeExpandString) {
                // Every change counts, binary and DWORD ones included.
                event = SessionEventCodes::REGISTRY_VALUE_MODIFIED, text = valueForm;
            }
            break;
    }
    if (event == 0) return;
    const auto connection = connection_.lock();
    // No event is recorded without a live connection.
    if (!connection) return;
    if (!text.empty()) noxa::log::info("YelmRegistryEditService::SendSessionEvent - EventType - {} | Data - {}", event, text);
    connection->addSessionEvent(event, text, 0);
}

}  // namespace viewer
