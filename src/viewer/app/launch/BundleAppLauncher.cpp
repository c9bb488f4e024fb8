/*
 * Carries an own-scheme link from the arguments to a new viewer process. StartNewSession reads the
 * server UID from the link's decoded payload and starts a VuP2PDiscovery that holds the launcher
 * as its weak delegate. The answer is moved onto the main queue, where
 * LaunchNewViewerWithP2PAddress builds the new process's arguments, starts it detached and, when
 * no session runs here, ends this process. The static helpers strip the scheme in any letter case
 * and tokenise the payload.
 */
#include "viewer/app/launch/BundleAppLauncher.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include <spdlog/spdlog.h>

#include "noxautils/log/Log.h"
#include "noxautils/strings/TextEncoding.h"
#include "noxautils/strings/TextUtils.h"
#include "noxautils/strings/Unicode.h"
#include "noxautils/strings/Utf8.h"

namespace viewer {

namespace {

// These are the Unicode line terminators: line feed through carriage return, next line, and the
// line and paragraph separators.
bool isLineEnd(char32_t c) { return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029; }

// The text without white space and line ends at either end.
std::string trimmed(std::string_view text) {
    const std::u32string codePoints = noxa::utf8::decodeDroppingInvalid(text);
    const auto keep = [](char32_t c) { return !noxa::unicode::isBlank(c) && !isLineEnd(c); };
    const auto first = std::find_if(codePoints.begin(), codePoints.end(), keep);
    const auto last = std::find_if(codePoints.rbegin(), codePoints.rend(), keep).base();
    // Text made only of blanks leaves first at the end and last at the start, so first >= last,
    // and the empty string is returned instead of an inverted range.
    if (first >= last) return {};
    return noxa::utf8::encode(std::u32string_view(&*first, static_cast<size_t>(last - first)));
}

// The value is cast to unsigned char first, because std::tolower on a negative char (any byte
// above 0x7F) is undefined.
char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// Where the scheme next stands in `text` from `from`, in any letter case.
size_t findScheme(std::string_view text, size_t from) {
    const auto& scheme = BundleAppLauncher::kScheme;
    if (text.size() < scheme.size()) return std::string_view::npos;
    for (size_t at = from; at + scheme.size() <= text.size(); ++at) {
        if (std::equal(scheme.begin(), scheme.end(), text.begin() + static_cast<std::ptrdiff_t>(at),
                       [](char a, char b) { return a == lower(b); })) {
            return at;
        }
    }
    return std::string_view::npos;
}

void exitAtOnce() {
    if (const auto logger = spdlog::default_logger()) logger->flush();
    // std::_Exit skips destructors and atexit handlers, so the log is flushed first or its last
    // lines would be lost.
    std::_Exit(0);
}

}  // namespace

std::shared_ptr<BundleAppLauncher> BundleAppLauncher::initWithArgumentsStr(std::string link, bool sessionRunning,
                                                                           Services services) {
    return std::make_shared<BundleAppLauncher>(std::move(link), sessionRunning, std::move(services));
}

BundleAppLauncher::BundleAppLauncher(std::string link, bool sessionRunning, Services services)
    : services_(std::move(services)), SessionRunning_(sessionRunning), ConnectionArgumentsStr_(std::move(link)) {}

void BundleAppLauncher::StartNewSession() {
    const std::string link = ConnectionArgumentsStr();
    noxa::log::info("BundleAppLauncher::StartNewSession - Link: {}", redactedLink(link));
    // weak_from_this is empty unless the launcher is owned by a shared_ptr, as
    // initWithArgumentsStr arranges; a link without "-s" passes an empty UID on as is.
    auto discovery = VuP2PDiscovery::initWithServerUID(serverUIDOfLink(link), weak_from_this(), services_.network,
                                                       services_.mainQueue, services_.broadcastAddress);
    setP2pDiscovery(discovery);
    discovery->sendDiscoveryPacket();
}

void BundleAppLauncher::onDiscoveryP2PEndedAddress(const std::optional<std::string>& address,
                                                   const std::optional<std::string>& port) {
    // The answer comes on the discovery's queue, or at once from inside
    // StartNewSession; the launch runs on the main queue after either.
    services_.mainQueue.async([self = shared_from_this(), address, port] {
        noxa::log::info("BundleAppLauncher::onDiscoveryP2PEndedAddress - IpAddress: {} Port: {}",
                        address.value_or("(none)"), port.value_or("(none)"));
        self->LaunchNewViewerWithP2PAddress(address.value_or(""), port.value_or(""));
    });
}

void BundleAppLauncher::LaunchNewViewerWithP2PAddress(const std::string& address, const std::string& port) {
    noxa::log::info("BundleAppLauncher::LaunchNewViewerWithP2PAddress - BundlePath - {}",
                    services_.bundlePath.string());
    std::string payload = payloadOfLink(ConnectionArgumentsStr());
    if (payload.starts_with('-')) {
        // The new viewer would read it as one of its flags (another flavour,
        // say). Connection data in base64 never begins so; without any, the
        // new viewer shows that the link is invalid.
        noxa::log::error("BundleAppLauncher::LaunchNewViewerWithP2PAddress - The link's payload begins with \"-\": "
                         "not handed over");
        payload.clear();
    }
    std::vector<std::string> arguments = {"-is_noxa", "-cd", std::move(payload)};
    if (!address.empty() && !port.empty()) arguments.insert(arguments.end(), {"-p2p", address, port});
    std::string error;
    if (!services_.starter->startDetached(services_.bundlePath, arguments, error)) {
        noxa::log::error("BundleAppLauncher::LaunchNewViewerWithP2PAddress - Error launching viewer: {}", error);
    }
    // This runs whether or not the start succeeded; an injected exitProcess takes the place of the
    // flushed _Exit.
    if (!SessionRunning()) {
        if (services_.exitProcess) {
            services_.exitProcess();
        } else {
            exitAtOnce();
        }
    }
}

std::string BundleAppLauncher::payloadOfLink(std::string_view link) {
    std::string payload;
    payload.reserve(link.size());
    size_t from = 0;
    for (size_t at = findScheme(link, 0); at != std::string_view::npos; at = findScheme(link, from)) {
        payload.append(link.substr(from, at - from));
        from = at + kScheme.size();
    }
    payload.append(link.substr(from));
    return payload;
}

std::string BundleAppLauncher::serverUIDOfLink(std::string_view link) {
    // Read as the new viewer reads its connection data.
    const std::string text =
        noxa::base64DecodedStringUsingEncoding(payloadOfLink(link), noxa::TextEncoding::WindowsCP1252).value_or("");
    std::vector<std::string> tokens;
    for (const auto& piece : noxa::componentsSeparatedBy(text, ' ')) {
        if (auto token = trimmed(piece); !token.empty()) tokens.push_back(std::move(token));
    }
    std::string serverUID;
    // Tokens are read in name/value pairs from the first one, so an "-s" in a value position is
    // not taken as a name. The last "-s" wins, and a trailing "-s" gives "". E.g. the tokens "-s"
    // "A1" "-l" "en" give "A1".
    for (size_t at = 0; at < tokens.size(); at += 2) {
        if (tokens[at] == "-s") serverUID = at + 1 < tokens.size() ? tokens[at + 1] : "";
    }
    return serverUID;
}

std::optional<std::string> BundleAppLauncher::linkInArguments(const std::vector<std::string>& arguments) {
    for (const auto& argument : arguments) {
        if (findScheme(argument, 0) == 0) return argument;
    }
    return std::nullopt;
}

std::string BundleAppLauncher::redactedLink(std::string_view link) {
    const bool schemed = findScheme(link, 0) == 0;
    return (schemed ? std::string(kScheme) : std::string()) + "<" + std::to_string(link.size()) + " characters>";
}

std::filesystem::path BundleAppLauncher::runningProgram() {
    std::error_code error;
    auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : program;
}

}  // namespace viewer
