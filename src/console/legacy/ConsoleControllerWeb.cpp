// The classic window's log upload, support chat, chats with a device's
// user and web panes.

#include <cctype>
#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>

#include "console/backend/ComServerAnswer.h"
#include "console/common/NoxaLanguage.h"
#include "console/legacy/ConsoleController.h"
#include "console/signin/UserData.h"
#include "noxautils/log/Log.h"
#include "noxautils/strings/Base64.h"
#include "noxautils/strings/TextUtils.h"
#include "noxautils/xml/VuSimpleXML.h"

namespace console {

namespace log = noxa::log;

namespace {

// Letters, digits and "-._~" stay; every other byte is written "%XX".
std::string queryValueEncoded(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    // Works byte by byte, so a UTF-8 character becomes several escapes. Example: a space is 0x20,
    // its high nibble 2 and low nibble 0 give "%20"; "pt-BR" passes unchanged.
    for (const char c : text) {
        // The cast keeps bytes above 127 from reaching isalnum as negative values.
        const auto u = static_cast<unsigned char>(c);
        if (std::isalnum(u) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += c;
        } else {
            out += '%';
            out += kHex[u >> 4];
            out += kHex[u & 0x0F];
        }
    }
    return out;
}

// Only http and https addresses leave the console for the browser or a web
// view.
bool isWebAddress(std::string_view address) {
    std::string scheme;
    for (const char c : address.substr(0, address.find(':'))) {
        scheme += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return address.find(':') != std::string_view::npos && (scheme == "http" || scheme == "https") &&
           address.substr(scheme.size()).starts_with("://");
}

// "scheme://host" of an address for logs: links may carry keys.
std::string schemeAndHost(std::string_view address) {
    const size_t scheme = address.find("://");
    if (scheme == std::string_view::npos) return "(no address)";
    // Everything from the first "/", "?" or "#" after "://" is dropped, so paths and queries stay
    // out of the log; with none of them the whole address is kept.
    const size_t end = address.find_first_of("/?#", scheme + 3);
    return std::string(address.substr(0, end));
}

// Selects the console's own log files by name prefix; any other file in the logs folder is never
// sent.
bool isConsoleOwnLog(const std::string& name) {
    return name.starts_with(ConsoleController::kLogFilePrefix) ||
           name.starts_with(ConsoleController::kCurrentLogFilePrefix);
}

}  // namespace

// MARK: addresses

std::string ConsoleController::pageAddress(const std::string& url, const std::string& language) {
    std::string address = url;
    // "&amp;" is decoded first, so an address taken from markup gets real separators before the
    // query is searched.
    noxa::replaceAll(address, "&amp;", "&");
    noxa::replaceAll(address, "3099099", "5000000");
    const size_t fragment = address.find('#');
    const size_t query = address.find('?');
    // With no "?", or with the first "?" inside the fragment, the address comes back without a
    // language: the parameter only joins an existing query.
    if (query == std::string::npos || (fragment != std::string::npos && query > fragment)) return address;
    // The parameter goes at the query's end, before any "#". Example: "p?x=1#f" with language "en"
    // becomes "p?x=1&lang=en#f", and "p?" becomes "p?lang=en", since an empty query takes no "&".
    const size_t end = fragment == std::string::npos ? address.size() : fragment;
    const bool emptyQuery = end == query + 1;
    address.insert(end, (emptyQuery ? "" : "&") + std::string("lang=") + queryValueEncoded(language));
    return address;
}

// Example: "s" gives "s?new=1" and "s?a=b" gives "s?a=b&new=1". appSwitchNavigationStaysInView
// uses the same result to recognise the switcher's own page.
std::string ConsoleController::appSwitchAddress(const std::string& appSwitchURL) {
    const bool hasQuery = appSwitchURL.find('?') != std::string::npos;
    return appSwitchURL + (hasQuery ? "&new=1" : "?new=1");
}

std::string ConsoleController::chatCloseAddress(const std::string& chatURL, const std::string& token) {
    // Keeps the chat's scheme and host, then adds a fixed path with the token as its query. An
    // address without "://", or one that starts with it, yields an empty string, which
    // webWindowWillClose later rejects.
    const size_t schemeEnd = chatURL.find("://");
    if (schemeEnd == std::string::npos || schemeEnd == 0) return {};
    const size_t authorityStart = schemeEnd + 3;
    const size_t authorityEnd = chatURL.find_first_of("/?#", authorityStart);
    std::string authority = chatURL.substr(authorityStart, authorityEnd == std::string::npos
                                                               ? std::string::npos
                                                               : authorityEnd - authorityStart);
    // The host alone: no user information and no port.
    if (const size_t at = authority.rfind('@'); at != std::string::npos) authority.erase(0, at + 1);
    // A bracketed IPv6 host keeps its brackets and loses only what follows "]". Any other host is
    // cut at its first colon, so "user@host:8443" ends as "host".
    if (!authority.empty() && authority.front() == '[') {
        authority.erase(authority.find(']') + 1);
    } else if (const size_t colon = authority.find(':'); colon != std::string::npos) {
        authority.erase(colon);
    }
    if (authority.empty()) return {};
    return chatURL.substr(0, schemeEnd) + "://" + authority + "/chat/closeChat?token=" + queryValueEncoded(token);
}

// Every address bound for the browser passes here. `what` only names the link in the warning, and
// the warning logs the scheme and host alone.
void ConsoleController::openWebAddress(const char* what, const std::string& url) {
    if (!isWebAddress(url)) {
        log::warning("Not opening the {} address: not a web address ({})", what, schemeAndHost(url));
        return;
    }
    view_.openInBrowser(url);
}

// MARK: log upload

void ConsoleController::sendLogs(const std::string& requestId) {
    if (requestId.empty()) return;
    // Kept because SendLog runs once per file and sends it with each file as idlogrequest.
    logRequestId_ = requestId;
    std::error_code error;
    std::vector<std::filesystem::path> files;
    bool listed = false;
    // Iteration stops at the first error. `listed` stays false for a folder with no entries, which
    // is treated like a missing folder.
    for (std::filesystem::directory_iterator entries(services_.logsFolder, error), end; !error && entries != end;
         entries.increment(error)) {
        listed = true;
        if (isConsoleOwnLog(entries->path().filename().string())) files.push_back(entries->path());
    }
    if (error || !listed) {
        log::info("ConsoleController::sendLogs - No log folder content at {}", services_.logsFolder.string());
        return;
    }
    // The listing's order is the file system's; the daily files sort by
    // date.
    std::sort(files.begin(), files.end());
    // logsArray_ is the queue of files still to send. logsCount_ is the total, and every file's
    // call reports it as file_count.
    logsArray_.assign(files.begin(), files.end());
    logsCount_ = static_cast<uint32_t>(logsArray_.size());
    // Only the first file goes out here. handleSendLogResponse sends each next one, so the uploads
    // run one at a time, in sorted order.
    if (!logsArray_.empty()) SendLog();
}

void ConsoleController::SendLog() {
    if (logsArray_.empty()) return;
    const std::filesystem::path file = logsArray_.front();
    // sendLogs_ always names the latest call, which handleSendLogResponse describes on failure.
    sendLogs_ = newCall(false);
    sendLogs_->addParam("username", userData_ ? userData_->Username : std::string());
    sendLogs_->addParam("loginkey", userData_ ? userData_->LoginKey : std::string());
    sendLogs_->addParam("action", kSendLogAction);
    sendLogs_->addParam("version", kVersion);
    sendLogs_->addParam("idlogrequest", logRequestId_);
    sendLogs_->addParam("file_count", std::to_string(logsCount_));
    sendLogs_->addParam("file_name", file.filename().string());
    // The whole file is read into memory and sent base64-encoded in a single parameter. An
    // unreadable file is still announced, with size 0 and no content.
    std::ifstream stream(file, std::ios::binary);
    if (stream) {
        const noxa::Bytes bytes{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
        sendLogs_->addParam("file_size", std::to_string(bytes.size()));
        sendLogs_->addParam("file_content", noxa::base64Encode(bytes, noxa::Base64Padding::Dash));
    } else {
        sendLogs_->addParam("file_size", "0");
    }
    logCalls_.push_back(sendLogs_);
    sendLogs_->callComServerURL(services_.webServiceURL);
    // The file leaves the queue only after its call has started.
    logsArray_.pop_front();
}

void ConsoleController::handleSendLogResponse(const std::string& response) {
    // A failed file is logged and the queue still moves on, so one error does not stop the
    // remaining files.
    if (responseVariable(response, "retcode") == kSuccess) {
        log::info("Send logs call was success.");
    } else {
        log::error("VuComServerCommResponseReceived - Error Sending Logs: {}",
                   sendLogs_ ? sendLogs_->description() : std::string());
    }
    if (!logsArray_.empty()) SendLog();
}

// MARK: support chat

void ConsoleController::CheckChatStatus() {
    // This only ever hides the chat button, when there is no user data or no live-chat right;
    // nothing here shows it again.
    if (!userData_ || !userData_->CanStartLiveSupportChat) view_.setVisible(ConsoleElement::btnChat, false);
}

void ConsoleController::btnChatClick() {
    // The answer can arrive after the controller is gone; the weak pointer then drops it.
    std::weak_ptr<ConsoleController> weak = weak_from_this();
    view_.showAlert({text("chat"), text("start_chat_session"), "InformationIcon.png", {text("yes"), text("no")}},
                    [weak](int button) {
                        auto self = weak.lock();
                        // Button 0 is the first listed, "yes"; any other button closes the alert
                        // with no action.
                        if (!self || button != 0) return;
                        // A live-chat address from the user data opens directly; the server is
                        // asked only when there is none.
                        if (self->userData_ && noxa::hasContent(self->userData_->LiveChatSupportURL)) {
                            self->openWebAddress("live chat", self->userData_->LiveChatSupportURL);
                        } else {
                            self->GetChatUrl();
                        }
                    });
}

void ConsoleController::GetChatUrl() {
    getChat_ = newCall(false);
    getChat_->addParam("username", userData_ ? userData_->Username : std::string());
    getChat_->addParam("loginkey", userData_ ? userData_->LoginKey : std::string());
    getChat_->addParam("action", kChatAction);
    getChat_->addParam("lang", NoxaLanguage::getCurrentLanguage());
    getChat_->callComServerURL(services_.webServiceURL);
}

void ConsoleController::handleGetChatResponse(const std::string& response) {
    if (responseVariable(response, "retcode") != kSuccess) {
        log::error("VuComServerCommResponseReceived - Error Getting Chat URL: {}",
                   getChat_ ? getChat_->description() : std::string());
        return;
    }
    const auto url = responseVariable(response, "support_chat_url");
    // The server's address still has to pass the web-address check before the browser gets it.
    if (url && noxa::hasContent(*url)) {
        openWebAddress("support chat", *url);
    } else {
        log::error("Empty chat url!");
    }
}

// MARK: chats with a device's user

void ConsoleController::addChatWindow(const std::string& chatURL, const std::string& deviceName,
                                      const std::string& chatToken) {
    if (!isWebAddress(chatURL)) {
        log::warning("Not opening a chat window: not a web address ({})", schemeAndHost(chatURL));
        return;
    }
    // The close address is empty when no host was found, and webWindowWillClose then sends
    // nothing.
    view_.openChatWindow(chatURL, deviceName, chatCloseAddress(chatURL, chatToken));
}

void ConsoleController::webWindowWillClose(const std::string& closeAddress) {
    // Empty or non-web close addresses stop here, so such a chat closes without telling the
    // server.
    if (!isWebAddress(closeAddress)) return;
    auto call = newCall(false);
    closeChatCalls_.push_back(call);
    call->callComServerURL(closeAddress);
}

// MARK: web panes

void ConsoleController::loadURLContent(const std::string& url, bool appSwitch) {
    // The language is added first, and the check runs on the changed address.
    const std::string address = pageAddress(url, NoxaLanguage::getCurrentLanguage());
    if (!isWebAddress(address)) {
        log::info("Exception: not a web address ({})", schemeAndHost(address));
        return;
    }
    if (appSwitch) {
        view_.loadAppSwitch(address);
    } else {
        view_.loadWebView(address);
    }
}

void ConsoleController::btnHistoryClick() {
    // History goes through pageAddress and gains the language; the inbox below is checked and
    // loaded as given.
    if (!userData_ || !noxa::hasContent(userData_->SessionHistoryURL)) return;
    loadURLContent(userData_->SessionHistoryURL, false);
    // The web pane takes the place of the tabbed split view.
    view_.setVisible(ConsoleElement::webview, true);
    view_.setVisible(ConsoleElement::splitView, false);
}

void ConsoleController::btnInboxClick() {
    if (!userData_ || !noxa::hasContent(userData_->TicketInboxURL)) return;
    if (!isWebAddress(userData_->TicketInboxURL)) return;
    view_.loadWebView(userData_->TicketInboxURL);
    view_.setVisible(ConsoleElement::webview, true);
    view_.setVisible(ConsoleElement::splitView, false);
}

void ConsoleController::btnAdminAreaClick() {
    if (userData_ && noxa::hasContent(userData_->AdminAreaURL)) openWebAddress("admin area", userData_->AdminAreaURL);
}

void ConsoleController::btnAppSwitchClick() {
    // Acts as a toggle: each opening reloads the switcher page, while closing only hides it.
    // Without user data the panel still opens, with nothing loaded.
    if (!appSwitchShown_) {
        if (userData_) loadURLContent(appSwitchAddress(userData_->AppSwitchURL), true);
        view_.setVisible(ConsoleElement::vAppSwitch, true);
        appSwitchShown_ = true;
    } else {
        view_.setVisible(ConsoleElement::vAppSwitch, false);
        appSwitchShown_ = false;
    }
}

bool ConsoleController::appSwitchNavigationStaysInView(const std::string& url) {
    if (!userData_) return false;
    const std::string own = appSwitchAddress(userData_->AppSwitchURL);
    // The switcher's own page passes in either form, with or without the lang parameter that
    // loadURLContent adds. Any other address is refused in the view and, if it is a web address,
    // opened in the browser.
    if (url == own || url == pageAddress(own, NoxaLanguage::getCurrentLanguage())) return true;
    openWebAddress("application switcher link", url);
    return false;
}

}  // namespace console
