/*
 * Shared machinery for every system-information category: a factory picks the operation subclass
 * from a numeric data type, and `run()` drives the subclass's `main()` and packs whatever it built
 * into a `NoxaSystemInfoParsingResult`. Each `main()` passes the raw reply through `parseReply`,
 * which wraps it in a `<response>` root and rejects texts with high bytes, then walks element
 * paths into either typed record vectors or display rows held in the `payload_` variant. The
 * formatters turn the agent's codes into localised labels through `text()`, and the dashboard
 * operation uses them as well.
 */
#include "viewer/sysinfo/NoxaSystemInfoParsingOperation.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

#include <spdlog/fmt/fmt.h>
#include <exception>

#include "noxautils/log/Log.h"
#include "noxautils/xml/TextScan.h"
#include "noxautils/xml/XmlElementTags.h"
#include "viewer/sysinfo/SystemInfoXml.h"

namespace viewer {

using namespace sysinfo_xml;
using Operation = NoxaSystemInfoParsingOperation;

namespace {

// Strips ASCII white space from both ends and lowercases the rest. A blank or all-white-space
// input returns an empty string.
std::string trimmedLower(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t\r\n\v\f");
    if (first == std::string_view::npos) return {};
    const size_t last = text.find_last_not_of(" \t\r\n\v\f");
    return noxa::asciiLower(text.substr(first, last - first + 1));
}

std::string upperCased(const std::string& text) {
    std::string out;
    icu::UnicodeString::fromUTF8(text).toUpper(icu::Locale::getRoot()).toUTF8String(out);
    return out;
}

// Replaces the payload with an empty `vector<T>` only when it holds a different alternative. A
// payload that already holds `vector<T>` is returned as is, so new records are appended after any
// already there.
template <typename T>
std::vector<T>& recordsOf(SystemInfoPayload& payload) {
    if (!std::holds_alternative<std::vector<T>>(payload)) payload = std::vector<T>{};
    return std::get<std::vector<T>>(payload);
}

}  // namespace

// Returns `nullptr` for any type outside 0–14, so callers must check the result before running it.
std::shared_ptr<Operation> Operation::operationWithRawData(int64_t dataType, std::string raw, SystemInfoTexts texts) {
    switch (dataType) {
        case 0: return std::make_shared<NoxaSystemInfoParsingApplicationsOperation>(std::move(raw), std::move(texts));
        case 1: return std::make_shared<NoxaSystemInfoParsingDashboardOperation>(std::move(raw), std::move(texts));
        case 2: return std::make_shared<NoxaSystemInfoParsingProcesessOperation>(std::move(raw), std::move(texts));
        case 3: return std::make_shared<NoxaSystemInfoParsingNetworkOperation>(std::move(raw), std::move(texts));
        case 4: return std::make_shared<NoxaSystemInfoParsingServicesOperation>(std::move(raw), std::move(texts));
        case 5: return std::make_shared<NoxaSystemInfoParsingDriversOperation>(std::move(raw), std::move(texts));
        case 6: return std::make_shared<NoxaSystemInfoParsingStartlistOperation>(std::move(raw), std::move(texts));
        case 7:
            return std::make_shared<NoxaSystemInfoParsingUserInteractiveOperation>(std::move(raw), std::move(texts));
        case 8:
            return std::make_shared<NoxaSystemInfoParsingApplicationEventOperation>(std::move(raw), std::move(texts));
        case 9: return std::make_shared<NoxaSystemInfoParsingSystemEventOperation>(std::move(raw), std::move(texts));
        case 10:
            return std::make_shared<NoxaSystemInfoParsingSecurityEventOperation>(std::move(raw), std::move(texts));
        case 11:
            return std::make_shared<NoxaSystemInfoParsingSystemHealthOperation>(std::move(raw), std::move(texts));
        case 12:
            return std::make_shared<NoxaSystemInfoParsingIntalledUpdatesOperation>(std::move(raw), std::move(texts));
        case 13: return std::make_shared<NoxaSystemInfoParsingPendingUpdateOperation>(std::move(raw), std::move(texts));
        case 14:
            return std::make_shared<NoxaSystemInfoParsingOptionalUpdatesOperation>(std::move(raw), std::move(texts));
        default: return nullptr;
    }
}

// Lowers the priority by one step per call but never below `kNormal`. A priority already at or
// below `kNormal` is left unchanged.
void Operation::decrementPriority() {
    const int current = priority();
    if (current > kNormal) setPriority(current - 1);
}

// The result is always built, even when `main()` threw. `payload_` is moved out here, so the
// operation no longer holds its records afterwards.
void Operation::run() {
    // A parse that stops early still delivers what it built.
    try {
        main();
    } catch (const std::exception& error) {
        noxa::log::info("Error: {}", error.what());
    }
    auto result = std::make_shared<NoxaSystemInfoParsingResult>();
    result->dataType = dataType();
    result->payload = std::move(payload_);
    result_ = std::move(result);
}

// MARK: - Reading a reply

std::string Operation::preparedText(std::string_view raw) {
    // The agent puts an XML declaration and a line break before the data.
    // Everything up to the end of the declaration and the white space after
    // it goes, so a lone line feed or none at all keeps the first element.
    std::string_view body = raw;
    // Only the first "?>" counts. For example, `<?xml version="1.0"?>\r\n<apps>…` becomes
    // `<response><apps>…</response>`, and a text with no "?>" is wrapped whole.
    if (const size_t declarationEnd = raw.find("?>"); declarationEnd != std::string_view::npos) {
        body = raw.substr(declarationEnd + 2);
        const size_t first = body.find_first_not_of(" \t\r\n");
        body = first == std::string_view::npos ? std::string_view() : body.substr(first);
    }
    std::string text;
    // 21 is the combined length of `<response>` (10) and `</response>` (11).
    text.reserve(body.size() + 21);
    text.append("<response>").append(body).append("</response>");
    return text;
}

// On rejection it logs the caller and the byte count and returns `nullopt`. Every `main` passes
// this optional on to the path walkers without checking it.
std::optional<platform::XmlElement> Operation::parseReply(std::string_view raw, std::string_view caller) {
    const std::string text = preparedText(raw);
    // Replies are ISO-8859-1: a text that it cannot hold is not a reply. In
    // UTF-8 a character past U+00FF starts with a byte of 0xC4 or above.
    const bool beyondLatin1 =
        std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0xC4; });
    if (beyondLatin1) {
        noxa::log::error("[{}] Can't create XML instance with given string: ({} bytes)", caller, text.size());
        return std::nullopt;
    }
    return noxa::safe_elementFromXMLString(text, caller);
}

// MARK: - Formatters

std::string Operation::getBitVersion(std::string_view text) {
    if (text == "1") return "64 Bit Edition";
    if (text == "0") return "32 Bit Edition";
    return {};
}

// "1" and "0" must match exactly, while "true" and "false" match in any letter case. Nothing is
// trimmed, so " 1" or an empty text gives an empty result.
std::string Operation::getONOFF(std::string_view text) {
    const std::string lower = noxa::asciiLower(text);
    if (text == "1" || lower == "true") return "ON";
    if (text == "0" || lower == "false") return "OFF";
    return {};
}

// Codes not listed return an empty text rather than a label.
std::string Operation::getArquitecture(int64_t code) {
    switch (code) {
        case 0: return "x86";
        case 1: return "MPIS";
        case 2: return "Alpha";
        case 3: return "PowerPC";
        case 6: return "Itanium";
        case 9: return "x64";
        default: return {};
    }
}

// A value that is absent or does not scan as a 32-bit integer counts as 0, and a zero total gives
// 0. Integer division truncates, so 1 of 3 gives 33, and 32-bit inputs times 100 stay well within
// `int64_t`.
int64_t Operation::calcPercent(const OptionalText& used, const OptionalText& total) {
    const int64_t u = used ? noxa::scanInteger<int32_t>(*used).value_or(0) : 0;
    const int64_t t = total ? noxa::scanInteger<int32_t>(*total).value_or(0) : 0;
    if (t == 0) return 0;
    return u * 100 / t;
}

// The three recognised schedule words are used directly as text keys. The dashboard compares the
// fallback text against `text("unknow_update_type")` to decide whether to show its updates group.
std::string Operation::getInstalationPolicy(std::string_view value) const {
    const std::string word = trimmedLower(value);
    if (word == "notconfigured") return text("notconfigured");
    if (word == "disabled") return text("updates_disabled");
    if (word == "notify_before_download" || word == "notify_before_install" || word == "auto_install") {
        return text(word);
    }
    return text("unknow_update_type");
}

// Accepts "everyday" or a weekday name after trimming and lowercasing, and returns the localised
// text for it. Anything else returns an empty string, not a text lookup.
std::string Operation::getInstalationPolicyDays(std::string_view value) const {
    static constexpr const char* kDays[] = {"everyday",  "sunday",   "monday", "tuesday",
                                            "wednesday", "thursday", "friday", "saturday"};
    const std::string word = trimmedLower(value);
    for (const char* day : kDays) {
        if (word == day) return text(word);
    }
    return {};
}

std::string Operation::getDriveType(std::string_view value) const {
    static constexpr const char* kTypes[] = {"unknown",     "root_directory", "removable_disk", "local_disk",
                                             "network_drive", "compact_disk", "ram_disk"};
    // Only a single digit from 0 to 6 indexes the table, so "7", "10" or "" give an empty text.
    if (value.size() == 1 && value[0] >= '0' && value[0] <= '6') return text(kTypes[value[0] - '0']);
    return {};
}

// Returns a text key rather than a label; the processes operation passes it through `text()`.
std::string Operation::getProcessPriority(std::string_view value) {
    static constexpr const char* kByNumber[] = {
        "idle",   "lowest", "below_normal", "idle",   "low",    "below_normal", "below_normal", "below_normal",
        "idle",   "idle",   "above_normal", "high",   "high",   "high",         "Normal",       "Normal",
        "Normal", "Normal", "Normal",       "Normal", "realtime", "realtime",   "realtime",     "realtime",
        "realtime"};
    // Only the plain numbers the agent writes count; "08" or " 8" are not
    // among them.
    if (value.empty() || value.size() > 2 || (value.size() == 2 && value[0] == '0')) return "Normal";
    size_t number = 0;
    for (const char c : value) {
        if (c < '0' || c > '9') return "Normal";
        number = number * 10 + size_t(c - '0');
    }
    // For example, "8" indexes `kByNumber[8]`. Numbers from 25 to 99 fall past the 25 entries and
    // give "Normal".
    return number < std::size(kByNumber) ? kByNumber[number] : "Normal";
}

std::string Operation::eventTypeToStr(int64_t type) const {
    switch (type) {
        case 1: return text("event_error");
        case 2: return text("event_warning");
        case 3: return text("event_information");
        case 4: return text("event_audit_success");
        case 5: return text("event_audit_failure");
        default: return text("unknown");
    }
}

// The two known types come back as fixed uppercase words. Anything else gets the localised
// "unknown" uppercased with the root locale, so every case reads in capitals.
std::string Operation::getUpdateType(int64_t type) const {
    if (type == 1) return "SOFTWARE";
    if (type == 2) return "DRIVER";
    return upperCased(text("unknown"));
}

// A total that is zero, negative, unreadable or NaN gives "0". For example, total 500 and free 125
// give (500 − 125) × 100 / 500 = 75, so "75". A free value larger than the total gives a negative
// percentage.
std::string Operation::calcDriveUsedSpacePercent(const OptionalText& total, const OptionalText& free) {
    const double t = readDouble(total);
    if (!(t > 0)) return "0";
    // Sizes are the agent's: a percentage past the integer range is held
    // at its end rather than converted out of range.
    const double percent = std::trunc((t - readDouble(free)) * 100 / t);
    if (std::isnan(percent)) return "0";
    return fmt::format("{}", static_cast<int>(std::clamp(percent, double(INT_MIN), double(INT_MAX))));
}

// fmt, not printf: the decimal point stays a point in every locale.
std::string Operation::formatDiskspace(double value) {
    // Each unit starts at the next power of 1024. For example, 1536 gives "1.50 KB", and 1023
    // stays "1023.00 bytes".
    if (value < 1024) return fmt::format("{:.2f} bytes", value);
    if (value < 1048576) return fmt::format("{:.2f} KB", value / 1024);
    if (value < 1073741824) return fmt::format("{:.2f} MB", value / 1048576);
    return fmt::format("{:.2f} GB", value / 1073741824);
}

std::string Operation::formatDiskspace(const OptionalText& bytes) { return formatDiskspace(readDouble(bytes)); }

// MARK: - The list categories

void NoxaSystemInfoParsingApplicationsOperation::main() {
    // One `SystemInfoApplication` per "apps.app" element, with fields in the order name, version,
    // manufacturer, path, size. That order matches the keys used for sorting.
    auto& apps = recordsOf<SystemInfoApplication>(payload_);
    forEachAtPath(parseReply(rawString_, methodName()), "apps.app", [&](const Element& app) {
        const Children c(app);
        apps.push_back({c.text("d"), c.text("v"), c.text("p"), c.text("i"), c.textOr("s")});
    });
}

void NoxaSystemInfoParsingProcesessOperation::main() {
    auto& procs = recordsOf<SystemInfoProcess>(payload_);
    forEachAtPath(parseReply(rawString_, methodName()), "procs.proc", [&](const Element& proc) {
        const Children c(proc);
        SystemInfoProcess record{c.text("n"),  c.text("c"),  c.text("p"),  c.text("m"), c.text("pr"),
                                 c.text("tc"), c.text("hc"), c.text("ua"), c.text("ml")};
        // The raw priority number is replaced by its localised label before storing. An absent one
        // is read as "", which gives "Normal".
        record.pr = text(getProcessPriority(record.pr.value_or("")));
        procs.push_back(std::move(record));
    });
}

void NoxaSystemInfoParsingServicesOperation::main() {
    auto& services = recordsOf<SystemInfoService>(payload_);
    const auto root = parseReply(rawString_, methodName());
    // The reply names its list "srvcs" or "servs". The first form is used whenever a "srvcs" child
    // exists.
    const char* path = child(root, "srvcs") ? "srvcs.srvc" : "servs.serv";
    forEachAtPath(root, path, [&](const Element& service) {
        const Children c(service);
        services.push_back({c.text("n"), c.textOr("sn"), c.textOr("s"), c.textOr("m"), c.textOr("t")});
    });
}

void NoxaSystemInfoParsingDriversOperation::main() {
    auto& drivers = recordsOf<SystemInfoDriver>(payload_);
    const auto root = parseReply(rawString_, methodName());
    // Drivers may arrive in a "drvs" list or in the same "servs.serv" form used for services.
    const char* path = child(root, "drvs") ? "drvs.drv" : "servs.serv";
    forEachAtPath(root, path, [&](const Element& driver) {
        const Children c(driver);
        drivers.push_back({c.textOr("n"), c.textOr("t"), c.textOr("i"), c.textOr("x")});
    });
}

namespace {

// Shared by the three event categories. The numeric type becomes a localised word through
// `eventTypeToStr`, and the other fields are stored as text.
void readEvents(const NoxaSystemInfoParsingOperation& operation, const std::optional<platform::XmlElement>& root,
                std::vector<SystemInfoApplicationEvents>& events) {
    forEachAtPath(root, "evnts.evnt", [&](const Element& event) {
        const Children c(event);
        events.push_back({operation.eventTypeToStr(readInteger(c.text("t"))), c.text("dt"), c.text("s"), c.text("c"),
                          c.text("i"), c.text("u"), c.text("cn"), c.text("m")});
    });
}

}  // namespace

void NoxaSystemInfoParsingApplicationEventOperation::main() {
    readEvents(*this, parseReply(rawString_, methodName()), recordsOf<SystemInfoApplicationEvents>(payload_));
}

void NoxaSystemInfoParsingSystemEventOperation::main() {
    readEvents(*this, parseReply(rawString_, methodName()), recordsOf<SystemInfoApplicationEvents>(payload_));
}

void NoxaSystemInfoParsingSecurityEventOperation::main() {
    readEvents(*this, parseReply(rawString_, methodName()), recordsOf<SystemInfoApplicationEvents>(payload_));
}

// MARK: - The row categories

void NoxaSystemInfoParsingNetworkOperation::main() {
    auto& rows = recordsOf<SystemInfoRow>(payload_);
    const auto root = parseReply(rawString_, methodName());
    const char* path = child(root, "adapters") ? "adapters.adapter" : "nets.net";
    // All adapters are read first and the rows built afterwards, so each adapter's rows stay
    // together under its own group marker.
    std::vector<SystemInfoNetwork> adapters;
    forEachAtPath(root, path, [&](const Element& adapter) {
        const Children c(adapter);
        SystemInfoNetwork record;
        record.n = c.text("n");
        record.mac = c.text("mac");
        record.dnshn = c.text("dnshn");
        record.dnsdmn = c.text("dnsdmn");
        record.dhcp = c.text("dhcp");
        record.dhcpserv = c.text("dhcpserv");
        record.WINSPrimaryServer = c.text("WINSPrimaryServer");
        record.WINSSecondaryServer = c.text("WINSSecondaryServer");
        const auto texts = [&](const char* list, const char* item, std::vector<std::string>& into) {
            forEachAtPath(c.element(list), item, [&](const Element& e) { into.push_back(e->stringValue()); });
        };
        texts("ips", "ip", record.ips);
        texts("masks", "mask", record.masks);
        texts("gws", "gw", record.gws);
        texts("dnss", "dns", record.dnss);
        adapters.push_back(std::move(record));
    });
    // 32 bytes covers "GATEWAY #" plus the 20 digits of the largest `size_t` and the terminator.
    char label[32];
    for (const auto& a : adapters) {
        rows.push_back(rowOf({kSystemInfoGroupMarker, a.n}));
        rows.push_back(rowOf({"MAC", a.mac}));
        rows.push_back(rowOf({text("dns_computername"), a.dnshn}));
        rows.push_back(rowOf({text("dns_domain"), a.dnsdmn}));
        rows.push_back(rowOf({"DHCP", getONOFF(a.dhcp.value_or(""))}));
        rows.push_back(rowOf({text("dhcp_server"), a.dhcpserv}));
        // IP/mask rows appear only when the two lists have the same length. A blank pair is
        // skipped but keeps its number, so "IP #3" can follow "IP #1".
        if (a.ips.size() == a.masks.size()) {
            for (size_t i = 0; i < a.ips.size(); ++i) {
                if (a.ips[i].empty() || a.masks[i].empty()) continue;
                std::snprintf(label, sizeof label, "IP #%zu", i + 1);
                rows.push_back({label, a.ips[i] + "/" + a.masks[i]});
            }
        }
        for (size_t i = 0; i < a.gws.size(); ++i) {
            std::snprintf(label, sizeof label, "GATEWAY #%zu", i + 1);
            rows.push_back({label, a.gws[i]});
        }
        for (size_t i = 0; i < a.dnss.size(); ++i) {
            std::snprintf(label, sizeof label, "DNS #%zu", i + 1);
            rows.push_back({label, a.dnss[i]});
        }
    }
}

void NoxaSystemInfoParsingStartlistOperation::main() {
    noxa::log::info("XML: {}", rawString_);
    auto& rows = recordsOf<SystemInfoRow>(payload_);
    std::vector<SystemInfoKey> keys;
    forEachAtPath(parseReply(rawString_, methodName()), "keys.key", [&](const Element& key) {
        SystemInfoKey record;
        // Each registry key becomes a group headed by its "location" attribute, with one
        // name/value row per "vl" entry under it.
        record.location = key->attribute("location");
        forEachAtPath(key, "vl", [&](const Element& entry) {
            const Children c(entry);
            record.details.push_back({c.text("n"), c.text("v")});
        });
        keys.push_back(std::move(record));
    });
    for (const auto& key : keys) {
        rows.push_back(rowOf({kSystemInfoGroupMarker, key.location}));
        // A key with no entries still gets one placeholder row, so its group heading is never left
        // empty.
        if (key.details.empty()) rows.push_back({text("start_empty"), ""});
        for (const auto& entry : key.details) rows.push_back(rowOf({entry.n, entry.v}));
    }
}

void NoxaSystemInfoParsingUserInteractiveOperation::main() {
    noxa::log::info("Received Data: {}", rawString_);
    auto& rows = recordsOf<SystemInfoRow>(payload_);
    const auto root = parseReply(rawString_, methodName());
    // The three group headings are pushed even when the reply holds no matching elements.
    rows.push_back({kSystemInfoGroupMarker, text("account")});
    forEachAtPath(root, "user.acc", [&](const Element& account) {
        const Children c(account);
        rows.push_back(rowOf({text("username"), c.text("u")}));
        rows.push_back(rowOf({text("domain_si"), c.text("d")}));
    });
    rows.push_back({kSystemInfoGroupMarker, text("groups")});
    forEachAtPath(root, "user.grps.grp", [&](const Element& group) {
        rows.push_back({text("name"), childText(group, "n").value_or("")});
    });
    rows.push_back({kSystemInfoGroupMarker, text("privileges")});
    forEachAtPath(root, "user.privs.priv", [&](const Element& privilege) {
        const Children c(privilege);
        rows.push_back({text("name"), c.textOr("n")});
        rows.push_back({text("description"), c.textOr("d")});
    });
}

void NoxaSystemInfoParsingSystemHealthOperation::main() {
    auto& rows = recordsOf<SystemInfoRow>(payload_);
    forEachAtPath(parseReply(rawString_, methodName()), "sensors.sensor", [&](const Element& sensor) {
        // Each sensor heading carries a third, empty column so it has the same width as its
        // name/value/unit reading rows.
        rows.push_back(rowOf({kSystemInfoGroupMarker, childText(sensor, "name"), ""}));
        forEachAtPath(child(sensor, "readings"), "reading", [&](const Element& reading) {
            const Children c(reading);
            rows.push_back(rowOf({c.text("name"), c.text("value"), c.text("unit")}));
        });
    });
}

void NoxaSystemInfoParsingIntalledUpdatesOperation::main() {
    auto& rows = recordsOf<SystemInfoRow>(payload_);
    forEachAtPath(parseReply(rawString_, methodName()), "updates.installed.update", [&](const Element& update) {
        const Children c(update);
        rows.push_back(rowOf({c.text("title"), getUpdateType(readInteger(c.text("type")))}));
    });
    // The placeholder is added only when the list holds no rows at all, including rows left from
    // an earlier use of the same payload.
    if (rows.empty()) rows.push_back({text("no_windows_updates_installed"), ""});
}

namespace {

// Each pending update becomes four columns: title, type word, restart-required on/off and
// downloaded on/off.
void readPendingUpdates(const NoxaSystemInfoParsingOperation& operation, const std::optional<platform::XmlElement>& root,
                        SystemInfoRows& rows) {
    forEachAtPath(root, "updates.pending.important.update", [&](const Element& update) {
        const Children c(update);
        rows.push_back(rowOf({c.text("title"), operation.getUpdateType(readInteger(c.text("type"))),
                              NoxaSystemInfoParsingOperation::getONOFF(c.textOr("restart")),
                              NoxaSystemInfoParsingOperation::getONOFF(c.textOr("downloaded"))}));
    });
}

}  // namespace

void NoxaSystemInfoParsingPendingUpdateOperation::main() {
    auto& rows = recordsOf<SystemInfoRow>(payload_);
    readPendingUpdates(*this, parseReply(rawString_, methodName()), rows);
    // The placeholder is padded to four columns to match the width of the update rows.
    if (rows.empty()) rows.push_back({text("no_windows_updates_pending_important"), "", "", ""});
}

void NoxaSystemInfoParsingOptionalUpdatesOperation::main() {
    auto& rows = recordsOf<SystemInfoRow>(payload_);
    readPendingUpdates(*this, parseReply(rawString_, methodName()), rows);
    if (rows.empty()) rows.push_back({text("no_windows_updates_pending_optional"), "", "", ""});
}

}  // namespace viewer
