/*
 * Plays the agent's side of credential injection: the session information hands the viewer a key,
 * and describe turns a received system command encrypted with that key into a readable line about
 * the user name it held. Other packet types and commands give nothing, so describe can be tried on
 * every packet.
 */
#include "PeerCredentialInjection.h"

#include <algorithm>

#include "fixtures/admin/SystemCommandAgent.h"
#include "noxautils/security/VuSecureString.h"
#include "noxautils/strings/Base64.h"
#include "noxautils/strings/TextUtils.h"
#include "viewer/feature/SystemCommandRecord.h"

namespace devpeer {

namespace {

// The system command number that marks an injection; commands with any other number are ignored.
constexpr uint32_t kInjectionCommand = 20;

// The text between "<tag>" and "</tag>"; nothing without both.
std::optional<std::string> elementText(const std::string& text, const std::string& tag) {
    const std::string open = "<" + tag + ">";
    const std::string close = "</" + tag + ">";
    const size_t start = text.find(open);
    if (start == std::string::npos) return std::nullopt;
    // Searching only past the opening tag lets an empty element such as "<a></a>" give an empty
    // string.
    const size_t end = text.find(close, start + open.size());
    if (end == std::string::npos) return std::nullopt;
    return text.substr(start + open.size(), end - start - open.size());
}

}  // namespace

std::string PeerCredentialInjection::sessionInformation() {
    return "<credential_injection_key>" +
           noxa::base64Encode(noxa::bytesOf(kKey), noxa::Base64Padding::Dash) + "</credential_injection_key>";
}

std::optional<std::string> PeerCredentialInjection::describe(uint32_t type, noxa::ByteView body) {
    if (type != viewer::SystemCommandRecord::kPacketType) return std::nullopt;
    const auto command = fixtures::readSystemCommand(body);
    if (!command || command->command != kInjectionCommand) return std::nullopt;
    noxa::VuSecureString secure(noxa::bytesOf(kKey), noxa::VuSecureString::kCipherAES);
    // A missing text, or one that won't load with kKey, still gives a line, telling a key mismatch
    // apart from an unrelated packet.
    if (!command->text || !secure.LoadFromBase64(*command->text)) {
        return "the agent could not open a credential injection with its key";
    }
    const auto username = elementText(secure.GetText(), "username");
    const auto decoded = username ? noxa::base64DecodedStringUsingEncoding(*username, noxa::TextEncoding::WindowsCP1252)
                                  : std::nullopt;
    if (!decoded) return "the agent opened a credential injection without a readable user name";
    std::string line = "the agent opened a credential injection for the user name \"" + *decoded + "\"";
    // Vault credentials arrive base64 once more.
    if (const auto inner = noxa::base64DecodedStringUsingEncoding(*decoded, noxa::TextEncoding::WindowsCP1252);
        inner && !inner->empty() &&
        std::all_of(inner->begin(), inner->end(), [](char c) { return c >= 0x20 && c < 0x7F; })) {
        // Added only when the second decode gives non-empty printable ASCII, so a name that merely
        // decodes to binary adds nothing.
        line += " (base64 of \"" + *inner + "\")";
    }
    return line;
}

}  // namespace devpeer
