/*
 * Sends the two administrator-rights requests over a weakly held connection: each locks it,
 * returns false with a log line when it is gone, and otherwise sends one system-command record as
 * a packet of SystemCommandRecord::kPacketType. The credentialed request first checks that both
 * texts encode in Windows-1252, then builds the account text, wraps it in an extended record and
 * wipes the plain text before sending.
 */
#include "viewer/admin/PrivilegesElevation.h"

#include <utility>

#include "noxautils/log/Log.h"
#include "noxautils/security/SecretBytes.h"
#include "noxautils/strings/TextEncoding.h"
#include "noxautils/strings/TextUtils.h"
#include "viewer/feature/SystemCommandRecord.h"

namespace viewer {

namespace {

// Writes through a volatile pointer so the zeroing stores are not removed as dead before clear()
// empties the string.
void wipeText(std::string& text) {
    volatile char* bytes = text.data();
    for (size_t i = 0; i < text.size(); ++i) bytes[i] = 0;
    text.clear();
}

}  // namespace

bool PrivilegesElevation::RequestElevationWithoutCredentials() const {
    const auto connection = connection_.lock();
    if (!connection) {
        noxa::log::info("PrivilegesElevation::RequestElevationWithoutCredentials - No session to send on");
        return false;
    }
    connection->sendPacketWithType(SystemCommandRecord::kPacketType,
                                   SystemCommandRecord::basic(SystemCommandRecord::kRequestAdminRemoteUser));
    noxa::log::info("PrivilegesElevation::RequestElevationWithoutCredentials - Request sent");
    return true;
}

bool PrivilegesElevation::RequestElevationWithCredentials(std::string_view username, std::string_view password) const {
    const auto connection = connection_.lock();
    if (!connection) {
        noxa::log::info("PrivilegesElevation::RequestElevationWithCredentials - No session to send on");
        return false;
    }
    // The record would carry no text for characters outside the code page.
    if (unrepresentableField(username, password) != AccountField::None) {
        noxa::log::error("PrivilegesElevation::RequestElevationWithCredentials - The account holds characters that "
                         "Windows-1252 cannot represent; nothing sent");
        return false;
    }
    std::string text = SystemCommandRecord::adminAccountText(username, password);
    noxa::Bytes record = SystemCommandRecord::extended(SystemCommandRecord::kRequestAdminWithAccount, text);
    // The account text is wiped as soon as the record holds it; only the record goes to the
    // connection.
    wipeText(text);
    connection->sendPacketWithType(SystemCommandRecord::kPacketType, std::move(record));
    noxa::log::info("PrivilegesElevation::RequestElevationWithCredentials - Request sent");
    return true;
}

PrivilegesElevation::AccountField PrivilegesElevation::unrepresentableField(std::string_view username,
                                                                           std::string_view password) {
    // The user name is checked before the password, so when both fail UserName is reported.
    for (const auto& [field, text] : {std::pair{AccountField::UserName, username},
                                      std::pair{AccountField::Password, password}}) {
        auto encoded = noxa::encodeText(text, noxa::TextEncoding::WindowsCP1252);
        if (!encoded) return field;
        // The password's encoded copy is wiped.
        noxa::SecretBytes(std::move(*encoded)).clear();
    }
    return AccountField::None;
}

bool PrivilegesElevation::canConfirm(bool technicianProvides, std::string_view username, std::string_view password) {
    // With technicianProvides false, empty texts still confirm; with it true, a blank password
    // gives false whatever the user name.
    return !technicianProvides || (noxa::hasContent(username) && noxa::hasContent(password));
}

}  // namespace viewer
