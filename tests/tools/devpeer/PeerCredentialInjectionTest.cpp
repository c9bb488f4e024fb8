// The development agent's side of credential injection: the key it gives
// in its session information, and the line it prints for each injection it
// opens (the user name, never the password).

#include <gtest/gtest.h>

#include "PeerCredentialInjection.h"
#include "noxautils/strings/Base64.h"
#include "viewer/feature/SystemCommandRecord.h"
#include "viewer/login/SessionInformation.h"
#include "viewer/vault/CredentialInjection.h"

namespace {

using devpeer::PeerCredentialInjection;

// The session information is applied with the same helper the viewer uses, and the key must arrive
// as a password manager secret equal to the peer's kKey bytes.
TEST(PeerCredentialInjectionTest, TheViewerReadsTheKeyAndTheAgentPrintsTheUserNameOfWhatItSealed) {
    viewer::ServerSessionData session;
    const auto information = viewer::applySessionInformation(PeerCredentialInjection::sessionInformation(), 1, session);
    ASSERT_TRUE(information.capabilities.passwordManagerSecret);
    const noxa::Bytes& key = *information.capabilities.passwordManagerSecret;
    EXPECT_EQ(key, noxa::bytesCopyOf(PeerCredentialInjection::kKey));

    // Each road is given the same password. The described line must hold the user name exactly as
    // it was sent, and for the Vault road it appends what that name decodes to.
    const struct {
        viewer::CredentialRoad road;
        std::string username;
        std::string line;
    } cases[] = {
        {viewer::CredentialRoad::PasswordManager, "Administrator",
         "the agent opened a credential injection for the user name \"Administrator\""},
        {viewer::CredentialRoad::Vault, "QWRtaW5pc3RyYXRvcg--",
         "the agent opened a credential injection for the user name \"QWRtaW5pc3RyYXRvcg--\" (base64 of "
         "\"Administrator\")"},
    };
    for (const auto& c : cases) {
        std::vector<noxa::Bytes> sent;
        viewer::CredentialInjection::Targets targets;
        // Instead of going to a connection, each command is wrapped in an extended system command
        // record, so the test holds the exact bytes the agent would get.
        targets.send = [&](uint32_t command, const std::string& data) {
            sent.push_back(viewer::SystemCommandRecord::extended(command, data, false));
        };
        // Unlocking must send exactly one packet, and describe has to turn that packet into the
        // expected line.
        ASSERT_EQ(viewer::CredentialInjection::unlock(c.road, c.username, "Devpeer-Admin-1", noxa::ByteView(key), targets),
                  viewer::InjectionStatus::Sent);
        ASSERT_EQ(sent.size(), 1u);
        const auto line = PeerCredentialInjection::describe(viewer::SystemCommandRecord::kPacketType, sent[0]);
        ASSERT_TRUE(line);
        EXPECT_EQ(*line, c.line);
        // The password must never appear in the described line.
        EXPECT_EQ(line->find("Devpeer-Admin-1"), std::string::npos);
    }
    // Other packets and other commands are not its.
    EXPECT_FALSE(PeerCredentialInjection::describe(2, noxa::bytesCopyOf("x")));
    EXPECT_FALSE(PeerCredentialInjection::describe(viewer::SystemCommandRecord::kPacketType,
                                                   viewer::SystemCommandRecord::extended(21, "", false)));
}

}  // namespace
