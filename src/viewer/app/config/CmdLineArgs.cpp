/*
 * Turns a launch link's argument vector into the fields of `CmdLineArgs`. `initWithArgsArray`
 * stores the vector and runs `ProcessCmdLineArgs`, which walks it token by token and dispatches
 * each known token to a plain assignment, a decoder or a word handler. "-optdeny" and "-opt"
 * values are split into words and passed to `ProcessPermissions` and `processOpt`, which set the
 * deny, hide and option flags. "-hfurl" is checked by `hubfoldUrlOf` before it is stored.
 * `RequestParamsAreValid` is meant to run after parsing, to check that the signed request values
 * are present.
 */
#include "viewer/app/config/CmdLineArgs.h"

#include <array>
#include <utility>

#include "noxautils/log/Log.h"
#include "noxautils/strings/TextEncoding.h"
#include "noxautils/strings/TextUtils.h"
#include "noxautils/xml/TextScan.h"
#include "viewer/app/config/VuLanguage.h"

namespace viewer {

namespace log = noxa::log;

namespace {

// A bare host given to "-hfurl" goes into the device-management server's
// web-service address.
constexpr std::string_view kHubfoldUrlScheme = "https://";
// A bare host is placed between the scheme and this path: a value "box" becomes the scheme, then
// "box", then this path.
constexpr std::string_view kHubfoldServicePath = "/dmapi/services/DeviceServer";

// The interface languages a link may choose.
constexpr std::array<std::string_view, 4> kLinkLanguages = {"en", "pt", "es", "de"};

// Absent and empty texts count the same, both for `hasValue` and for the required-field check.
bool isEmpty(const OptionalText& text) { return !text || text->empty(); }

// Every ASCII control byte, the space and DEL; bytes at or above 0x80 are not matched.
bool isControlOrSpace(char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7f; }

// A host name, an IPv4 address or a bracketed IPv6 address, with an
// optional port: nothing that could add a path, a query or a user to the
// address it is put into.
bool isHostAndPort(std::string_view text) {
    // The loop never sees an empty text, so one is rejected here. ':' and the brackets let through
    // a port and an IPv6 literal; '/', '?', '#' and '@' are all refused.
    if (text.empty()) return false;
    for (const char c : text) {
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                             c == '-' || c == '_' || c == ':' || c == '[' || c == ']';
        if (!allowed) return false;
    }
    return true;
}

// The device-management server's address of a "-hfurl" value: a full URL
// is taken as it is, a bare host goes into the service address. The
// heartbeat and the back end are told this address, so only an https URL
// with a host is accepted.
OptionalText hubfoldUrlOf(const OptionalText& value) {
    if (!value) return std::nullopt;
    const std::string& text = *value;
    // No "://" at all means a bare host; anything with a scheme separator must be a full https
    // URL.
    if (text.find("://") == std::string::npos) {
        if (!isHostAndPort(text)) return std::nullopt;
        return std::string(kHubfoldUrlScheme) + text + std::string(kHubfoldServicePath);
    }
    if (noxa::asciiLower(text.substr(0, kHubfoldUrlScheme.size())) != kHubfoldUrlScheme) return std::nullopt;
    for (const char c : text) {
        if (isControlOrSpace(c)) return std::nullopt;
    }
    // The authority runs from after the scheme up to the first '/', '?' or '#', or to the end when
    // there is none of them.
    const std::string_view rest = std::string_view(text).substr(kHubfoldUrlScheme.size());
    const std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    // An empty host (scheme with nothing after it) or an '@' (user information) is refused.
    if (authority.empty() || authority.find('@') != std::string_view::npos) return std::nullopt;
    return text;
}

// Base64-decodes the value, reading the bytes as Windows code page 1252; the result is whatever
// the helper returns, which may be absent.
OptionalText base64Text(const std::string& value) {
    return noxa::base64DecodedStringUsingEncoding(value, noxa::TextEncoding::WindowsCP1252);
}

// Hands each word of a comma-separated value (or the whole value) on.
template <typename Handler>
void forEachWord(const OptionalText& value, Handler&& handler) {
    if (!value) return;
    // A value holding a comma is split on it, and every piece goes to the handler. A comma-free
    // value goes through whole, unless it is empty. The handlers ignore unknown words, so an empty
    // piece from ",," does nothing.
    if (value->find(',') != std::string::npos) {
        for (const std::string& word : noxa::componentsSeparatedBy(*value, ',')) handler(word);
    } else if (!value->empty()) {
        handler(*value);
    }
}

}  // namespace

// The list is stored before parsing because `ProcessCmdLineArgs` reads `Arguments`.
CmdLineArgs CmdLineArgs::initWithArgsArray(std::vector<std::string> arguments) {
    CmdLineArgs args;
    args.Arguments = std::move(arguments);
    args.ProcessCmdLineArgs();
    return args;
}

void CmdLineArgs::ProcessCmdLineArgs() {
    for (size_t i = 0; i < Arguments.size(); ++i) {
        const std::string& token = Arguments[i];
        // The value is taken before the token is known, so tokens that need none ("-c") still peek
        // at the next element, which is harmless.
        const OptionalText value = i + 1 < Arguments.size() ? OptionalText(Arguments[i + 1]) : std::nullopt;
        // Only the branches that decode, parse or match words look at this; the plain assignments
        // store the value even when it is empty or absent.
        const bool hasValue = !isEmpty(value);

        if (token == "-s") {
            ServerUID = value;
        } else if (token == "-bk") {
            RequestKey = value;
        } else if (token == "-ts") {
            Timestamp = value;
        } else if (token == "-rsig") {
            RegSig = value;
        } else if (token == "-esid") {
            ExternalSessionID = value;
        } else if (token == "-etid") {
            ExternalTaskID = value;
        } else if (token == "-hfurl") {
            // A refused or absent value leaves any address stored earlier in place and only logs.
            if (OptionalText url = hubfoldUrlOf(value)) {
                HubfoldURL = std::move(url);
            } else {
                log::error("CmdLineArgs::ProcessCmdLineArgs - Refusing the device-management address: not an https "
                           "URL or a host name");
            }
        } else if (token == "-tvscurl") {
            TVScUrl = value;
        } else if (token == "-tu64") {
            // An empty or missing value keeps the previous name instead of being decoded.
            if (hasValue) TechName = base64Text(*value);
        } else if (token == "-c") {
            ArgumentsValid = true;
        } else if (token == "-vrec") {
            // Skips to the next position; an unrecognised policy word also leaves `VideoRecording`
            // unchanged (kVideoRecordingNotGiven unless set before).
            if (!hasValue) continue;
            if (*value == "always") {
                VideoRecording = kVideoRecordingAlways;
            } else if (*value == "allow") {
                VideoRecording = kVideoRecordingAllow;
            } else if (*value == "deny") {
                VideoRecording = kVideoRecordingDeny;
            }
        } else if (token == "-ecn64") {
            if (hasValue) DeviceName = base64Text(*value);
        } else if (token == "-l") {
            if (!hasValue) continue;
            // Only an exact, case-sensitive match with one of the four codes changes the language;
            // "EN" or "fr" do nothing.
            for (const std::string_view code : kLinkLanguages) {
                if (*value == code) VuLanguage::setLanguage(*value);
            }
        } else if (token == "-it") {
            // A non-numeric value gives 0, the same as no timeout.
            if (hasValue) SessionInactivityTimeout = noxa::scanInteger<int32_t>(*value).value_or(0);
        } else if (token == "-optdeny") {
            // Every word is handled on its own, so "ftp,viewonly" sets both `DenyFTP` and
            // `ViewOnlyIsActive`.
            forEachWord(value, [this](const std::string& word) { ProcessPermissions(word); });
        } else if (token == "-opt") {
            forEachWord(value, [this](const std::string& word) { processOpt(word); });
        } else if (token == "-bu") {
            Username = value;
        } else if (token == "-bl") {
            LoginKey = value;
        } else if (token == "-bid") {
            RequestID = value;
        }
    }
}

void CmdLineArgs::ProcessPermissions(std::string_view word) {
    struct Permission {
        std::string_view word;
        bool CmdLineArgs::*flag;
        std::string_view logLine;
    };
    // Each entry names a permission word, the member pointer of the flag it sets and its log line;
    // adding a word means adding an entry and raising the count.
    static constexpr std::array<Permission, 15> kPermissions = {{
        {"gen", &CmdLineArgs::DenyGen, "Tab general blocked"},
        {"rdt", &CmdLineArgs::DenyRDT, "Tab Remote Desktop blocked"},
        {"ftp", &CmdLineArgs::DenyFTP, "Tab FTP blocked"},
        {"sysshl", &CmdLineArgs::DenySysshl, "Tab System Shell blocked"},
        {"sysinf", &CmdLineArgs::DenySysInf, "Tab System info blocked"},
        {"procact", &CmdLineArgs::DenyProcact, "Processes actions blocked"},
        {"srvact", &CmdLineArgs::DenySrvact, "Service actions blocked"},
        {"viewonly", &CmdLineArgs::ViewOnlyIsActive, "View only active"},
        {"rmtreg", &CmdLineArgs::DenyRegEdit, "Regedit blocked..."},
        {"gen_hide", &CmdLineArgs::GenHide, "Chat Tab Hidden!"},
        {"rdt_hide", &CmdLineArgs::RDTHide, "Remote Desktop Tab Hidden!"},
        {"sysshl_hide", &CmdLineArgs::SysShlHide, "System Shell Tab Hidden!"},
        {"ftp_hide", &CmdLineArgs::FTPHide, "FTP Tab Hidden!"},
        {"sysinf_hide", &CmdLineArgs::SysInfoHide, "System Info Tab Hidden!"},
        {"rmtreg_hide", &CmdLineArgs::RegEditHide, "Regedit tab hidden..."},
    }};
    // Matching is exact and case-sensitive. The first matching entry sets its flag to true, logs,
    // and ends the search; no word clears a flag.
    for (const Permission& permission : kPermissions) {
        if (word != permission.word) continue;
        this->*permission.flag = true;
        log::info("CmdLineArgs::ProcessPermissions - {}", permission.logLine);
        return;
    }
}

void CmdLineArgs::processOpt(std::string_view word) {
    // Unlike the permission words, "quil" sets several flags at once; other option words each set
    // one flag.
    if (word == "quil") {
        // A background session has neither chat nor remote screen.
        IsQUIL = true;
        DenyGen = true;
        DenyRDT = true;
        GenHide = true;
        RDTHide = true;
        log::info("CmdLineArgs::processOpt - Is quil...");
    } else if (word == "proccheck") {
        ProcCheckActive = true;
        log::info("CmdLineArgs::processOpt - received proccheck...");
    } else if (word == "srvcheck") {
        ServCheckActive = true;
        log::info("CmdLineArgs::processOpt - received servcheck...");
    }
}

bool CmdLineArgs::RequestParamsAreValid() const {
    // Pointers to the members, so the loop reads the current parsed values; each is paired with
    // the line logged when it is absent or empty.
    const std::array<std::pair<const OptionalText*, std::string_view>, 6> required = {{
        {&ServerUID, "Error, missing SUID"},
        {&Timestamp, "Error, missing timestamp"},
        {&RegSig, "Error, missing signature"},
        {&ExternalSessionID, "Error, missing session id"},
        {&TechName, "Error, missing Tech Name"},
        {&HubfoldURL, "Error, missing Box IP"},
    }};
    bool valid = true;
    // The loop does not stop at the first gap, so one call logs every missing value.
    for (const auto& [field, logLine] : required) {
        if (!isEmpty(*field)) continue;
        log::info("CmdLineArgs::RequestParamsAreValid - {}", logLine);
        valid = false;
    }
    return valid;
}

}  // namespace viewer
