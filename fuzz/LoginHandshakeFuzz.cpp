// The agent's packets of the login handshake: the hello answer, the stage-1
// answer with its protected session seed and session information, the
// stage-2 answer, the session-start answers (secondary authentication
// included) and the ready answers, handed to a fresh login one after the
// other as the connection hands them over.
//
// Input: records, each a byte choosing the packet type and the packet.
// Seeds are whole logins as an agent sharing the fuzz target's user name and
// password answers them: with the plain and the salted password, with AES
// and key agreement offered, and through each secondary authentication.

#include <array>
#include <optional>

#include "FuzzTarget.h"
#include "noxautils/security/NoxaECDHE.h"
#include "viewer/login/LoginViewer.h"
#include "viewer/login/SessionKeys.h"
#include "viewer/login/VuLoginHandshake.h"

namespace {

using noxa::ByteView;
using noxa::Bytes;
using viewer::SessionKeys;
using viewer::VuLoginHandshake;

const std::string kUserName = "FarlinkViewer";
const std::string kPassword = "s3rver-Passw0rd";

constexpr std::array<uint32_t, 6> kTypes = {
    VuLoginHandshake::AUTH_HELLO,          VuLoginHandshake::AUTH_STAGE1,  VuLoginHandshake::AUTH_STAGE2,
    VuLoginHandshake::PACKET_SESSION_START, VuLoginHandshake::CLIENT_READY, 99,
};

// The session coordinator as the login sees it, with saved answers for the
// secondary authentication.
class Coordinator final : public viewer::LoginViewer {
public:
    void HandleLoadingTextChange(const std::string&) override {}
    void handleMasterPasswordRequired() override {}
    void handleRemoteAccountAuthenticationRequired() override {}
    void handleTFACodeAuthenticationRequired() override {}
    std::optional<std::string> MasterPasswd() override { return "master-passw0rd"; }
    std::optional<std::string> RemoteUser() override { return "remote<user>"; }
    std::optional<std::string> RemotePassword() override { return "remote&pass"; }
    void setDisconnectReason(viewer::ConnectionEndedDef) override {}
    void HandleTooManySessionsStatus() override {}
    void HandleSessionDeclinedByUser() override {}
    void HandleUnableToAlertUser() override {}
    void setAppletFlag(bool) override {}
    void HandleLoginSucceeded(const std::shared_ptr<viewer::VuConnection>&, viewer::LoginResult) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    platform::HeadlessMainQueue& main = fuzz::mainQueue();
    fuzz::Input input(data, size);
    auto session = std::make_shared<viewer::ServerSessionData>();
    session->updateLookup([](viewer::LookupValues& lookup) {
        viewer::ServerInfo server;
        server.ServerPasswd = kPassword;
        lookup.servers = {server};
    });
    auto coordinator = std::make_shared<Coordinator>();
    VuLoginHandshake::Settings settings;
    settings.viewerVersion = "7.1.0";
    auto login = std::make_shared<VuLoginHandshake>(std::weak_ptr<viewer::VuConnection>(), session, kUserName,
                                                    coordinator, settings);
    while (!input.empty()) {
        const uint32_t type = kTypes[input.byte() % kTypes.size()];
        const ByteView packet = input.record();
        // Answers are handled on the login's queue without the caller
        // waiting; reading its state waits for them, so that each input
        // runs the same way every time.
        login->ProcessLoginPacket(type, packet, [] {});
        login->ExpectedLoginPacketType();
        login->loginPacketDone();
        main.drain();
    }
    login.reset();
    main.drain();
    return 0;
}

namespace {

// An agent's answers, made with the same key computations as the viewer's.
class Agent {
public:
    Agent(std::string challengeVersion, std::optional<std::string> salt) {
        hello_ = "<hello>1</hello><challenge>K7dQ2mZr9xWb4TfA</challenge><sid>4711</sid><rfv>" + challengeVersion +
                 "</rfv>";
        secret_ = noxa::bytesCopyOf(kPassword);
        if (salt) {
            hello_ += "<salt>" + *salt + "</salt>";
            auto answer = SessionKeys::GenChallengeAnswer({}, noxa::bytesOf(kUserName), noxa::bytesOf(kPassword),
                                                          challengeVersion == "1" ? 1 : 0, *salt);
            if (answer.derivedPasswd) {
                secret_ = *answer.derivedPasswd;
                mode_ = SessionKeys::kDerivedKeys;
            }
        }
    }

    const std::string& hello() const { return hello_; }

    std::string stage1(const std::string& info) const {
        const std::string id = "S-1042";
        const std::string seed(SessionKeys::kSessionSeedSize, 'q');
        const auto seedKey = SessionKeys::GenKeyDigest_V2(noxa::bytesOf(id), noxa::bytesOf(kUserName), secret_, mode_);
        SessionKeys::StreamKey streamKey{};
        SessionKeys::GenSessionEncryptKey_V2(noxa::bytesOf(kUserName), secret_, noxa::bytesOf(seed), mode_, streamKey);
        return "<validated/><version>9.4.1</version><id>" + id +
               "</id><proto_version>7</proto_version><service>true</service><session>" +
               SessionKeys::protectText(*seedKey, mode_, seed) + "</session><sessioninfo>" +
               SessionKeys::protectText(streamKey, mode_, info) + "</sessioninfo>";
    }

private:
    std::string hello_;
    Bytes secret_;
    uint32_t mode_ = SessionKeys::kLegacyKeys;
};

std::string publicKey() {
    noxa::NoxaECDHE key(noxa::NoxaECDHE::kSecp521r1);
    key.createKey();
    return key.publicKey();
}

}  // namespace

std::vector<fuzz::Seed> fuzz::seeds() {
    struct Login {
        const char* name;
        std::string challengeVersion;
        std::optional<std::string> salt;
        std::string info;
        std::vector<std::string> sessionStart;
        std::vector<std::string> ready;
    };
    const std::string pk = publicKey();
    const std::string agreement =
        "<supports_diffie_hellman_key_exchange>true</supports_diffie_hellman_key_exchange>"
        "<agent_enc_key_dhkx_agent_pk>" + pk + "</agent_enc_key_dhkx_agent_pk><agent_enc_key_deriv_rounds>10"
        "</agent_enc_key_deriv_rounds><viewer_enc_key_dhkx_agent_pk>" + pk +
        "</viewer_enc_key_dhkx_agent_pk><viewer_enc_key_deriv_rounds>10</viewer_enc_key_deriv_rounds>";
    const std::vector<Login> logins = {
        {"md5-rc4", "0", std::nullopt, "<computername>agent-pc</computername>", {"OK"}, {"OK"}},
        {"hmac-aes-signing-salts", "1", std::nullopt,
         "<is_linux>true</is_linux><aes_supported>true</aes_supported><aes_key_size>256</aes_key_size>"
         "<aes_hmac_supported>true</aes_hmac_supported><ass>c2FsdHNhbHQ-:1000</ass><vss>c2FsdA--:10</vss>",
         {"OK"}, {"WAITING", "WAITING", "OK"}},
        {"salted-password", "1", "c2FsdHNhbHQ-:10", "<supports_true_color>1</supports_true_color>", {"OK"}, {"OK"}},
        {"key-agreement", "1", std::nullopt, agreement, {"OK"}, {"OK"}},
        {"master-password", "1", std::nullopt, "", {"<AUTH_REQUIRED/><AUTH_TYPE>1</AUTH_TYPE>", "OK"}, {"OK"}},
        {"remote-account", "1", std::nullopt, "", {"<AUTH_REQUIRED/><AUTH_TYPE>2</AUTH_TYPE>", "OK"}, {"OK"}},
        {"two-factor", "1", std::nullopt, "", {"TWOFA_REQUIRED"}, {}},
        {"declined", "1", std::nullopt, "", {"OK"}, {"START_DECLINED_BY_USER"}},
        {"too-many-sessions", "1", std::nullopt, "", {"TOO_MANY_RETRIES"}, {}},
    };
    std::vector<fuzz::Seed> result;
    for (const Login& login : logins) {
        const Agent agent(login.challengeVersion, login.salt);
        fuzz::Records input;
        input.byte(0).record(agent.hello());
        input.byte(1).record(agent.stage1(login.info));
        input.byte(2).record("OK");
        for (const auto& answer : login.sessionStart) input.byte(3).record(answer);
        for (const auto& answer : login.ready) input.byte(4).record(answer);
        result.push_back({login.name, input.take()});
    }
    fuzz::Records refused;
    refused.byte(0).record(Agent("1", std::nullopt).hello()).byte(1).record("<TOO_MANY_SESSIONS/><validated/>");
    result.push_back({"refused-at-stage-1", refused.take()});
    fuzz::Records nickname;
    nickname.byte(5).record("ann").byte(0).record("<hello>1</hello>");
    result.push_back({"nickname-then-bad-hello", nickname.take()});
    return result;
}
