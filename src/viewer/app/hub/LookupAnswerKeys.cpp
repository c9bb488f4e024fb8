#include "viewer/app/hub/LookupAnswerKeys.h"

#include "noxautils/config/Configuration.h"
#include "noxautils/log/Log.h"
#include "noxautils/security/PHPSecureString.h"
#include "noxautils/strings/TextEncoding.h"
#include "noxautils/strings/TextUtils.h"
#include "noxautils/xml/VuSimpleXML.h"

namespace viewer {

namespace {

// The two fixed parts of the key that deciphers a server entry's "smp",
// shared with the back end.
constexpr const char* kSmpKeyPrefixSetting = "viewer.server_password_key_prefix";
constexpr const char* kSmpKeySuffixSetting = "viewer.server_password_key_suffix";

// Elements of the lookup answer whose texts never reach a log.
constexpr std::string_view kLookupSecretElements[] = {
    "serverpasswd", "smp", "viewer_private_key", "viewer_public_key", "viewer_public_key_sign", "serverid_sign",
};

}  // namespace

bool LookupAnswerKeys::apply(const std::string& answer, ServerSessionData& session, bool decipherSmp) {
    const auto bytes = noxa::encodeText(answer, noxa::TextEncoding::WindowsCP1252);
    if (!bytes) return false;
    // Each answer names the gateway's server identifier afresh: the launch's
    // unless it gives one.
    const OptionalText previousServerID = session.lookup()->ServerID;
    const OptionalText serverUID = session.launch()->serverUID;
    session.updateLookup([&serverUID](LookupValues& values) { values.ServerID = serverUID; });
    LookupAnswerExtras extras;
    if (!applyLookupAnswer(*bytes, session, extras)) {
        session.updateLookup([&previousServerID](LookupValues& values) { values.ServerID = previousServerID; });
        return false;
    }
    if (decipherSmp) {
        session.updateLookup([&extras](LookupValues& values) {
            auto& servers = values.servers;
            for (size_t i = 0; i < servers.size() && i < extras.serverSmp.size(); ++i) {
                std::string password = smpPassword(extras.serverSmp[i], servers[i].UID);
                if (!password.empty()) servers[i].ServerPasswd = std::move(password);
            }
        });
    }
    keys_.update([&extras](KeyTexts& keys) {
        if (extras.serverIDSignature) keys.serverIDSignature = extras.serverIDSignature;
        if (extras.viewerPublicKeyPEMBase64) keys.viewerPublicKeyPEMBase64 = extras.viewerPublicKeyPEMBase64;
        if (extras.viewerPublicKeySignature) keys.viewerPublicKeySignature = extras.viewerPublicKeySignature;
        if (extras.viewerPrivateKeyPEMBase64) keys.viewerPrivateKeyPEMBase64 = extras.viewerPrivateKeyPEMBase64;
    });
    return true;
}

std::string LookupAnswerKeys::smpPassword(const OptionalText& smp, const OptionalText& uid) {
    if (isBlank(smp)) {
        noxa::log::info("Viewer::processGetServerByIdResponse - Smp is empty...");
        return {};
    }
    const std::string message = smp->size() > kSmpHeadLength ? smp->substr(kSmpHeadLength) : std::string();
    if (!noxa::hasContent(message)) {
        noxa::log::info("Viewer::processGetServerByIdResponse - message is empty...");
        return {};
    }
    const noxa::Configuration& configuration = noxa::Configuration::shared();
    const noxa::PHPSecureString cipher(configuration.get(kSmpKeyPrefixSetting) + uid.value_or("") +
                                       configuration.get(kSmpKeySuffixSetting));
    std::string password;
    noxa::VuSimpleXML::FindVariableString(cipher.DecryptString(message), "p", password, "", false);
    return password;
}

std::string LookupAnswerKeys::redact(std::string answer) {
    // One pass, and a capped length: the answer comes from whoever answers
    // the lookup address and may be megabytes long.
    return redactedAnswer(answer, kLookupSecretElements);
}

}  // namespace viewer
