#include "viewer/admin/PrivilegesElevation.h"

#include "noxautils/log/Log.h"
#include "noxautils/security/SecretBytes.h"
#include "noxautils/strings/TextEncoding.h"
#include "noxautils/strings/TextUtils.h"
#include "viewer/feature/SystemCommandRecord.h"

namespace viewer {

namespace {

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
    std::string text = SystemCommandRecord::adminAccountText(username, password);
    // The record would carry no text for characters outside the code page.
    auto encoded = noxa::encodeText(text, noxa::TextEncoding::WindowsCP1252);
    const bool representable = encoded.has_value();
    if (encoded) noxa::SecretBytes(std::move(*encoded)).clear();
    if (!representable) {
        wipeText(text);
        noxa::log::error("PrivilegesElevation::RequestElevationWithCredentials - The account holds characters that "
                         "Windows-1252 cannot represent; nothing sent");
        return false;
    }
    noxa::Bytes record = SystemCommandRecord::extended(SystemCommandRecord::kRequestAdminWithAccount, text);
    wipeText(text);
    connection->sendPacketWithType(SystemCommandRecord::kPacketType, std::move(record));
    noxa::log::info("PrivilegesElevation::RequestElevationWithCredentials - Request sent");
    return true;
}

bool PrivilegesElevation::canConfirm(bool technicianProvides, std::string_view username, std::string_view password) {
    return !technicianProvides || (noxa::hasContent(username) && noxa::hasContent(password));
}

}  // namespace viewer
