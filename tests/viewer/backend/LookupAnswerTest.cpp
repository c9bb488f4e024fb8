/*
 * Tests how a lookup answer is applied to a ServerSessionData and a LookupAnswerExtras, and how
 * the session store merges writes from its launch, lookup, agent and timing owners. The answer is
 * an XML document from the back end. The helpers wrap a string as bytes and call
 * applyLookupAnswer. Each test builds a session, applies one or more answers, and reads the
 * records back through the session's accessors. The tests check that named fields replace earlier
 * values, that blank or broken text reads as a default, that documents which fail to parse change
 * nothing, and that concurrent readers never see a record mixing two writes.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "viewer/backend/LookupAnswer.h"

using viewer::LookupAnswerExtras;
using viewer::OptionalText;
using viewer::ServerSessionData;
using viewer::SessionPermissions;

namespace {

// A complete answer as the back end sends it (Windows-1252: the e-acute of
// the customer's name is the byte 0xE9).
const std::string kFullAnswer =
    "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n"
    "<response>\n"
    "  <valid>1</valid>\n"
    "  <techname>Tess Tech</techname><techphotourl>https://img.example/t.png</techphotourl>\n"
    "  <idrequest>777</idrequest><customername>Ren\xE9</customername>\n"
    "  <customeremail>rene@example.com</customeremail><customernumber>C-42</customernumber>\n"
    "  <computername>PC-1</computername><computerdomain>CORP</computerdomain>\n"
    "  <problemdescription>Printer down</problemdescription><tmp_notes>call back</tmp_notes>\n"
    "  <flv_allow_recording>1</flv_allow_recording><flv_allow_stop_recording>true</flv_allow_stop_recording>\n"
    "  <flv_auto_start_recording>Yes</flv_auto_start_recording>\n"
    "  <flv_auto_upload_recording>0</flv_auto_upload_recording>\n"
    "  <flv_recording_idle_timeout>300</flv_recording_idle_timeout>\n"
    "  <allow_session_transfer>1</allow_session_transfer><allow_send_customer_surveys>1</allow_send_customer_surveys>\n"
    "  <allow_service_remote_deployment>1</allow_service_remote_deployment>\n"
    "  <allow_session_report_email>1</allow_session_report_email>\n"
    "  <deny_sysinfo_access>1</deny_sysinfo_access><deny_sysshell_access>1</deny_sysshell_access>\n"
    "  <deny_remotedesktop_access>1</deny_remotedesktop_access><deny_filetransfer_access>1</deny_filetransfer_access>\n"
    "  <deny_rdp_tunnel_access>1</deny_rdp_tunnel_access>\n"
    "  <deny_tcp_port_forward_access>1</deny_tcp_port_forward_access><deny_regedit_access>1</deny_regedit_access>\n"
    "  <disable_client_permissions>1</disable_client_permissions><disable_chat_access>1</disable_chat_access>\n"
    "  <disable_remotedesktop_access>1</disable_remotedesktop_access>\n"
    "  <disable_filetransfer_access>1</disable_filetransfer_access><disable_sysshell_access>1</disable_sysshell_access>\n"
    "  <disable_sysinfo_access>1</disable_sysinfo_access><disable_view_only_access>1</disable_view_only_access>\n"
    "  <disable_laser_pointer_access>1</disable_laser_pointer_access>\n"
    "  <disable_block_remote_keyb_mouse_access>1</disable_block_remote_keyb_mouse_access>\n"
    "  <disable_blank_screen_access>1</disable_blank_screen_access><disable_change_ts_session>1</disable_change_ts_session>\n"
    "  <disable_emergency_reboot_access>1</disable_emergency_reboot_access>\n"
    "  <disable_transfer_invite_session_access>1</disable_transfer_invite_session_access>\n"
    "  <disable_session_pause_access>1</disable_session_pause_access>\n"
    "  <disable_send_survey_access>1</disable_send_survey_access><disable_use_rdp_access>1</disable_use_rdp_access>\n"
    "  <disable_port_fw_access>1</disable_port_fw_access><disable_regedit_access>1</disable_regedit_access>\n"
    "  <initial_tab>chat</initial_tab>\n"
    "  <session_idle_timeout_close>900</session_idle_timeout_close>\n"
    "  <session_idle_timeout_pause>120</session_idle_timeout_pause>\n"
    "  <disable_share_my_screen>1</disable_share_my_screen>\n"
    "  <disable_share_control_my_screen>1</disable_share_control_my_screen>\n"
    "  <disable_run_local_batch_scripts>1</disable_run_local_batch_scripts>\n"
    "  <disable_powershell_access>1</disable_powershell_access><disable_vault_access>1</disable_vault_access>\n"
    "  <disable_lockwell_access>1</disable_lockwell_access><enable_lockwell_sso_login>1</enable_lockwell_sso_login>\n"
    "  <disable_hf_tls_check>1</disable_hf_tls_check>\n"
    "  <viewer_online_help_url>https://help.example/</viewer_online_help_url>\n"
    "  <serverid>SRV-9</serverid><requestkey>RK-1</requestkey><requestid>RID-2</requestid>\n"
    "  <session_unique_identifier>SUI-3</session_unique_identifier>\n"
    "  <session_survey_show>1</session_survey_show><session_survey_mandatory>2</session_survey_mandatory>\n"
    "  <session_survey_popup_width>640.5</session_survey_popup_width>\n"
    "  <session_survey_popup_height>480</session_survey_popup_height>\n"
    "  <session_survey_question>How was it?</session_survey_question>\n"
    "  <session_survey_url>https://survey.example/s</session_survey_url>\n"
    "  <send_mandatory_customer_survey>1</send_mandatory_customer_survey>\n"
    "  <mandatory_customer_survey_url>https://survey.example/m</mandatory_customer_survey_url>\n"
    "  <servers>\n"
    "    <server><name>gw-east</name><port>443</port><uid>U-1</uid><serverpasswd>pw1</serverpasswd>\n"
    "      <smp>0123456789abcdefCIPHER</smp>\n"
    "      <gatewayip>203.0.113.5</gatewayip><gatewaytcpport>8080</gatewaytcpport>\n"
    "      <gatewayhttpport>80</gatewayhttpport><gatewayudpport>8081</gatewayudpport>\n"
    "      <perconngwbandwidth>2097152</perconngwbandwidth><gatewayalttcpport>443</gatewayalttcpport>\n"
    "      <ips><ip>192.168.1.20</ip><ip>  </ip><ip>10.0.0.7</ip></ips></server>\n"
    "    <server><name>gw-west</name><serverpasswd>pw2</serverpasswd></server>\n"
    "  </servers>\n"
    "  <serverid_sign>SIG</serverid_sign><viewer_public_key>PUB</viewer_public_key>\n"
    "  <viewer_public_key_sign>PUBSIG</viewer_public_key_sign><viewer_private_key>PRIV</viewer_private_key>\n"
    "</response>\n";

// Reinterprets the string's characters as bytes without copying, so embedded NULs and non-UTF-8
// bytes such as 0xE9 reach the parser exactly as written. Keys, signatures and the per-server smp
// values land in extras, not in the session.
bool applyAnswer(const std::string& answer, ServerSessionData& session, LookupAnswerExtras& extras) {
    return viewer::applyLookupAnswer(noxa::ByteView(reinterpret_cast<const uint8_t*>(answer.data()), answer.size()),
                                     session, extras);
}

// For tests that only inspect the session: the extras go into a local and are dropped on return.
bool applyAnswer(const std::string& answer, ServerSessionData& session) {
    LookupAnswerExtras extras;
    return applyAnswer(answer, session, extras);
}

// Wraps the given elements in a minimal root whose valid is 1, so a test states only the elements
// it cares about. The root here is r rather than response, and the tests still expect these
// answers to apply.
std::string answerWith(const std::string& elements) { return "<r><valid>1</valid>" + elements + "</r>"; }

}  // namespace

// One answer carrying every element, checked against each record it feeds: customer request,
// details model, permissions, inactivity, survey, servers and the extras.
TEST(LookupAnswer, AFullAnswerFillsEveryRecord) {
    ServerSessionData session;
    LookupAnswerExtras extras;
    ASSERT_TRUE(applyAnswer(kFullAnswer, session, extras));

    const auto answered = session.lookup();
    const auto& request = answered->customerRequest;
    EXPECT_EQ(request.techName, "Tess Tech");
    EXPECT_EQ(request.techPhotoURL, "https://img.example/t.png");
    EXPECT_EQ(request.requestID, "777");
    // The answer declares windows-1252, so the single byte 0xE9 must come back as the UTF-8
    // encoding of U+00E9.
    EXPECT_EQ(request.customerName, "Ren\u00e9");
    EXPECT_EQ(request.customerEmail, "rene@example.com");
    EXPECT_EQ(request.customerNumber, "C-42");
    EXPECT_EQ(request.computerName, "PC-1");
    EXPECT_EQ(request.computerDomain, "CORP");
    EXPECT_EQ(request.problemDescription, "Printer down");
    EXPECT_EQ(request.sessionNotes, "call back");
    // The details model exposes some of the request fields under other names and must agree with
    // the request read above.
    const auto details = session.requestDetailsModel();
    EXPECT_EQ(details.Name, "Ren\u00e9");
    EXPECT_EQ(details.Domain, "CORP");
    EXPECT_EQ(details.ProblemDescription, "Printer down");

    const SessionPermissions p = session.permissions();
    // Recording flags given as "1", "true" and "Yes" all read true, while "0" reads false.
    EXPECT_TRUE(p.AllowRecording && p.AllowStopRecording && p.AllowStartRecording);
    EXPECT_FALSE(p.AllowAutoUploadRecording);
    EXPECT_EQ(p.RecordingIdleTimeout, 300);
    // Every element behind these flags is 1 in kFullAnswer, so each flag must read true.
    for (bool flag : {p.AllowSessionTransfer, p.AllowSendCustomerSurveys, p.AllowServiceRemoteDeployment,
                      p.AllowSessionReportEmail, p.DenySystemInfoTab, p.DenySystemShellTab, p.DenyRemoteDesktopTab,
                      p.DenyFTPTab, p.DenyRDPTunnelAccess, p.DenyTCPPortForwardAccess, p.DenyRegEditTab,
                      p.DisableClientPermissions, p.DisableChatAcess, p.DisableRemoteDesktopAccess,
                      p.DisableFileTransferAccess, p.DisableSystemShellAccess, p.DisableSystemInfoAccess,
                      p.DisableViewOnlyAccess, p.DisableLaserPointerAccess, p.DisableBlockRemoteInputAccess,
                      p.DisableBlankScreen, p.DisableChangeTSSession, p.DisableEmergencyReboot,
                      p.DisableTransferInviteSessionAccess, p.DisableSessionPauseAccess, p.DisableSendSurveysAccess,
                      p.DisableUseRDPAccess, p.DisablePortFWAccess, p.DisableRegEditAccess, p.DisableShareMyScreen,
                      p.DisableShareControlMyScreen, p.DisableRunLocalBash, p.DisableSystemShellPowerShell,
                      p.DisableVault, p.DisableLockwell, p.EnableLockwellSSOLogin}) {
        EXPECT_TRUE(flag);
    }
    // isVaultDisabled reports the DisableVault flag set by disable_vault_access.
    EXPECT_TRUE(p.isVaultDisabled());
    EXPECT_EQ(p.InitialTab, "chat");

    // The close and pause timeouts come from session_idle_timeout_close (900) and
    // session_idle_timeout_pause (120).
    EXPECT_EQ(session.inactivity()->sessionInactivityTimeout, 900);
    EXPECT_EQ(session.inactivity()->sessionInactivityAutoPauseTimeout, 120);
    EXPECT_TRUE(session.lookup()->disableHFTLSCheck);
    EXPECT_EQ(session.lookup()->ViewerOnlineHelpURL, "https://help.example/");
    EXPECT_EQ(session.lookup()->ServerID, "SRV-9");
    EXPECT_EQ(session.RequestKey(), "RK-1");
    EXPECT_EQ(session.RequestID(), "RID-2");
    EXPECT_EQ(session.lookup()->SessionUniqueIdentifier, "SUI-3");

    // session_survey_mandatory is 2, not 1, and still reads true. The popup width keeps its
    // fraction, 640.5.
    const auto survey = session.lookup()->sessionSurveyData;
    ASSERT_TRUE(survey);
    EXPECT_TRUE(survey->showSessionSurvey);
    EXPECT_TRUE(survey->sessionSurveyMandatory);
    EXPECT_TRUE(survey->sendMandatoryCustomerSurvey);
    EXPECT_DOUBLE_EQ(survey->sessionSurveyPopupWidth, 640.5);
    EXPECT_DOUBLE_EQ(survey->sessionSurveyPopupHeight, 480);
    EXPECT_EQ(survey->sessionSurveyQuestion, "How was it?");
    EXPECT_EQ(survey->sessionSurveyURL, "https://survey.example/s");
    EXPECT_EQ(survey->mandatoryCustomerSurveyURL, "https://survey.example/m");

    // Servers keep document order. For gw-east, the blank "  " ip entry is dropped, leaving two
    // addresses.
    const auto servers = session.lookup()->servers;
    ASSERT_EQ(servers.size(), 2u);
    const auto& east = servers[0];
    EXPECT_EQ(east.Name, "gw-east");
    EXPECT_EQ(east.Port, "443");
    EXPECT_EQ(east.UID, "U-1");
    EXPECT_EQ(east.ServerPasswd, "pw1");
    EXPECT_EQ(east.GatewayIP, "203.0.113.5");
    EXPECT_EQ(east.GatewayTCPPort, "8080");
    EXPECT_EQ(east.GatewayHttpPort, "80");
    EXPECT_EQ(east.GatewayUPPPort, "8081");
    EXPECT_EQ(east.PerConnGWBandwidth, "2097152");
    EXPECT_EQ(east.GatewayTCPAlternativePort, "443");
    EXPECT_EQ(east.GatewayCity, "") << "never filled by the lookup";
    EXPECT_EQ(east.AvailableIPAddresses, (std::vector<std::string>{"192.168.1.20", "10.0.0.7"}));
    // A missing element leaves the field absent.
    EXPECT_EQ(servers[1].Port, std::nullopt);
    EXPECT_EQ(servers[1].PerConnGWBandwidth, std::nullopt);
    EXPECT_TRUE(servers[1].AvailableIPAddresses.empty());
    // The password comes from the first listed server, pw1, not from gw-west's pw2.
    EXPECT_EQ(session.GetServerPasswd(), "pw1");

    // One smp entry per server, in server order, with nullopt for gw-west, which has no smp
    // element; index i here matches servers[i].
    EXPECT_EQ(extras.serverSmp, (std::vector<OptionalText>{"0123456789abcdefCIPHER", std::nullopt}));
    EXPECT_EQ(extras.serverIDSignature, "SIG");
    EXPECT_EQ(extras.viewerPublicKeyPEMBase64, "PUB");
    EXPECT_EQ(extras.viewerPublicKeySignature, "PUBSIG");
    EXPECT_EQ(extras.viewerPrivateKeyPEMBase64, "PRIV");
}

// A second answer over a full one. The customer request, the survey and the server list are
// replaced whole. The optional permissions keep earlier values unless named. A second group of
// flags is rewritten on every answer.
TEST(LookupAnswer, ALaterAnswerReplacesRequestAndSurveyButKeepsWhatItDoesNotName) {
    ServerSessionData session;
    ASSERT_TRUE(applyAnswer(kFullAnswer, session));
    // A blank recording flag, a new request key and a single server, on top of kFullAnswer's
    // values.
    ASSERT_TRUE(applyAnswer(answerWith("<flv_allow_recording>  </flv_allow_recording><requestkey>RK-2</requestkey>"
                                 "<servers><server><name>only</name></server></servers>"),
                      session));

    EXPECT_EQ(session.lookup()->customerRequest.customerName, std::nullopt) << "a new, empty request";
    const SessionPermissions p = session.permissions();
    // flv_allow_recording holds only spaces, so AllowRecording keeps the true from kFullAnswer.
    // Missing elements likewise keep 300, DenyFTPTab and "chat".
    EXPECT_TRUE(p.AllowRecording) << "blank leaves the permission as it was";
    EXPECT_EQ(p.RecordingIdleTimeout, 300);
    EXPECT_TRUE(p.DenyFTPTab);
    EXPECT_EQ(p.InitialTab, "chat");
    // DisableVault, EnableLockwellSSOLogin and disableHFTLSCheck fall back to false because this
    // answer omits them.
    EXPECT_FALSE(p.DisableVault) << "the always group is rewritten: missing is false";
    EXPECT_FALSE(p.EnableLockwellSSOLogin);
    EXPECT_FALSE(session.lookup()->disableHFTLSCheck);
    // Missing timeout and serverid elements keep 900 and SRV-9.
    EXPECT_EQ(session.inactivity()->sessionInactivityTimeout, 900);
    EXPECT_EQ(session.lookup()->ServerID, "SRV-9");
    // With no session_unique_identifier element, the identifier becomes this answer's requestkey,
    // RK-2, not the earlier SUI-3.
    EXPECT_EQ(session.lookup()->SessionUniqueIdentifier, "RK-2") << "defaults to this answer's request key";

    // The survey record is still present, but every field is back at its default.
    const auto survey = session.lookup()->sessionSurveyData;
    ASSERT_TRUE(survey);
    EXPECT_FALSE(survey->showSessionSurvey);
    EXPECT_FALSE(survey->sendMandatoryCustomerSurvey);
    EXPECT_EQ(survey->sessionSurveyPopupWidth, 0);
    EXPECT_EQ(survey->sessionSurveyQuestion, std::nullopt);

    const auto servers = session.lookup()->servers;
    ASSERT_EQ(servers.size(), 1u);
    EXPECT_EQ(servers[0].Name, "only");
    // The server list is now just "only", and with no serverpasswd element the password reads as
    // an empty string.
    EXPECT_EQ(session.GetServerPasswd(), "") << "no serverpasswd element";
}

// Each case runs on a fresh session, so every expected value is the parse of that case's text
// alone.
TEST(LookupAnswer, BrokenValuesReadAsDefaults) {
    struct Case {
        std::string elements;
        bool showSurvey;
        double width;
        int32_t timeout;
        bool allowRecording;
    };
    // Booleans: "0", "no", "abc", "00" and a self-closing element read false, while "  7x", "
    // +007" and "-0t" read true. Integers: "soon" and empty give 0, "-42s" gives -42, and
    // "99999999999999" clamps to INT32_MAX. Doubles: "wide", "1e999" and "nan" all give 0.
    const Case cases[] = {
        {"", false, 0, 0, false},
        {"<session_survey_show>0</session_survey_show><flv_allow_recording>no</flv_allow_recording>", false, 0, 0,
         false},
        {"<session_survey_show>abc</session_survey_show><session_survey_popup_width>wide</session_survey_popup_width>"
         "<session_idle_timeout_close>soon</session_idle_timeout_close>",
         false, 0, 0, false},
        {"<session_survey_show>  7x</session_survey_show><session_survey_popup_width>1e999</session_survey_popup_width>"
         "<session_idle_timeout_close>99999999999999</session_idle_timeout_close>"
         "<flv_allow_recording> +007</flv_allow_recording>",
         true, 0, INT32_MAX, true},
        {"<session_survey_popup_width>nan</session_survey_popup_width>"
         "<session_idle_timeout_close>-42s</session_idle_timeout_close><flv_allow_recording>-0t</flv_allow_recording>",
         false, 0, -42, true},
        {"<session_survey_show/><session_idle_timeout_close></session_idle_timeout_close>"
         "<flv_allow_recording>00</flv_allow_recording>",
         false, 0, 0, false},
    };
    for (const auto& c : cases) {
        ServerSessionData session;
        ASSERT_TRUE(applyAnswer(answerWith(c.elements), session)) << c.elements;
        const auto survey = session.lookup()->sessionSurveyData;
        ASSERT_TRUE(survey);
        EXPECT_EQ(survey->showSessionSurvey, c.showSurvey) << c.elements;
        EXPECT_EQ(survey->sessionSurveyPopupWidth, c.width) << c.elements;
        EXPECT_EQ(session.inactivity()->sessionInactivityTimeout, c.timeout) << c.elements;
        EXPECT_EQ(session.permissions().AllowRecording, c.allowRecording) << c.elements;
        // No case names session_idle_timeout_pause, so the auto-pause timeout stays at its start
        // value of 60.
        EXPECT_EQ(session.inactivity()->sessionInactivityAutoPauseTimeout, 60);
        EXPECT_TRUE(session.lookup()->servers.empty());
    }
}

// Empty text, plain text, an unclosed root, mismatched tags and a root holding a NUL byte must
// each be rejected with no change to the session.
TEST(LookupAnswer, AnswersThatAreNotDocumentsChangeNothing) {
    for (const std::string& answer :
         std::vector<std::string>{"", "not xml", "<r><valid>1</valid>", "<a></b>", std::string("<r>\0</r>", 8)}) {
        ServerSessionData session;
        // Seeds the launch with a stamped request key, so an answer that wrongly wrote through
        // would show as a changed key.
        session.updateLaunch([&session](viewer::LaunchValues& launch) {
            launch.RequestKey = "kept";
            launch.requestStamp = session.nextStamp();
        });
        LookupAnswerExtras extras;
        EXPECT_FALSE(applyAnswer(answer, session, extras)) << answer;
        EXPECT_EQ(session.RequestKey(), "kept");
        // A rejected answer creates no survey record, whereas every accepted answer does.
        EXPECT_FALSE(session.lookup()->sessionSurveyData);
    }
}

// A server directly under the root and a servers list nested inside x are both ignored. Only a
// servers element that is the root's direct child supplies entries.
TEST(LookupAnswer, ServerEntriesComeOnlyFromTheRootsServersChild) {
    ServerSessionData session;
    // Seeds one entry, so an empty result proves the list is cleared even when the answer supplies
    // nothing.
    session.updateLookup([](viewer::LookupValues& lookup) { lookup.servers = {viewer::ServerInfo{}}; });
    ASSERT_TRUE(applyAnswer(answerWith("<server><name>stray</name></server>"
                                 "<x><servers><server><name>deep</name></server></servers></x>"),
                      session));
    EXPECT_TRUE(session.lookup()->servers.empty()) << "emptied first";
}

TEST(ServerSessionData, StartValues) {
    ServerSessionData session;
    EXPECT_EQ(session.GetServerPasswd(), "");
    EXPECT_EQ(session.inactivity()->sessionInactivityAutoPauseTimeout, 60);
    EXPECT_EQ(session.agent()->serverSupportedDiffieHellmanCurves, "");
    EXPECT_EQ(session.lookup()->ServerID, std::nullopt);
    EXPECT_FALSE(session.agent()->sessionCipherAuth);

    std::string address = "10.1.2.3";
    // Mutating address after construction checks that the candidate does not alias the caller's
    // string.
    const viewer::RemoteConnectionData candidate(address, 5500, viewer::RemoteConnectionData::kDirectPeer);
    address[0] = '9';
    EXPECT_EQ(candidate.ipAddress, "10.1.2.3") << "keeps its own copy";
    EXPECT_EQ(candidate.port, 5500u);
    EXPECT_EQ(candidate.connectionType, 2u);
}

// The request key and the permissions are written by the launch, the lookup
// answer and the agent: readers see the latest writing, whichever owner made
// it, and a writer keeps what it does not name.
TEST(ServerSessionData, TheLaterWriterOfASharedFactWins) {
    ServerSessionData session;
    // Each launch write takes a fresh stamp from nextStamp. Readers compare stamps across owners
    // to pick the latest value.
    const auto launch = [&session](const char* key) {
        session.updateLaunch([&](viewer::LaunchValues& values) {
            values.RequestKey = key;
            values.RequestID = "0";
            values.requestStamp = session.nextStamp();
            values.IsQUIL = true;
        });
    };
    launch("L-1");
    // The answer is applied after launch "L-1", so its key RK-1 wins. RequestID stays "0" because
    // the answer names none.
    ASSERT_TRUE(applyAnswer(answerWith("<requestkey>RK-1</requestkey>"
                                       "<disable_blank_screen_access>1</disable_blank_screen_access>"),
                            session));
    EXPECT_EQ(session.RequestKey(), "RK-1");
    EXPECT_EQ(session.RequestID(), "0") << "not named by the answer";
    // A later launch outranks the earlier answer.
    launch("L-2");
    EXPECT_EQ(session.RequestKey(), "L-2");
    // An answer without a requestkey leaves the launch's key. The unique identifier then defaults
    // to that effective key, L-2.
    ASSERT_TRUE(applyAnswer(answerWith(""), session));
    EXPECT_EQ(session.RequestKey(), "L-2") << "an answer without a key keeps the launch's";
    EXPECT_EQ(session.lookup()->SessionUniqueIdentifier, "L-2");

    EXPECT_TRUE(session.permissions().DisableBlankScreen);
    // The agent starts from the current merged permissions, changes two flags and stamps its write
    // later than the answer's.
    session.updateAgent([&session](viewer::AgentValues& agent) {
        agent.permissions = session.permissions();
        agent.permissions.DisableBlankScreen = false;
        agent.permissions.DisableVideoChat = true;
        agent.permissionsStamp = session.nextStamp();
    });
    EXPECT_FALSE(session.permissions().DisableBlankScreen);
    // This answer names only deny_filetransfer_access. DisableBlankScreen and DisableVideoChat
    // therefore keep the agent's values, and IsQUIL still comes from the launch.
    ASSERT_TRUE(applyAnswer(answerWith("<deny_filetransfer_access>1</deny_filetransfer_access>"), session));
    const SessionPermissions p = session.permissions();
    EXPECT_FALSE(p.DisableBlankScreen) << "the answer did not name it";
    EXPECT_TRUE(p.DisableVideoChat) << "the agent's, kept";
    EXPECT_TRUE(p.DenyFTPTab);
    EXPECT_TRUE(p.IsQUIL) << "always the launch's";
}

TEST(ServerSessionData, ReadersSeeRecordsWholeAndWritersLoseNoChange) {
    constexpr int kRounds = 2000;
    ServerSessionData session;
    std::atomic<bool> done{false};
    std::thread launcher([&] {
        // Each publish sets serverUID and RequestKey to the same number. A reader that sees them
        // differ has caught a record mixing two publishes.
        for (int i = 1; i <= kRounds; ++i) {
            viewer::LaunchValues values;
            values.serverUID = std::to_string(i);
            values.RequestKey = std::to_string(i);
            session.publishLaunch(std::move(values));
        }
        done = true;
    });
    // Two owners updating their own timings at once.
    std::thread gateway([&] {
        // The two threads increment different timing fields concurrently. A lost update would
        // leave either count below kRounds.
        for (int i = 0; i < kRounds; ++i) session.updateTimings([](viewer::SessionTimings& t) { ++t.queryTime; });
    });
    std::thread login([&] {
        for (int i = 0; i < kRounds; ++i) session.updateTimings([](viewer::SessionTimings& t) { ++t.helloTime; });
    });
    int torn = 0;
    int reads = 0;
    // Keeps reading until the launcher is done, and at least once, so the torn check runs even if
    // the launcher finishes before the first read.
    while (!done || reads == 0) {
        const auto values = session.launch();
        if (values->serverUID != values->RequestKey) ++torn;
        ++reads;
    }
    launcher.join();
    gateway.join();
    login.join();
    EXPECT_EQ(torn, 0) << "of " << reads << " reads";
    // After the joins, the launch record is the last one published, kRounds.
    EXPECT_EQ(session.launch()->RequestKey, std::to_string(kRounds));
    EXPECT_EQ(session.timings()->queryTime, kRounds);
    EXPECT_EQ(session.timings()->helloTime, kRounds);
}
