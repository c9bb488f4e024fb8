// The reader of the agent's session information: what each tag sets, and
// what an absent tag clears or keeps.

#include <gtest/gtest.h>

#include "viewer/login/SessionInformation.h"

namespace {

using noxa::Bytes;
using viewer::applySessionInformation;
using viewer::ServerSessionData;
using viewer::SessionPermissions;

// A session as an earlier login and the lookup left it: every flag the
// session information may touch set, and a computer name.
void fillRecord(ServerSessionData& session) {
    // The four agent values seeded here are the ones the tests check afterwards. An empty text
    // keeps the computer name but resets the curve list to an empty string and clears keyboard
    // mapping and encrypted disk.
    session.updateAgent([](viewer::AgentValues& agent) {
        agent.ComputerName = "from-lookup";
        agent.serverSupportedDiffieHellmanCurves = "old";
        agent.ClientSupportsKeyboardMapping = true;
        agent.serverHasEncryptedDisk = true;
    });
    // The lambda captures session so it can take a stamp from nextStamp() while it sets the
    // permissions. That makes these flags the starting state that applySessionInformation then
    // keeps or clears.
    session.updateLookup([&session](viewer::LookupValues& lookup) {
        lookup.permissionsStamp = session.nextStamp();
        SessionPermissions& p = lookup.permissions;
        p.DisablePortForward = true;
        p.DisableVideoChat = true;
        p.DisableSystemInfoAccess = true;
        p.DisableSystemShellPowerShell = true;
        p.DisableBlankScreen = true;
        p.DisableChatAcess = true;  // not the agent's to change
    });
}

// An empty text clears only some flags. Port forward and video chat fall to false, while system
// info, shell, blank screen and chat stay true. The returned info holds false, zero and an empty
// secret for every capability the text did not name.
TEST(SessionInformation, AbsentTagsClearTheirFlagsExceptThoseKept) {
    ServerSessionData session;
    fillRecord(session);
    // The second argument is the launch flavour, which the credential-injection test below varies.
    const auto info = applySessionInformation("", 1, session);
    const auto agent = session.agent();
    EXPECT_EQ(agent->ComputerName, "from-lookup");
    EXPECT_EQ(agent->serverSupportedDiffieHellmanCurves, "");
    EXPECT_FALSE(agent->ClientSupportsKeyboardMapping);
    EXPECT_FALSE(agent->serverHasEncryptedDisk);
    // With neither is_mac nor is_linux in the text, the session type falls back to 0.
    EXPECT_EQ(agent->sessionType, 0);
    const auto p = session.permissions();
    EXPECT_FALSE(p.DisablePortForward);
    EXPECT_FALSE(p.DisableVideoChat);
    EXPECT_TRUE(p.DisableSystemInfoAccess);
    EXPECT_TRUE(p.DisableSystemShellPowerShell);
    EXPECT_TRUE(p.DisableBlankScreen);
    EXPECT_TRUE(p.DisableChatAcess);
    EXPECT_FALSE(info.AESSupported);
    EXPECT_EQ(info.AESKeySize, 0);
    EXPECT_FALSE(info.aes_hmac_supported);
    EXPECT_EQ(info.agentEncKeyDerivRounds, 0);
    EXPECT_EQ(info.capabilities.passwordManagerSecret, Bytes{});
}

// One text exercises every kind of tag. Each tag is checked where it lands: on the agent record,
// in the permissions, or in the returned login info.
TEST(SessionInformation, TagsReachTheRecordThePermissionsAndTheLogin) {
    ServerSessionData session;
    fillRecord(session);
    const auto info = applySessionInformation(
        "<is_mac>true</is_mac><computername>agent-pc</computername><supports_unicode_keyb_events>1"
        "</supports_unicode_keyb_events><supports_bitmap_cache>TRUE</supports_bitmap_cache>"
        "<aes_supported>true</aes_supported><aes_key_size>192</aes_key_size><aes_hmac_supported>true"
        "</aes_hmac_supported><supports_remote_audio>true</supports_remote_audio><ass>YWJj:5</ass><vss>ZGVm:6</vss>"
        "<supports_monitor_preview>true</supports_monitor_preview>"
        "<supported_diffie_hellman_curves>secp521r1</supported_diffie_hellman_curves>"
        "<agent_enc_key_dhkx_agent_pk>QUJD</agent_enc_key_dhkx_agent_pk><agent_enc_key_deriv_rounds>1000"
        "</agent_enc_key_deriv_rounds><disable_system_info>false</disable_system_info>"
        "<disable_file_transfer>true</disable_file_transfer><disable_blank_screen/>",
        1, session);
    const auto agent = session.agent();
    // An is_mac of "true" gives session type 1. The handshake test shows that "TRUE" for is_mac
    // does not.
    EXPECT_EQ(agent->sessionType, 1);
    EXPECT_EQ(agent->ComputerName, "agent-pc");
    // supports_unicode_keyb_events sets ClientSupportsKeyboardMapping, and the value "1" counts as
    // true for this tag.
    EXPECT_TRUE(agent->ClientSupportsKeyboardMapping);
    EXPECT_TRUE(agent->SupportsMonitorPreview);
    EXPECT_EQ(agent->serverSupportedDiffieHellmanCurves, "secp521r1");
    const auto p = session.permissions();
    // disable_system_info was true after fillRecord. An explicit "false" clears it, although an
    // absent tag would have kept it.
    EXPECT_FALSE(p.DisableSystemInfoAccess);
    EXPECT_TRUE(p.DisableFileTranfer);
    EXPECT_FALSE(p.DisableBlankScreen);  // an empty element is present and reads false
    // supports_bitmap_cache accepts "TRUE" in upper case, unlike is_mac, so the way a value is
    // read depends on the tag.
    EXPECT_TRUE(info.SupportsBitmapCache);
    EXPECT_TRUE(info.AESSupported);
    EXPECT_EQ(info.AESKeySize, 192);
    EXPECT_TRUE(info.aes_hmac_supported);
    EXPECT_TRUE(info.capabilities.SupportsRemoteAudio);
    // Both signing salts arrive as the raw "base64:count" strings. They are not parsed at this
    // stage.
    EXPECT_EQ(info.agentSigningSalt, "YWJj:5");
    EXPECT_EQ(info.viewerSigningSalt, "ZGVm:6");
    EXPECT_EQ(info.agentEncKeyDHKXAgentPK, "QUJD");
    EXPECT_EQ(info.agentEncKeyDerivRounds, 1000);
    // No viewer round-count tag was sent, so viewerEncKeyDerivRounds stays 0 while the agent's
    // count becomes 1000.
    EXPECT_EQ(info.viewerEncKeyDerivRounds, 0);
}

// Support depends only on the flavour: 1 and 7 report it, while 0 and 5 do not. The secret is
// decoded for every flavour, and a key that is not base64 leaves it as nullopt even though support
// stays true.
TEST(SessionInformation, CredentialInjectionOnlyForItsFlavoursAndWithAValidKey) {
    const struct {
        int64_t flavour;
        const char* key;
        bool supported;
        std::optional<Bytes> secret;
    } cases[] = {
        {1, "a2V5", true, Bytes{'k', 'e', 'y'}},
        {7, "a2V5", true, Bytes{'k', 'e', 'y'}},
        {0, "a2V5", false, Bytes{'k', 'e', 'y'}},
        {5, "a2V5", false, Bytes{'k', 'e', 'y'}},
        {1, "not base64!", true, std::nullopt},
    };
    for (const auto& c : cases) {
        // The trace labels any failure with the flavour and key of the case that failed.
        SCOPED_TRACE(std::to_string(c.flavour) + " " + c.key);
        // Each case starts from a fresh session, so no flags carry over from one case to the next.
        ServerSessionData session;
        const auto info = applySessionInformation(std::string("<supports_credential_injection>true"
                                                              "</supports_credential_injection><credential_injection_key>") +
                                                      c.key + "</credential_injection_key>",
                                                  c.flavour, session);
        EXPECT_EQ(info.capabilities.isPasswordManagerSupported, c.supported);
        EXPECT_EQ(info.capabilities.passwordManagerSecret, c.secret);
    }
}

}  // namespace
