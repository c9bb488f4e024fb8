/*
 * Tests YelmCredentialsStoreModel against the simulated vault back end: listing vaults by secret
 * type, fetching and opening a sealed secret with the vault password, sealing and adding a note,
 * the common fields every request body carries, judging answers by retcode, and the process-wide
 * vault password table. RecordingExecutor stands in for YelmSystemCommandsExecutor and keeps each
 * unlock, and formFields splits a form-encoded body. The fixture has two vaults, v1 with one
 * secret of each type and v2 with none, and a container built with the executor and a key.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fixtures/vault/VaultBackEnd.h"
#include "support/LogCapture.h"
#include "VaultTestSupport.h"
#include "viewer/vault/YelmCredStoreCrypto.h"
#include "viewer/vault/YelmCredentialsStoreDependencyContainer.h"

using fixtures::VaultBackEnd;
using namespace viewer;

namespace {

const std::string kUser = "tech@example.com";
const std::string kLoginKey = "LK-4711";
const std::string kRequestID = "88123";
const std::string kPassword = "vault password 1";
// Plain texts in the tagged base64 form; the back end seals them as the secrets' values.
const std::string kCredentials = "<username>YWRtaW4=</username><passwd>UEBzc3cwcmQ=</passwd>";
const std::string kNote = "<note>bG9jayB0aGUgZG9vcg==</note>";
const std::string kMaster = "<masterpasswd>bWFzdGVy</masterpasswd>";

// Only unlockWithUsername does anything: it checks the vault road and records its arguments,
// copying the key bytes out of the view.
struct RecordingExecutor final : YelmSystemCommandsExecutor {
    void executeSysCmdEx(uint32_t, const std::string&) override {}
    viewer::InjectionStatus unlockWithUsername(viewer::CredentialRoad road, std::string_view username,
                                               std::string_view password, std::optional<noxa::ByteView> key) override {
        EXPECT_EQ(road, viewer::CredentialRoad::Vault);
        unlocked.push_back({std::string(username), std::string(password),
                            key ? std::optional<noxa::Bytes>(noxa::Bytes(key->begin(), key->end())) : std::nullopt});
        // Always answers Sent, which the first test expects back from unlockAgent.
        return viewer::InjectionStatus::Sent;
    }
    std::optional<noxa::Bytes> getCredentialInjectionKey() override { return std::nullopt; }
    void addEvent(int32_t, const std::string&, int32_t, double, std::chrono::system_clock::time_point) override {}

    struct Unlock {
        std::string username;
        std::string password;
        std::optional<noxa::Bytes> key;
    };
    std::vector<Unlock> unlocked;
};

// Splits at '&', then at the first '='; a pair without '=' maps to an empty value, and values stay
// percent-encoded, as the %40 check relies on.
std::map<std::string, std::string> formFields(const std::string& body) {
    std::map<std::string, std::string> fields;
    size_t start = 0;
    while (start < body.size()) {
        // find returns npos past the last pair, which min turns into the body's end.
        const size_t end = std::min(body.find('&', start), body.size());
        const std::string pair = body.substr(start, end - start);
        const size_t equals = pair.find('=');
        fields[pair.substr(0, equals)] = equals == std::string::npos ? "" : pair.substr(equals + 1);
        start = end + 1;
    }
    return fields;
}

class YelmCredentialsStoreModelTest : public vaulttest::VaultServerTest {
protected:
    void SetUp() override {
        VaultServerTest::SetUp();
        backEnd.addVault("v1", "Servers", "Data centre", kPassword);
        // Only s1 is given a last-used time, which the listing test checks per type.
        backEnd.addSecret("v1", "s1", 1, "Domain admin", kCredentials, "2026-03-04 05:06:07");
        backEnd.addSecret("v1", "s2", 2, "Door code", kNote);
        backEnd.addSecret("v1", "s3", 3, "Master", kMaster);
        backEnd.addVault("v2", "Empty", "", "another password");
        backEnd.serveOn(server);
        // This executor and key are what unlockAgent uses in the first test.
        container = YelmCredentialsStoreDependencyContainer::initWithViewerRequestID(
            kRequestID, {kUser, kLoginKey}, executor, noxa::bytesOf("agent-key"), "en");
        ASSERT_TRUE(container);
        model = container->credentialsListModel();
    }

    VaultBackEnd backEnd{kUser, kLoginKey};
    std::shared_ptr<RecordingExecutor> executor = std::make_shared<RecordingExecutor>();
    std::unique_ptr<YelmCredentialsStoreDependencyContainer> container;
    std::shared_ptr<YelmCredentialsStoreModel> model;
};

}  // namespace

TEST_F(YelmCredentialsStoreModelTest, ListsTheVaultsOfEachTypeAndOpensTheSecretTheBackEndSealed) {
    LogCapture log;
    const std::map<YelmSecretType, std::string> names = {
        {kSecretTypeOSCredentials, "Domain admin"}, {kSecretTypeSecureNote, "Door code"},
        {kSecretTypeMasterPassword, "Master"}};
    for (const auto& [type, name] : names) {
        // Each type's load returns both vaults, v1 holding only the secret of that type and v2
        // none.
        const auto loaded = await(model->load(type, {}));
        ASSERT_TRUE(loaded.succeeded()) << type;
        ASSERT_EQ(loaded.value->size(), 2u);
        const auto& vault = loaded.value->at(0);
        EXPECT_EQ(vault.uid, "v1");
        EXPECT_EQ(vault.name, "Servers");
        EXPECT_EQ(vault.vaultDescription, "Data centre");
        ASSERT_EQ(vault.secrets.size(), 1u);
        EXPECT_EQ(vault.secrets[0].name, name);
        EXPECT_EQ(vault.secrets[0].type, type);
        // lastUsed is present only for the credentials, the one secret added with a time.
        EXPECT_EQ(vault.secrets[0].lastUsed.has_value(), type == kSecretTypeOSCredentials);
        EXPECT_TRUE(loaded.value->at(1).secrets.empty()) << "a vault without a secrets element";
    }

    const auto encoded = await(model->encodedSecretForVault("v1", "s1", {}));
    ASSERT_TRUE(encoded.succeeded());
    EXPECT_EQ(encoded.value->secretName, "Domain admin");
    // Opened with the vault password; a wrong password yields nullopt, not an error.
    const auto plain = model->decode(*encoded.value, kPassword);
    ASSERT_TRUE(plain);
    EXPECT_EQ(textOf(*plain), kCredentials);
    EXPECT_EQ(model->decode(*encoded.value, "wrong password"), std::nullopt);

    // The user name and password reach the executor unchanged, with the container's key.
    EXPECT_EQ(model->unlockAgent(YelmDecodedSecretEntity("YWRtaW4=", "UEBzc3cwcmQ=")), InjectionStatus::Sent);
    ASSERT_EQ(executor->unlocked.size(), 1u);
    EXPECT_EQ(executor->unlocked[0].username, "YWRtaW4=");
    EXPECT_EQ(executor->unlocked[0].password, "UEBzc3cwcmQ=");
    EXPECT_EQ(executor->unlocked[0].key, noxa::bytesCopyOf("agent-key"));

    const auto vaultKey = backEnd.vault("v1")->key;
    for (const auto& line : log.lines()) {
        // No log line may contain the vault password, the vault key, the base64 user name or the
        // login key.
        for (const std::string& secret : {kPassword, vaultKey, std::string("YWRtaW4="), kLoginKey}) {
            EXPECT_EQ(line.find(secret), std::string::npos) << line;
        }
    }
}

TEST_F(YelmCredentialsStoreModelTest, SavesASecretThatTheBackEndOpensWithItsVaultKey) {
    const auto vaultKey = await(model->encryptedVaultKey("v1", {}));
    ASSERT_TRUE(vaultKey.succeeded());

    // Sealing with a wrong password fails without any request, so no save page is counted.
    EXPECT_EQ(model->encode(kNote, *vaultKey.value, "wrong password"), std::nullopt);
    EXPECT_EQ(backEnd.pageCount(VaultBackEnd::kSavePage), 0u);

    const auto sealed = model->encode(kNote, *vaultKey.value, kPassword);
    ASSERT_TRUE(sealed);
    // A name containing '&' must come back whole, which needs it encoded in the form body.
    const auto added = await(model->addSecret(*sealed, "v1", kSecretTypeSecureNote, "Alarm & gate", {}));
    ASSERT_TRUE(added.succeeded());
    ASSERT_TRUE(added.value->has_value());
    EXPECT_EQ(backEnd.openSecret("v1", **added.value), kNote);
    const auto saved = backEnd.vault("v1")->secrets.back();
    EXPECT_EQ(saved.name, "Alarm & gate");
    EXPECT_EQ(saved.type, kSecretTypeSecureNote);

    // Every page carried the seven common fields besides its own.
    const auto requests = server.requests();
    // Exactly two requests, the vault key fetch and the save; encode sent none.
    ASSERT_EQ(requests.size(), 2u);
    for (const auto& request : requests) {
        const auto fields = formFields(request.body);
        EXPECT_EQ(fields.at("console_version"), "0.0.0");
        EXPECT_EQ(fields.at("console_type"), "osx");
        EXPECT_EQ(fields.at("lang"), "en");
        EXPECT_EQ(fields.at("version"), "3.99.99");
        // The user name appears percent-encoded in the body.
        EXPECT_EQ(fields.at("username"), "tech%40example.com");
        EXPECT_EQ(fields.at("loginkey"), kLoginKey);
        EXPECT_EQ(fields.at("idrequest"), kRequestID);
        EXPECT_EQ(fields.at("vaultUID"), "v1");
    }
    // The second request, the save, carries the note's type.
    EXPECT_EQ(formFields(requests[1].body).at("secrettype"), "2");
}

TEST_F(YelmCredentialsStoreModelTest, AnswersCountAsGoodByTheirRetcode) {
    struct Case {
        std::string retcode;
        bool good;
    };
    // "0" and the empty retcode fail; "1", "2" and "0x00000001" count as good.
    for (const auto& [retcode, good] : {Case{"0", false}, Case{"", false}, Case{"1", true}, Case{"2", true},
                                        Case{"0x00000001", true}}) {
        backEnd.setRetcode(retcode);
        const auto outcome = await(model->encryptedVaultKey("v1", {}));
        EXPECT_EQ(outcome.succeeded(), good) << "retcode '" << retcode << "'";
        if (!good) {
            EXPECT_EQ(outcome.error.domain, "kCredentialsRequestError");
            EXPECT_EQ(outcome.error.description, "The request was failed");
        }
    }
    // A good answer without the key.
    backEnd.setRetcode("1");
    // The retcode is good, but the answer for an unknown vault lacks the user key.
    const auto missing = await(model->encryptedVaultKey("no-such-vault", {}));
    ASSERT_TRUE(missing.failed());
    EXPECT_EQ(missing.error.description, "The user key was not found");
}

TEST_F(YelmCredentialsStoreModelTest, ASecretWithoutATypeReadsAsNoType) {
    // Added with no type, it is listed as kSecretTypeNone in a load of that type.
    backEnd.addSecret("v2", "untyped", std::nullopt, "Old entry", kNote);
    const auto loaded = await(model->load(kSecretTypeNone, {}));
    ASSERT_TRUE(loaded.succeeded());
    ASSERT_EQ(loaded.value->at(1).secrets.size(), 1u);
    EXPECT_EQ(loaded.value->at(1).secrets[0].uid, "untyped");
    EXPECT_EQ(loaded.value->at(1).secrets[0].type, kSecretTypeNone);
}

TEST_F(YelmCredentialsStoreModelTest, AVaultKeyThatDoesNotOpenEndsDecoding) {
    // A secret sealed under the empty password must not open when the vault
    // password fails on the vault key.
    const YelmCredStoreCrypto crypto;
    YelmEncodedSecretEntity forged;
    forged.userkey = crypto.encrypt("real vault key", "the real password").value();
    forged.secretValue = crypto.encrypt(kCredentials, "").value();
    // The guess fails on the user key, so decode must return nullopt there rather than go on to
    // the secret value.
    EXPECT_EQ(model->decode(forged, "a guess"), std::nullopt);
}

TEST(YelmCredentialsStoreDependencyContainer, ASessionWithoutUserNameOrLoginKeyHasNoVault) {
    LogCapture log;
    // Either empty field gives nullptr and logs that the vault is unavailable.
    for (const YelmUserAccount& account : {YelmUserAccount{"", "key"}, YelmUserAccount{"user", ""}}) {
        EXPECT_EQ(YelmCredentialsStoreDependencyContainer::initWithViewerRequestID("1", account, {}, std::nullopt, "en"),
                  nullptr);
    }
    EXPECT_TRUE(log.contains("the vault is unavailable"));
    // What the technician is told instead of a vault.
    const std::optional<std::string> told(YelmCredentialsStoreModel::kNoSessionAccount);
    EXPECT_EQ(YelmCredentialsStoreModel::unavailableReason({"", "key"}), told);
    EXPECT_EQ(YelmCredentialsStoreModel::unavailableReason({"user", ""}), told);
    EXPECT_EQ(YelmCredentialsStoreModel::unavailableReason({"user", "key"}), std::nullopt);
}

TEST(YelmCredentialsStoreModelAnswers, ReadOnlyWhatHasTheExpectedShape) {
    // No dictionary at all reads as a failed request.
    EXPECT_EQ(YelmCredentialsStoreModel::checkResponse({200, "", std::nullopt})->description, "The request was failed");
    // A retcode that is a dictionary, not text, still yields an error.
    EXPECT_TRUE(YelmCredentialsStoreModel::checkResponse(
                    {200, "", noxa::ValueDictionary{{"retcode", noxa::ValueDictionary{{"x", "1"}}}}})
                    .has_value());
    // A missing vaults entry, or one that is text, reads as no vaults.
    EXPECT_TRUE(YelmCredentialsStoreModel::readVaultList({{"retcode", "1"}}).empty());
    EXPECT_TRUE(YelmCredentialsStoreModel::readVaultList({{"vaults", "text"}}).empty());
    // The name is read inside the secret dictionary; a top-level secretValue is ignored while the
    // top-level userkey is read.
    const auto encoded = YelmCredentialsStoreModel::readEncodedSecret(
        {{"secret", noxa::ValueDictionary{{"secretName", "n"}}}, {"secretValue", "stale"}, {"userkey", "k"}});
    EXPECT_EQ(encoded.secretName, "n");
    EXPECT_EQ(encoded.secretValue, "");
    EXPECT_EQ(encoded.userkey, "k");
    // Without a uid no added secret is read, and a userkey that is a dictionary gives no vault
    // key.
    EXPECT_EQ(YelmCredentialsStoreModel::readAddedSecret({{"retcode", "1"}}), std::nullopt);
    EXPECT_EQ(YelmCredentialsStoreModel::readVaultKey({{"userkey", noxa::ValueDictionary{}}}), std::nullopt);
}

TEST(YelmVaultsStoreModel, KeepsPasswordsForTheProcessAndForgetsOnAnEmptyOne) {
    // Two instances share one table for the process; an empty password forgets the entry just as
    // nullopt does.
    YelmVaultsStoreModel first;
    first.storePassword("pw-a", "vault-a");
    first.storePassword("pw-b", "vault-b");
    YelmVaultsStoreModel second;
    ASSERT_TRUE(second.passwordForVault("vault-a"));
    EXPECT_EQ(textOf(*second.passwordForVault("vault-a")), "pw-a");
    second.storePassword("", "vault-a");
    EXPECT_EQ(first.passwordForVault("vault-a"), std::nullopt);
    first.storePassword(std::nullopt, "vault-b");
    EXPECT_EQ(second.passwordForVault("vault-b"), std::nullopt);
}
