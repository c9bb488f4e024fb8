/*
 * Turns the back end's lookup answer, decoded from Windows-1252 and parsed as XML, into a new
 * session lookup record plus extras the record does not hold. Tables pair element names with
 * member pointers, so one loop reads each group. Recording and given permissions change only when
 * their element has content. The "always" permissions are rewritten every time. Request and server
 * texts are copied as read. applyLookupAnswer copies the session's last record, overlays the
 * answer, takes a permissions stamp and then a request stamp, and publishes once before filling
 * the key texts into the extras.
 */
#include "viewer/backend/LookupAnswer.h"

#include <charconv>
#include <cmath>
#include <string_view>

#include "noxautils/log/Log.h"
#include "noxautils/strings/TextEncoding.h"
#include "noxautils/strings/TextUtils.h"
#include "noxautils/xml/TextScan.h"
#include "platform/XmlElement.h"

namespace viewer {

namespace log = noxa::log;
using platform::XmlElement;

namespace {

// The text of the root's first direct child of that name; absent when none.
OptionalText childText(const XmlElement& parent, std::string_view name) {
    // Only the first match is used and later elements of the same name are ignored; an empty
    // element gives a present empty string, not an absent one.
    const auto children = parent.elementsForName(name);
    if (children.empty()) return std::nullopt;
    return children.front().stringValue();
}

// Like childText, but blank text becomes absent so callers can test it with if; text with content
// is kept untrimmed, so " 7 " stays " 7 ".
OptionalText contentOf(const XmlElement& parent, std::string_view name) {
    OptionalText text = childText(parent, name);
    if (isBlank(text)) return std::nullopt;
    return text;
}

// Permissions set only when the answer's element is not blank.
struct BoolPermission {
    std::string_view element;
    bool SessionPermissions::*field;
};
// A row whose element is blank leaves the member as it was, while a present "0" sets it to false.
constexpr BoolPermission kRecordingPermissions[] = {
    {"flv_allow_recording", &SessionPermissions::AllowRecording},
    {"flv_allow_stop_recording", &SessionPermissions::AllowStopRecording},
    {"flv_auto_start_recording", &SessionPermissions::AllowStartRecording},
    {"flv_auto_upload_recording", &SessionPermissions::AllowAutoUploadRecording},
};
// Same rule as the recording table: absent or blank elements keep the current value, and any text
// with content goes through booleanValue.
constexpr BoolPermission kGivenPermissions[] = {
    {"allow_session_transfer", &SessionPermissions::AllowSessionTransfer},
    {"allow_send_customer_surveys", &SessionPermissions::AllowSendCustomerSurveys},
    {"allow_service_remote_deployment", &SessionPermissions::AllowServiceRemoteDeployment},
    {"allow_session_report_email", &SessionPermissions::AllowSessionReportEmail},
    {"deny_sysinfo_access", &SessionPermissions::DenySystemInfoTab},
    {"deny_sysshell_access", &SessionPermissions::DenySystemShellTab},
    {"deny_remotedesktop_access", &SessionPermissions::DenyRemoteDesktopTab},
    {"deny_filetransfer_access", &SessionPermissions::DenyFTPTab},
    {"deny_rdp_tunnel_access", &SessionPermissions::DenyRDPTunnelAccess},
    {"deny_tcp_port_forward_access", &SessionPermissions::DenyTCPPortForwardAccess},
    {"deny_regedit_access", &SessionPermissions::DenyRegEditTab},
    {"disable_client_permissions", &SessionPermissions::DisableClientPermissions},
    {"disable_chat_access", &SessionPermissions::DisableChatAcess},
    {"disable_remotedesktop_access", &SessionPermissions::DisableRemoteDesktopAccess},
    {"disable_filetransfer_access", &SessionPermissions::DisableFileTransferAccess},
    {"disable_sysshell_access", &SessionPermissions::DisableSystemShellAccess},
    {"disable_sysinfo_access", &SessionPermissions::DisableSystemInfoAccess},
    {"disable_view_only_access", &SessionPermissions::DisableViewOnlyAccess},
    {"disable_laser_pointer_access", &SessionPermissions::DisableLaserPointerAccess},
    {"disable_block_remote_keyb_mouse_access", &SessionPermissions::DisableBlockRemoteInputAccess},
    {"disable_blank_screen_access", &SessionPermissions::DisableBlankScreen},
    {"disable_change_ts_session", &SessionPermissions::DisableChangeTSSession},
    {"disable_emergency_reboot_access", &SessionPermissions::DisableEmergencyReboot},
    {"disable_transfer_invite_session_access", &SessionPermissions::DisableTransferInviteSessionAccess},
    {"disable_session_pause_access", &SessionPermissions::DisableSessionPauseAccess},
    {"disable_send_survey_access", &SessionPermissions::DisableSendSurveysAccess},
    {"disable_use_rdp_access", &SessionPermissions::DisableUseRDPAccess},
    {"disable_port_fw_access", &SessionPermissions::DisablePortFWAccess},
    {"disable_regedit_access", &SessionPermissions::DisableRegEditAccess},
};
// Permissions rewritten by every answer: a missing element is false.
constexpr BoolPermission kAlwaysPermissions[] = {
    {"disable_share_my_screen", &SessionPermissions::DisableShareMyScreen},
    {"disable_share_control_my_screen", &SessionPermissions::DisableShareControlMyScreen},
    {"disable_run_local_batch_scripts", &SessionPermissions::DisableRunLocalBash},
    {"disable_powershell_access", &SessionPermissions::DisableSystemShellPowerShell},
    {"disable_vault_access", &SessionPermissions::DisableVault},
    {"disable_lockwell_access", &SessionPermissions::DisableLockwell},
    {"enable_lockwell_sso_login", &SessionPermissions::EnableLockwellSSOLogin},
};

// Read with contentOf into a freshly cleared record, so a blank or missing element leaves its
// field absent.
struct RequestText {
    std::string_view element;
    OptionalText CustomerRequestInfo::*field;
};
constexpr RequestText kRequestTexts[] = {
    {"techname", &CustomerRequestInfo::techName},
    {"techphotourl", &CustomerRequestInfo::techPhotoURL},
    {"idrequest", &CustomerRequestInfo::requestID},
    {"customername", &CustomerRequestInfo::customerName},
    {"customeremail", &CustomerRequestInfo::customerEmail},
    {"customernumber", &CustomerRequestInfo::customerNumber},
    {"computername", &CustomerRequestInfo::computerName},
    {"computerdomain", &CustomerRequestInfo::computerDomain},
    {"problemdescription", &CustomerRequestInfo::problemDescription},
    {"tmp_notes", &CustomerRequestInfo::sessionNotes},
};

// Read with childText, so unlike the request texts an empty element gives a present empty string.
struct ServerText {
    std::string_view element;
    OptionalText ServerInfo::*field;
};
constexpr ServerText kServerTexts[] = {
    {"name", &ServerInfo::Name},
    {"port", &ServerInfo::Port},
    {"uid", &ServerInfo::UID},
    {"gatewayip", &ServerInfo::GatewayIP},
    {"gatewaytcpport", &ServerInfo::GatewayTCPPort},
    {"gatewayhttpport", &ServerInfo::GatewayHttpPort},
    {"gatewayudpport", &ServerInfo::GatewayUPPPort},
    {"perconngwbandwidth", &ServerInfo::PerConnGWBandwidth},
    {"gatewayalttcpport", &ServerInfo::GatewayTCPAlternativePort},
};

// Replaces the field only when the element has content; otherwise the value carried over from the
// last record stays.
void setWhenGiven(OptionalText& field, const XmlElement& root, std::string_view element) {
    if (auto text = contentOf(root, element)) field = std::move(text);
}

void readPermissions(const XmlElement& root, SessionPermissions& permissions) {
    for (const auto& p : kRecordingPermissions) {
        if (const auto text = contentOf(root, p.element)) permissions.*p.field = booleanValue(text);
    }
    if (const auto text = contentOf(root, "flv_recording_idle_timeout")) {
        // Text with content but no leading number stores 0 rather than keeping the old timeout.
        permissions.RecordingIdleTimeout = integerValue(text);
    }
    for (const auto& p : kGivenPermissions) {
        if (const auto text = contentOf(root, p.element)) permissions.*p.field = booleanValue(text);
    }
    if (auto text = contentOf(root, "initial_tab")) permissions.InitialTab = std::move(text);
    // childText, not contentOf: a missing or blank element reads false and overwrites the previous
    // value.
    for (const auto& p : kAlwaysPermissions) permissions.*p.field = booleanValue(childText(root, p.element));
}

// Returns without calling updateInactivity when neither element has content; otherwise one update
// sets only the values given, so a close timeout alone leaves the pause timeout as it was.
void readInactivity(const XmlElement& root, ServerSessionData& session) {
    const auto timeout = contentOf(root, "session_idle_timeout_close");
    const auto autoPause = contentOf(root, "session_idle_timeout_pause");
    if (!timeout && !autoPause) return;
    session.updateInactivity([&](InactivitySettings& settings) {
        if (timeout) settings.sessionInactivityTimeout = integerValue(timeout);
        if (autoPause) settings.sessionInactivityAutoPauseTimeout = integerValue(autoPause);
    });
}

// Built from scratch for every answer, so missing elements read 0, false or absent instead of
// carrying over.
SessionSurveyData readSurvey(const XmlElement& root) {
    SessionSurveyData survey;
    // Any nonzero leading integer turns the flag on, so "2" and "-1" both show the survey.
    survey.showSessionSurvey = integerValue(childText(root, "session_survey_show")) != 0;
    survey.sessionSurveyMandatory = integerValue(childText(root, "session_survey_mandatory")) != 0;
    // For example, "480.5" gives 480.5 and "auto" gives 0.
    survey.sessionSurveyPopupWidth = realValue(childText(root, "session_survey_popup_width"));
    survey.sessionSurveyPopupHeight = realValue(childText(root, "session_survey_popup_height"));
    survey.sessionSurveyQuestion = childText(root, "session_survey_question");
    survey.sessionSurveyURL = childText(root, "session_survey_url");
    survey.sendMandatoryCustomerSurvey = integerValue(childText(root, "send_mandatory_customer_survey")) != 0;
    survey.mandatoryCustomerSurveyURL = childText(root, "mandatory_customer_survey_url");
    return survey;
}

// smp is written even when the entry has no "smp" element, as absent, so the caller's slot for
// this entry is always filled.
ServerInfo readServer(const XmlElement& server, OptionalText& smp) {
    ServerInfo info;
    for (const auto& t : kServerTexts) info.*t.field = childText(server, t.element);
    // The loop breaks after the first "ips" list; ip elements without content are skipped, so an
    // ip holding only a blank adds nothing.
    for (const auto& ips : server.elementsForName("ips")) {
        for (const auto& ip : ips.elementsForName("ip")) {
            std::string address = ip.stringValue();
            if (noxa::hasContent(address)) info.AvailableIPAddresses.push_back(std::move(address));
        }
        break;  // the first "ips" only
    }
    info.ServerPasswd = childText(server, "serverpasswd");
    smp = childText(server, "smp");
    return info;
}

}  // namespace

bool isBlank(const OptionalText& text) { return !text || !noxa::hasContent(*text); }

int32_t integerValue(const OptionalText& text) {
    if (!text) return 0;
    return noxa::scanInteger<int32_t>(*text).value_or(0);
}

bool booleanValue(const OptionalText& text) {
    if (!text) return false;
    std::string_view rest(*text);
    // find_first_not_of gives npos for all-blank text; min clamps it to the size, so the view
    // empties instead of overrunning.
    rest.remove_prefix(std::min(rest.size(), rest.find_first_not_of(" \t\n\r\v\f")));
    if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) rest.remove_prefix(1);
    // One sign and then the leading zeros go: "-1" reads from '1' and is true, "007" reads from
    // '7' and is true, and "000" empties and is false.
    rest.remove_prefix(std::min(rest.size(), rest.find_first_not_of('0')));
    if (rest.empty()) return false;
    const char first = rest.front();
    // For example, "true" and "Yes" are true, while "no", "false" and "0x1" (reading 'x' after the
    // zero) are false.
    return first == 'Y' || first == 'y' || first == 'T' || first == 't' || (first >= '1' && first <= '9');
}

double realValue(const OptionalText& text) {
    if (!text) return 0;
    std::string_view rest(*text);
    rest.remove_prefix(std::min(rest.size(), rest.find_first_not_of(" \t\n\r\v\f")));
    // std::from_chars does not accept a leading '+', so it is dropped here; a '-' is left for
    // from_chars to read.
    if (!rest.empty() && rest.front() == '+') rest.remove_prefix(1);
    // Only a plain decimal number: "inf", "nan" and hexadecimal forms read 0.
    if (rest.empty() || !((rest.front() >= '0' && rest.front() <= '9') || rest.front() == '.' || rest.front() == '-')) {
        return 0;
    }
    double value = 0;
    // Reads the longest number at the start and ignores the rest, so "12.5px" gives 12.5. A lone
    // "-" or ".", or an out-of-range value, fails and reads 0.
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), value, std::chars_format::general);
    if (error != std::errc() || !std::isfinite(value)) return 0;
    return value;
}

bool applyLookupAnswer(noxa::ByteView answer, ServerSessionData& session, LookupAnswerExtras& extras) {
    const auto text = noxa::decodeText(answer, noxa::TextEncoding::WindowsCP1252);
    // A decoding failure and a parse failure both reach the false return, before the session or
    // the extras are touched.
    const auto root = text ? XmlElement::parse(*text) : std::nullopt;
    if (!root) {
        log::error("LookupAnswer::applyLookupAnswer - the lookup answer is not an XML document");
        return false;
    }

    // The answer's record starts from the last one: what it does not name
    // stays as it was.
    LookupValues values = *session.lookup();
    // Cleared so request texts from an earlier answer cannot survive one that omits them.
    values.customerRequest = CustomerRequestInfo{};
    for (const auto& t : kRequestTexts) values.customerRequest.*t.field = contentOf(*root, t.element);

    // Starts from the session's current permissions, not from the copy of the last record.
    values.permissions = session.permissions();
    readPermissions(*root, values.permissions);
    // Taken once the permissions are read; the request stamp is taken later, after the request key
    // and ID are set.
    values.permissionsStamp = session.nextStamp();
    // Writes straight to the session's inactivity record, before the lookup record is published.
    readInactivity(*root, session);
    values.disableHFTLSCheck = booleanValue(childText(*root, "disable_hf_tls_check"));

    setWhenGiven(values.ViewerOnlineHelpURL, *root, "viewer_online_help_url");
    setWhenGiven(values.ServerID, *root, "serverid");
    // Key and ID start from the session's current values and are replaced only by non-blank
    // "requestkey" and "requestid".
    values.RequestKey = session.RequestKey();
    values.RequestID = session.RequestID();
    setWhenGiven(values.RequestKey, *root, "requestkey");
    setWhenGiven(values.RequestID, *root, "requestid");
    values.requestStamp = session.nextStamp();
    OptionalText uniqueIdentifier = contentOf(*root, "session_unique_identifier");
    // Falls back to RequestKey after it may have been replaced, so an answer with a key but no
    // identifier uses that new key.
    values.SessionUniqueIdentifier = uniqueIdentifier ? std::move(uniqueIdentifier) : values.RequestKey;

    values.sessionSurveyData = readSurvey(*root);

    // Servers and smp texts are rebuilt in step: emplace_back opens entry i's smp slot and
    // readServer fills it, so serverSmp[i] belongs to servers[i]. Only the first "servers" element
    // is read.
    values.servers.clear();
    extras.serverSmp.clear();
    if (const auto lists = root->elementsForName("servers"); !lists.empty()) {
        for (const auto& server : lists.front().elementsForName("server")) {
            values.servers.push_back(readServer(server, extras.serverSmp.emplace_back()));
        }
    }
    session.publishLookup(std::move(values));

    // The key texts are filled after publishing, and blank ones are absent.
    extras.serverIDSignature = contentOf(*root, "serverid_sign");
    extras.viewerPublicKeyPEMBase64 = contentOf(*root, "viewer_public_key");
    extras.viewerPublicKeySignature = contentOf(*root, "viewer_public_key_sign");
    extras.viewerPrivateKeyPEMBase64 = contentOf(*root, "viewer_private_key");
    return true;
}

}  // namespace viewer
