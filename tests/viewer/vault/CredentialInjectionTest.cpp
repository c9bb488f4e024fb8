// Credentials injected into the remote login: the sealed command the agent
// opens, the administrator-rights form that takes them instead, and the
// refusals that send nothing.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "noxautils/security/VuSecureString.h"
#include "noxautils/strings/Base64.h"
#include "support/LogCapture.h"
#include "viewer/vault/CredentialInjection.h"

namespace {

using viewer::CredentialInjection;
using viewer::CredentialRoad;
using viewer::InjectionStatus;

// What the session window was asked to do.
struct InjectionTargets {
    struct Command {
        uint32_t command;
        std::string data;
    };
    std::vector<Command> sent;
    std::vector<std::pair<std::string, std::string>> filled;

    // Builds fresh callbacks that record into this object; fillForm stays empty when the form is
    // closed, which is how unlock sees that there is no form to fill.
    CredentialInjection::Targets targets(bool formOpen) {
        CredentialInjection::Targets targets;
        if (formOpen) {
            targets.fillForm = [this](const std::string& user, const std::string& pass) { filled.emplace_back(user, pass); };
        }
        targets.send = [this](uint32_t command, const std::string& data) { sent.push_back({command, data}); };
        return targets;
    }
};

// The agent's side: opens the command's data with the key it gave.
std::optional<std::string> openedByAgent(const std::string& data, const std::string& key) {
    // Mirrors the agent: a VuSecureString built on the same key with the AES cipher; a failed
    // base64 load or a failed open yields nullopt, which the wrong-key check relies on.
    noxa::VuSecureString secure(noxa::bytesOf(key), noxa::VuSecureString::kCipherAES);
    if (!secure.LoadFromBase64(data)) return std::nullopt;
    return secure.GetText();
}

// One table row; inner and filled being nullopt means nothing may reach send or fillForm
// respectively.
struct InjectionCase {
    const char* name;
    CredentialRoad road;
    bool formOpen;
    std::optional<std::string> key;
    std::string username, password;
    InjectionStatus status;
    // The inner text the agent opens, when a command goes out.
    std::optional<std::string> inner;
    // What the form receives, when it is open.
    std::optional<std::pair<std::string, std::string>> filled;
};

// Shared by unlock and openedByAgent, so each sealed command here must open with exactly this key.
const std::string kAgentKey = "agent-injection-key";
// Closes every expected inner text, after the username and passwd elements.
const std::string kTargetTail = "<targetsession>-1</targetsession>";

TEST(CredentialInjectionTest, SealsForTheAgentOrFillsTheOpenFormAndRefusesWhatItCannotSend) {
    // With the form open no key is needed: the password-manager row passes none and still gets
    // FormFilled, and the vault row with a non-base64 password fills an empty string rather than
    // refusing.
    const InjectionCase cases[] = {
        {"plain texts (password manager)", CredentialRoad::PasswordManager, false, kAgentKey, "ab", "pw",
         InjectionStatus::Sent, "<username>YWI-</username><passwd>cHc-</passwd>" + kTargetTail, std::nullopt},
        {"vault texts travel base64 twice", CredentialRoad::Vault, false, kAgentKey, "YWI-", "cHc-", InjectionStatus::Sent,
         "<username>WVdJLQ--</username><passwd>Y0hjLQ--</passwd>" + kTargetTail, std::nullopt},
        {"Windows-1252 bytes, not UTF-8", CredentialRoad::PasswordManager, false, kAgentKey, "Jos\xC3\xA9", "\xE2\x82\xAC",
         InjectionStatus::Sent, "<username>Sm9z6Q--</username><passwd>gA--</passwd>" + kTargetTail, std::nullopt},
        {"no key", CredentialRoad::Vault, false, std::nullopt, "YWI-", "cHc-", InjectionStatus::NoKey, std::nullopt,
         std::nullopt},
        {"empty key", CredentialRoad::PasswordManager, false, std::string(), "ab", "pw", InjectionStatus::NoKey,
         std::nullopt, std::nullopt},
        {"omega has no Windows-1252 byte", CredentialRoad::PasswordManager, false, kAgentKey, "ab", "p\xCE\xA9",
         InjectionStatus::NotEncodable, std::nullopt, std::nullopt},
        {"form open, vault texts decoded", CredentialRoad::Vault, true, kAgentKey, "YWI-", "Sm9z6Q==",
         InjectionStatus::FormFilled, std::nullopt, std::make_pair(std::string("ab"), std::string("Jos\xC3\xA9"))},
        {"form open, password-manager texts as they are", CredentialRoad::PasswordManager, true, std::nullopt, "YWI-",
         "pw", InjectionStatus::FormFilled, std::nullopt, std::make_pair(std::string("YWI-"), std::string("pw"))},
        {"form open, a vault text that is not base64", CredentialRoad::Vault, true, kAgentKey, "YWI-", "no base64!",
         InjectionStatus::FormFilled, std::nullopt, std::make_pair(std::string("ab"), std::string())},
    };
    for (const auto& c : cases) {
        // Tags any failure below with the row's name, since all rows share one test.
        SCOPED_TRACE(c.name);
        // New recorders and log per row, so the size checks of one hold and no row sees another's
        // output.
        InjectionTargets targets;
        LogCapture log;
        // A missing key stays nullopt, while the empty-key row passes an empty view; both must end
        // in NoKey.
        std::optional<noxa::ByteView> key;
        if (c.key) key = noxa::bytesOf(*c.key);
        EXPECT_EQ(CredentialInjection::unlock(c.road, c.username, c.password, key, targets.targets(c.formOpen)),
                  c.status);
        if (c.inner) {
            ASSERT_EQ(targets.sent.size(), 1u);
            // Every command sent here must carry the number 20.
            EXPECT_EQ(targets.sent[0].command, 20u);
            EXPECT_EQ(openedByAgent(targets.sent[0].data, kAgentKey), *c.inner);
            // A different key opens nothing.
            EXPECT_EQ(openedByAgent(targets.sent[0].data, "another key"), std::nullopt);
        } else {
            EXPECT_TRUE(targets.sent.empty());
        }
        if (c.filled) {
            ASSERT_EQ(targets.filled.size(), 1u);
            EXPECT_EQ(targets.filled[0], *c.filled);
        } else {
            EXPECT_TRUE(targets.filled.empty());
        }
        // Only NoKey rows must log this line; other refusals are checked just by status and by
        // nothing being sent.
        if (c.status == InjectionStatus::NoKey) {
            EXPECT_TRUE(log.contains("Missing secret key."));
        }
        // Neither text, in any of its forms, reaches the log.
        for (const auto& line : log.lines()) {
            // The test's own base64 forms of "ab" and "pw", without padding, count as the secret
            // too.
            for (const std::string& secret : {c.username, c.password, std::string("YWI"), std::string("cHc")}) {
                EXPECT_EQ(line.find(secret), std::string::npos) << line;
            }
            if (!targets.sent.empty()) {
                // The first 16 characters of the sealed text stand for the whole, so no fragment
                // of the command may be logged.
                EXPECT_EQ(line.find(targets.sent[0].data.substr(0, 16)), std::string::npos);
            }
        }
    }
}

TEST(CredentialInjectionTest, TheSealedCommandIsCipherOneInTheProductsBase64) {
    const auto inner = CredentialInjection::innerText("ab", "pw");
    ASSERT_TRUE(inner);
    const auto sealed = CredentialInjection::seal(inner->view(), noxa::bytesOf(kAgentKey));
    ASSERT_TRUE(sealed);
    // The seal's bytes are base64 text; copied into a string so they can be decoded and searched.
    const std::string text(reinterpret_cast<const char*>(sealed->data()), sealed->size());
    // 52 bytes of header and check, then one byte per character, no
    // terminating zero.
    const auto bytes = noxa::base64Decode(text, noxa::Base64Padding::Dash);
    ASSERT_TRUE(bytes);
    // The decoded size is the 52-byte prefix plus one byte per inner character, so no terminator
    // or padding byte may be added.
    EXPECT_EQ(bytes->size(), 52 + inner->size());
    // Padding is written with dashes, never '='.
    EXPECT_EQ(text.find('='), std::string::npos);
    // Two seals of one text differ (a fresh counter block each time).
    const auto again = CredentialInjection::seal(inner->view(), noxa::bytesOf(kAgentKey));
    ASSERT_TRUE(again);
    // Both results are copied into Bytes so that their contents are compared rather than their
    // buffers.
    EXPECT_NE(noxa::Bytes(sealed->begin(), sealed->end()), noxa::Bytes(again->begin(), again->end()));
    // An empty key must make seal fail instead of sealing.
    EXPECT_FALSE(CredentialInjection::seal(inner->view(), {}));
}

}  // namespace
