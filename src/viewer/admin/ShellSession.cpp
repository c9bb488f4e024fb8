/*
 * Drives the session's remote command line. Requests go out as short tagged texts through the
 * weakly held packet sender. The agent's replies come back through HandleNewSystemShellPacket,
 * which decodes them, checks their magic id against the ids this object issued and forwards them
 * to the listener. Opening a shell records a fresh id as both the latest and an issued one, and
 * later commands, breaks and closes carry the latest id. The listener is locked from its weak
 * pointer once per reply and called outside mutex_. Welcome lines come from the injected text
 * lookup and facts.
 */
#include "viewer/admin/ShellSession.h"

#include <algorithm>

#include "noxautils/log/Log.h"
#include "noxautils/strings/TextEncoding.h"
#include "noxautils/strings/TextUtils.h"
#include "noxautils/xml/TextScan.h"
#include "noxautils/xml/VuSimpleXML.h"
#include "viewer/feature/MagicId.h"
#include "viewer/feature/SessionEventCodes.h"

namespace viewer {

namespace {

// Launch flavour whose product is the second brand.
constexpr int64_t kSecondBrandFlavour = 7;
constexpr std::string_view kProductPlaceholder = "#productname#";

// Each search resumes after the inserted text, so a replacement containing `from` is not expanded
// again; for example, "a #productname# b" becomes "a X b" in one pass.
std::string replaceAll(std::string text, std::string_view from, std::string_view to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

}  // namespace

ShellSession::ShellSession(std::weak_ptr<PacketSender> session, std::function<ShellWelcomeFacts()> facts,
                           std::function<std::string(const std::string&)> text)
    : session_(std::move(session)), facts_(std::move(facts)), text_(std::move(text)) {}

void ShellSession::setListener(std::weak_ptr<ShellSessionListener> listener) {
    std::lock_guard lock(mutex_);
    listener_ = std::move(listener);
}

std::shared_ptr<ShellSessionListener> ShellSession::listener() const {
    std::lock_guard lock(mutex_);
    return listener_.lock();
}

std::string ShellSession::latestMagicId() const {
    std::lock_guard lock(mutex_);
    return latestMagicId_;
}

void ShellSession::send(uint32_t type, std::string_view text) const {
    // Once the sender is gone, every request and event is dropped without error.
    if (const auto session = session_.lock()) session->sendPacketWithType(type, text);
}

void ShellSession::addEvent(uint32_t event, const std::string& text) const {
    if (const auto session = session_.lock()) session->addSessionEvent(event, text, 0);
}

void ShellSession::initializeRmtSysShellCmd(const std::string& shellType) {
    const std::string magicId = "MID" + genMagicId();
    {
        // The id is recorded before the open goes out, so the started reply, which arrives on
        // another queue, already finds it among the issued ids.
        std::lock_guard lock(mutex_);
        latestMagicId_ = magicId;
        issuedMagicIds_.push_back(magicId);
    }
    send(kOpen, "<magicid>" + magicId + "</magicid><shelltype>" + shellType + "</shelltype>");
    addEvent(SessionEventCodes::COMMAND_LINE_OPENED, "");
}

void ShellSession::closeRmtSysShellCmd() {
    // The flag is cleared before the close is sent, and the close still names the latest id.
    shellStarted_.store(false);
    send(kClose, "<magicid>" + latestMagicId() + "</magicid>");
}

void ShellSession::sendCommandLine(const std::string& text) {
    // The back end keeps every typed line of the session.
    addEvent(SessionEventCodes::COMMAND_LINE_SENT, text);
    send(kCommand, "<magicid>" + latestMagicId() + "</magicid><cmd>" + text + "\n</cmd>");
}

void ShellSession::sendShellCtrlBreak() {
    send(kCommand, "<magicid>" + latestMagicId() + "</magicid><ctrlbreak>true</ctrlbreak>");
}

void ShellSession::sendScript(const std::string& text, const std::string& /*extension*/) {
    addEvent(SessionEventCodes::SCRIPT_SENT, text);
    send(kCommand, "<magicid>" + latestMagicId() + "</magicid><cmd>" + noxa::xmlSimpleEscape(text + "\n") + "</cmd>");
}

void ShellSession::sendQueryPowerShellInstalled() { send(kPowerShell, "<query>is_powershell_installed</query>"); }

std::optional<std::string> ShellSession::element(std::string_view reply, std::string_view name) {
    std::string value;
    if (!noxa::VuSimpleXML::FindVariableString(reply, name, value, "", false)) return std::nullopt;
    return noxa::xmlSimpleUnescape(value);
}

bool ShellSession::isOwnShell(std::string_view reply) const {
    // The id is read without the lock; only the search of the issued list holds mutex_.
    const auto magicId = element(reply, "magicid");
    if (!magicId) return false;
    std::lock_guard lock(mutex_);
    return std::find(issuedMagicIds_.begin(), issuedMagicIds_.end(), *magicId) != issuedMagicIds_.end();
}

std::string ShellSession::productName(const ShellWelcomeFacts& facts) {
    if (facts.flavour == kSecondBrandFlavour) return "Jessa Wexo";
    if (facts.isQUIL) return "Quil";
    return "Steerwell";
}

bool ShellSession::isPowerShell5Version(const std::optional<std::string>& version) {
    if (!version) return false;
    const std::string_view text = *version;
    // Only the text before the first dot is scanned, or the whole text when there is no dot.
    // "5.1.19041" reads 5 and gives true, "4.0" gives false, and a major part that does not scan
    // counts as 0.
    const auto major = noxa::scanInteger<int64_t>(text.substr(0, text.find('.')));
    return major.value_or(0) > 4;
}

void ShellSession::HandleNewSystemShellPacket(uint32_t type, noxa::ByteView data) {
    // Windows-1252 gives every byte a character, so this never fails.
    const std::string reply = noxa::decodeText(data, noxa::TextEncoding::WindowsCP1252).value_or(std::string());
    // Fetched once, so every callback for this reply goes to the same listener even if another is
    // set meanwhile; it may be null.
    const auto to = listener();
    switch (type) {
        case kOpen:
            if (!isOwnShell(reply)) {
                noxa::log::info("ShellSession - a shell start under an id never issued here is ignored");
                return;
            }
            // Set only for a reply carrying an issued id, and before the welcome is shown.
            shellStarted_.store(true);
            handleStarted(reply, to.get());
            return;
        case kCommand: {
            // Any shell of this session: output of an older one still shows.
            if (!isOwnShell(reply)) {
                noxa::log::info("ShellSession - shell output under an id never issued here is ignored");
                return;
            }
            const auto output = element(reply, "data");
            // Output is forwarded only when the reply has a data element and a listener exists.
            if (output && to) to->HandleCmdOutputData(*output);
            return;
        }
        case kPowerShell: {
            // This reply is not checked against the issued ids. installed starts false, and both
            // values go to the listener together.
            bool installed = false;
            noxa::VuSimpleXML::FindVariableBool(reply, "powershell_installed", installed, false);
            const bool version5 = isPowerShell5Version(element(reply, "powershell_version"));
            if (to) {
                to->setPowerShellInstalled(installed);
                to->setIsPowerShell5(version5);
            }
            return;
        }
        default:
            return;
    }
}

void ShellSession::handleStarted(std::string_view reply, ShellSessionListener* to) {
    const auto found = element(reply, "shelltype");
    if (found) noxa::log::info("ProcessSystemShellPacket - ShellType found - {}", *found);
    // A reply without a shelltype counts as the normal shell.
    const std::string shellType = found.value_or(std::string(kNormalShell));
    // With no listener, nothing more is done, so neither the text lookup nor the facts are called.
    if (!to) return;
    // Without a text lookup, the separator is empty and the welcome falls back to its key.
    const std::string separator = text_ ? text_("viewer_sys_shell_welcome_separator") : std::string();
    const std::string welcomeKey = shellType == kPowerShellShell ? "viewer_sys_shell_welcome_powershell_line2"
                                                                 : "viewer_sys_shell_welcome_normal_shell_line1";
    const std::string welcome = replaceAll(text_ ? text_(welcomeKey) : welcomeKey, kProductPlaceholder,
                                           productName(facts_ ? facts_() : ShellWelcomeFacts{}));
    // The tab is cleared and its type set before the welcome is written between two separators.
    to->clearSystemShellOutput();
    to->setShellType(shellType);
    to->HandleCmdOutputData(separator);
    to->HandleCmdOutputData(welcome);
    to->HandleCmdOutputData(separator);
}

}  // namespace viewer
