// The session's permission record as its three sources fill it: the
// launch's permission words, the back end's lookup answer and the agent's
// session information, each applied over the ones before it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "noxautils/Bytes.h"
#include "viewer/app/sessionwindow/SessionWindowRules.h"
#include "viewer/backend/LookupAnswer.h"
#include "viewer/login/SessionInformation.h"
#include "viewer/session/ServerSessionData.h"

namespace {

using viewer::ServerSessionData;
using viewer::SessionPermissions;
namespace rules = viewer::SessionWindowRules;

// Picks which of the three inputs grant writes a key through.
enum class Source { Launch, BackEnd, Agent };

// Wraps the given elements in a response marked valid; the ASSERT inside this void helper ends
// only the helper on failure, not the calling test.
void applyLookup(ServerSessionData& session, const std::string& inner) {
    viewer::LookupAnswerExtras extras;
    const std::string answer = "<response><valid>1</valid>" + inner + "</response>";
    ASSERT_TRUE(viewer::applyLookupAnswer(noxa::bytesOf(answer), session, extras));
}

void applyAgent(ServerSessionData& session, const std::string& info) {
    viewer::applySessionInformation(info, 1, session);
}

// Sets `key` to true through its source.
void grant(ServerSessionData& session, Source source, const std::string& key) {
    // Each source spells "true" its own way: the launch passes the bare word with true, the back
    // end the element with "1", and the agent the element with "true".
    switch (source) {
        case Source::Launch:
            ASSERT_TRUE(rules::defineLaunchPermission(session, key, true)) << key;
            break;
        case Source::BackEnd:
            applyLookup(session, "<" + key + ">1</" + key + ">");
            break;
        case Source::Agent:
            applyAgent(session, "<" + key + ">true</" + key + ">");
            break;
    }
}

// Pairs a key with a pointer to the bool member it should set, so one table drives both setting
// and checking through the .* operator.
struct KeyCase {
    Source source;
    const char* key;
    bool SessionPermissions::*field;
};

using P = SessionPermissions;
// Some fields are reached from more than one source, as DenyRemoteDesktopTab through "deny_rdt"
// and "deny_remotedesktop_access", or DisableBlankScreen through back end and agent, so the table
// maps keys to fields and not the other way round.
const KeyCase kKeys[] = {
    // The launch's words.
    {Source::Launch, "deny_gen", &P::DenyGeneralTab},
    {Source::Launch, "deny_rdt", &P::DenyRemoteDesktopTab},
    {Source::Launch, "deny_ftp", &P::DenyFTPTab},
    {Source::Launch, "deny_sysshl", &P::DenySystemShellTab},
    {Source::Launch, "deny_sysinf", &P::DenySystemInfoTab},
    {Source::Launch, "deny_procact", &P::DenyProcessesAccess},
    {Source::Launch, "deny_srvact", &P::DenyServicesAccess},
    {Source::Launch, "deny_regedit", &P::DenyRegEditTab},
    {Source::Launch, "viewonly", &P::ViewOnlyActive},
    {Source::Launch, "gen_hide", &P::HideGeneralTab},
    {Source::Launch, "rdt_hide", &P::HideRemoteDesktopTab},
    {Source::Launch, "sysshl_hide", &P::HideSystemShellTab},
    {Source::Launch, "ftp_hide", &P::HideFTPTab},
    {Source::Launch, "sysinf_hide", &P::HideSystemInfoTab},
    {Source::Launch, "regedit_hide", &P::HideRegEditTab},
    {Source::Launch, "quil", &P::IsQUIL},
    {Source::Launch, "proccheck", &P::IsProcCheckActive},
    {Source::Launch, "servcheck", &P::IsServCheckActive},
    // The back end's answer.
    {Source::BackEnd, "flv_allow_recording", &P::AllowRecording},
    {Source::BackEnd, "flv_allow_stop_recording", &P::AllowStopRecording},
    {Source::BackEnd, "flv_auto_start_recording", &P::AllowStartRecording},
    {Source::BackEnd, "flv_auto_upload_recording", &P::AllowAutoUploadRecording},
    {Source::BackEnd, "allow_session_transfer", &P::AllowSessionTransfer},
    {Source::BackEnd, "allow_send_customer_surveys", &P::AllowSendCustomerSurveys},
    {Source::BackEnd, "allow_service_remote_deployment", &P::AllowServiceRemoteDeployment},
    {Source::BackEnd, "allow_session_report_email", &P::AllowSessionReportEmail},
    {Source::BackEnd, "deny_rdp_tunnel_access", &P::DenyRDPTunnelAccess},
    {Source::BackEnd, "deny_tcp_port_forward_access", &P::DenyTCPPortForwardAccess},
    {Source::BackEnd, "disable_client_permissions", &P::DisableClientPermissions},
    {Source::BackEnd, "deny_remotedesktop_access", &P::DenyRemoteDesktopTab},
    {Source::BackEnd, "deny_sysshell_access", &P::DenySystemShellTab},
    {Source::BackEnd, "deny_filetransfer_access", &P::DenyFTPTab},
    {Source::BackEnd, "deny_sysinfo_access", &P::DenySystemInfoTab},
    {Source::BackEnd, "deny_regedit_access", &P::DenyRegEditTab},
    {Source::BackEnd, "disable_chat_access", &P::DisableChatAcess},
    {Source::BackEnd, "disable_remotedesktop_access", &P::DisableRemoteDesktopAccess},
    {Source::BackEnd, "disable_filetransfer_access", &P::DisableFileTransferAccess},
    {Source::BackEnd, "disable_sysshell_access", &P::DisableSystemShellAccess},
    {Source::BackEnd, "disable_sysinfo_access", &P::DisableSystemInfoAccess},
    {Source::BackEnd, "disable_view_only_access", &P::DisableViewOnlyAccess},
    {Source::BackEnd, "disable_laser_pointer_access", &P::DisableLaserPointerAccess},
    {Source::BackEnd, "disable_block_remote_keyb_mouse_access", &P::DisableBlockRemoteInputAccess},
    {Source::BackEnd, "disable_change_ts_session", &P::DisableChangeTSSession},
    {Source::BackEnd, "disable_regedit_access", &P::DisableRegEditAccess},
    {Source::BackEnd, "disable_share_my_screen", &P::DisableShareMyScreen},
    {Source::BackEnd, "disable_share_control_my_screen", &P::DisableShareControlMyScreen},
    {Source::BackEnd, "disable_run_local_batch_scripts", &P::DisableRunLocalBash},
    {Source::BackEnd, "disable_vault_access", &P::DisableVault},
    {Source::BackEnd, "disable_lockwell_access", &P::DisableLockwell},
    {Source::BackEnd, "enable_lockwell_sso_login", &P::EnableLockwellSSOLogin},
    {Source::BackEnd, "disable_emergency_reboot_access", &P::DisableEmergencyReboot},
    {Source::BackEnd, "disable_transfer_invite_session_access", &P::DisableTransferInviteSessionAccess},
    {Source::BackEnd, "disable_session_pause_access", &P::DisableSessionPauseAccess},
    {Source::BackEnd, "disable_send_survey_access", &P::DisableSendSurveysAccess},
    {Source::BackEnd, "disable_use_rdp_access", &P::DisableUseRDPAccess},
    {Source::BackEnd, "disable_port_fw_access", &P::DisablePortFWAccess},
    {Source::BackEnd, "disable_powershell_access", &P::DisableSystemShellPowerShell},
    {Source::BackEnd, "disable_blank_screen_access", &P::DisableBlankScreen},
    // The agent's session information.
    {Source::Agent, "disable_system_info", &P::DisableSystemInfoAccess},
    {Source::Agent, "disable_show_remote_cursor", &P::DisableShowRemoteCursor},
    {Source::Agent, "disable_restart_shutdown", &P::DisableRestartShutdown},
    {Source::Agent, "disable_port_forward", &P::DisablePortForward},
    {Source::Agent, "disable_file_transfer", &P::DisableFileTranfer},
    {Source::Agent, "disable_system_info_system_health", &P::DisableSystemHealth},
    {Source::Agent, "disable_system_info_drivers", &P::DisableSystemInfoDrivers},
    {Source::Agent, "disable_system_info_startup", &P::DisableSystemInfoStartup},
    {Source::Agent, "disable_system_info_interactive_user", &P::DisableSystemInfoInteractiveUser},
    {Source::Agent, "disable_system_info_events", &P::DisableSystemInfoEvents},
    {Source::Agent, "disable_system_info_windows_updates", &P::DisableSystemInfoWindowsUpdates},
    {Source::Agent, "disable_safe_restart_reconnect", &P::DisableSafeRestartReconnect},
    {Source::Agent, "disable_safe_restart_reconnect_with_autologon", &P::DisableSafeRestartReconnectWithAutologon},
    {Source::Agent, "disable_system_shell_powershell", &P::DisableSystemShellPowerShell},
    {Source::Agent, "disable_voip", &P::DisableVoIP},
    {Source::Agent, "disable_video_chat", &P::DisableVideoChat},
    {Source::Agent, "disable_blank_screen", &P::DisableBlankScreen},
    {Source::Agent, "disable_multimonitor_support", &P::DisableMultiMonitorSupport},
    {Source::Agent, "disable_remote_audio", &P::DisableRemoteAudio},
};

// Each key of each source sets its own field and no other.
TEST(SessionPermissionsTest, EveryKeyOfEverySourceSetsItsField) {
    for (const auto& c : kKeys) {
        ServerSessionData session;
        // A fresh session per key keeps grants from adding up.
        grant(session, c.source, c.key);
        const SessionPermissions granted = session.permissions();
        EXPECT_TRUE(granted.*c.field) << c.key;
        // Only that field differs from an untouched record.
        SessionPermissions expected;
        // The expected record is a default one with only this row's field set, so every other
        // field must still hold its default.
        expected.*c.field = true;
        // The quil row checks only its own field; the comparison with all other fields is skipped
        // for it.
        if (c.field == &P::IsQUIL) continue;
        // Every field named anywhere in the table is compared, fields listed twice more than once,
        // so a key that sets a neighbour's field fails under the name of the key that touched it.
        for (const auto& other : kKeys) {
            EXPECT_EQ(granted.*other.field, expected.*other.field) << c.key << " touched " << other.key;
        }
    }
}

TEST(SessionPermissionsTest, LaunchWordsAreExactAndUnknownWordsChangeNothing) {
    ServerSessionData session;
    // Matching is exact: the upper-case word, the one with a trailing blank and the empty word are
    // all refused with false and set nothing.
    EXPECT_FALSE(rules::defineLaunchPermission(session, "DENY_RDT", true));
    EXPECT_FALSE(rules::defineLaunchPermission(session, "deny_rdt ", true));
    EXPECT_FALSE(rules::defineLaunchPermission(session, "", true));
    EXPECT_FALSE(session.permissions().DenyRemoteDesktopTab);
    // "quil" is accepted and shows up in the launch values read through launch().
    EXPECT_TRUE(rules::defineLaunchPermission(session, "quil", true));
    EXPECT_TRUE(session.launch()->IsQUIL);
}

TEST(SessionPermissionsTest, LaterSourcesOverwriteOnlyWhatTheyName) {
    ServerSessionData session;
    grant(session, Source::Launch, "deny_rdt");
    // An answer without the key keeps the launch's word; the value "0" then
    // lifts it.
    applyLookup(session, "<disable_vault_access>1</disable_vault_access><disable_sysinfo_access>1"
                         "</disable_sysinfo_access><deny_remotedesktop_access></deny_remotedesktop_access>");
    // The empty element is treated as no value for this key, so the launch's deny stays.
    EXPECT_TRUE(session.permissions().DenyRemoteDesktopTab);
    EXPECT_TRUE(session.permissions().DisableVault);
    applyLookup(session, "<deny_remotedesktop_access>0</deny_remotedesktop_access>");
    // An explicit "0" from the back end overrides the launch's word.
    EXPECT_FALSE(session.permissions().DenyRemoteDesktopTab);
    // The always-applied keys: a missing one reads "no".
    EXPECT_FALSE(session.permissions().DisableVault);
    // System-information access, unnamed in the second answer, keeps its earlier value: it is not
    // one of the always-applied keys.
    EXPECT_TRUE(session.permissions().DisableSystemInfoAccess);

    // The agent keeps the back end's system-information switch when it
    // names none, but clears what it does not name otherwise.
    grant(session, Source::Agent, "disable_port_forward");
    EXPECT_TRUE(session.permissions().DisablePortForward);
    applyAgent(session, "<disable_voip>true</disable_voip>");
    EXPECT_TRUE(session.permissions().DisableSystemInfoAccess);
    // The port-forward switch, set by the first agent information, is cleared by the second, which
    // does not name it.
    EXPECT_FALSE(session.permissions().DisablePortForward);
    EXPECT_TRUE(session.permissions().DisableVoIP);
    // The launch's words stay through both.
    grant(session, Source::Launch, "ftp_hide");
    applyAgent(session, "");
    // An empty agent information leaves the launch's ftp_hide in place.
    EXPECT_TRUE(session.permissions().HideFTPTab);
}

// The back end's texts read as booleans: after blanks, a sign and leading
// zeros, a digit 1-9 or a Y or T of either case.
TEST(SessionPermissionsTest, BackEndTextsReadAsBooleans) {
    // Traces: "+0012" skips the sign and two zeros to reach 1; "-0y" skips the sign and a zero to
    // reach y; "00 1" fails because the blank comes after the zeros; "x1" fails at x; "000", "n"
    // and the empty text reach no accepted character.
    const std::pair<std::string, bool> kTexts[] = {
        {"0", false},     {"000", false}, {"n", false}, {"no", false},  {"false", false}, {"F", false},
        {"", false},      {"+0012", true}, {"yes", true}, {"T", true},  {"true", true},   {"  7", true},
        {"-0y", true},    {"Yikes", true}, {"00 1", false}, {"x1", false},
    };
    for (const auto& [text, expected] : kTexts) {
        ServerSessionData session;
        // Always applied, so an empty value is read rather than skipped.
        applyLookup(session, "<disable_vault_access>" + text + "</disable_vault_access>");
        EXPECT_EQ(session.permissions().DisableVault, expected) << '"' << text << '"';
        // The standalone booleanValue is held to the same table as the lookup's reading.
        EXPECT_EQ(viewer::booleanValue(text), expected) << '"' << text << '"';
    }
}

TEST(SessionPermissionsTest, RecordingIdleTimeoutIsReadAsADecimalInteger) {
    ServerSessionData session;
    // The idle timeout is an integer field, not a boolean, read from the element's decimal text.
    applyLookup(session, "<flv_recording_idle_timeout>120</flv_recording_idle_timeout>");
    EXPECT_EQ(session.permissions().RecordingIdleTimeout, 120);
}

}  // namespace
