// The insert of a vault secret, from the list's button to the unlock:
// fetching and opening the secret, the four scenarios, the vault-password
// table after a success, and the failures that leave the list open.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/AsyncTask.h"
#include "platform/Clock.h"
#include "platform/MainQueue.h"
#include "viewer/vault/YelmInjectSecretViewModel.h"
#include "viewer/vault/YelmVaultsListViewModel.h"

namespace {

using namespace viewer;

const std::string kRightPassword = "right vault password";

// A vault whose secrets open with one password, and a session window that
// records the unlocks it is asked for.
class InjectVaultStore final : public YelmCredentialsStore {
public:
    // Loads, adds and key requests play no part in the insert flow, so each returns an already
    // cancelled task.
    platform::AsyncTask<std::vector<YelmVaultEntity>> load(YelmSecretType, platform::CancellationToken) override {
        return platform::AsyncTask<std::vector<YelmVaultEntity>>::cancelled();
    }
    // Counts every fetch. When fetchFails is set it fails with the credentials error text;
    // otherwise it returns an entity whose secretValue is "vault/secret", the key that decode
    // looks up in texts.
    platform::AsyncTask<YelmEncodedSecretEntity> encodedSecretForVault(const std::string& vaultUID,
                                                                       const std::string& secretUID,
                                                                       platform::CancellationToken) override {
        ++fetches;
        if (fetchFails) {
            return platform::AsyncTask<YelmEncodedSecretEntity>::fromError({"kCredentialsRequestError", 0, "The request was failed"});
        }
        YelmEncodedSecretEntity entity;
        entity.secretValue = vaultUID + "/" + secretUID;
        return platform::AsyncTask<YelmEncodedSecretEntity>::fromValue(entity);
    }
    platform::AsyncTask<std::optional<std::string>> addSecret(const std::string&, const std::string&, YelmSecretType,
                                                              const std::string&, platform::CancellationToken) override {
        return platform::AsyncTask<std::optional<std::string>>::cancelled();
    }
    platform::AsyncTask<std::string> encryptedVaultKey(const std::string&, platform::CancellationToken) override {
        return platform::AsyncTask<std::string>::cancelled();
    }
    // Opens only with kRightPassword and only for a key present in texts. Either miss returns
    // nullopt, which the flow reports as "Wrong Password".
    std::optional<noxa::SecretBytes> decode(const YelmEncodedSecretEntity& secret,
                                            std::string_view vaultPassword) const override {
        if (vaultPassword != kRightPassword) return std::nullopt;
        const auto found = texts.find(secret.secretValue);
        if (found == texts.end()) return std::nullopt;
        return noxa::SecretBytes(noxa::bytesOf(found->second));
    }
    std::optional<std::string> encode(std::string_view, std::string_view, std::string_view) const override {
        return std::nullopt;
    }
    // Records the decoded username and password the agent receives and returns the status the test
    // chose, so a case can make the agent refuse after a good decode.
    InjectionStatus unlockAgent(const YelmDecodedSecretEntity& secret) override {
        unlocked.emplace_back(std::string(textOf(secret.username)), std::string(textOf(secret.password)));
        return unlockStatus;
    }

    // Plain texts by "vault/secret".
    std::map<std::string, std::string> texts;
    bool fetchFails = false;
    // Read by the no-password test to show that nothing was fetched.
    int fetches = 0;
    InjectionStatus unlockStatus = InjectionStatus::Sent;
    std::vector<std::pair<std::string, std::string>> unlocked;
};

// A vault named "Vault <uid>", with an empty description and no secrets.
YelmVaultEntity vaultNamed(const std::string& uid) { return YelmVaultEntity{uid, "Vault " + uid, "", {}}; }

YelmVaultSecretEntity secretNamed(const std::string& uid) {
    YelmVaultSecretEntity secret;
    secret.type = kSecretTypeOSCredentials;
    secret.uid = uid;
    return secret;
}

// Reads the text alternative of a result's user data. Any other alternative, or a null pointer,
// gives "(none)", so a result of the wrong kind fails the comparison instead of being
// dereferenced.
std::string textOfResult(const YelmSecretUserData& data) {
    const auto* text = std::get_if<std::shared_ptr<const noxa::SecretBytes>>(&data);
    return text && *text ? std::string(textOf(**text)) : "(none)";
}

// Same for the decoded-entity alternative; a mismatch yields "(none)" for both fields.
std::pair<std::string, std::string> entityOfResult(const YelmSecretUserData& data) {
    const auto* entity = std::get_if<std::shared_ptr<const YelmDecodedSecretEntity>>(&data);
    if (!entity || !*entity) return {"(none)", "(none)"};
    return {std::string(textOf((*entity)->username)), std::string(textOf((*entity)->password))};
}

class InjectFlowTest : public testing::Test {
protected:
    // Installs the fake clock and the headless main queue as the shared ones, so the view models'
    // main-queue work runs only when a test drains it.
    void SetUp() override {
        platform::Clock::setShared(clock);
        platform::MainQueue::install(main);
    }
    void TearDown() override {
        // Drains before uninstalling so that queued work still finds the queue and clock it was
        // scheduled on.
        main->drain();
        platform::MainQueue::install(nullptr);
        platform::Clock::setShared(nullptr);
    }

    // One press of the button: a new coordinator over the scenario, with
    // the list's states recorded.
    YelmCoordinatorTask::Outcome press(const std::string& vaultUID, const std::string& secretUID,
                                       std::shared_ptr<YelmInjectSecretViewModelScenario> scenario,
                                       const std::string& password, bool keep) {
        // The vault password and keep flag go in as the list's selection, the way the list hands
        // them to the insert screen.
        YelmSelectedVault selected;
        selected.vault = vaultNamed(vaultUID);
        selected.password.assign(noxa::bytesOf(password));
        selected.storeVaultPassword = keep;
        const auto coordinator = makeInjectSecretScreen(store, passwords, std::move(scenario))(selected,
                                                                                               secretNamed(secretUID));
        // The coordinator is cast to the insert protocol only to hook its state updates into
        // shown.
        auto inject = std::dynamic_pointer_cast<YelmInjectSecretCoordinatorProtocol>(coordinator);
        EXPECT_NE(inject, nullptr);
        inject->setInjectStateUpdated([this](const YelmInjectSecretViewState& state) { shown.push_back(state); });
        const auto task = root->coordinateTo(coordinator);
        // One drain is expected to run fetch, decode and unlock to the end. An outcome still
        // missing is returned as a cancellation, so the checks below fail plainly.
        main->drain();
        EXPECT_TRUE(task.ended());
        return task.outcome().value_or(YelmCoordinatorTask::Outcome::cancellation());
    }

    std::shared_ptr<platform::FakeClock> clock = std::make_shared<platform::FakeClock>();
    std::shared_ptr<platform::HeadlessMainQueue> main = std::make_shared<platform::HeadlessMainQueue>(clock);
    std::shared_ptr<InjectVaultStore> store = std::make_shared<InjectVaultStore>();
    std::shared_ptr<YelmVaultsStoreModel> passwords = std::make_shared<YelmVaultsStoreModel>();
    std::shared_ptr<YelmViewControllerCoordinator> root = std::make_shared<YelmViewControllerCoordinator>();
    std::vector<YelmInjectSecretViewState> shown;
};

TEST_F(InjectFlowTest, UnlockGetsTheProductsBase64AndTheInsertEndsInjected) {
    // Padded values reach the agent with each "=" turned into "-", as the first case shows.
    // Unpadded values reach it unchanged, as in the second case. The result's user data carries
    // the same converted pair.
    const struct {
        std::string username, password;
        std::string unlockedUsername, unlockedPassword;
    } cases[] = {
        {"YWRtaW4=", "cGFzc3dvcmQxMjM0NQ==", "YWRtaW4-", "cGFzc3dvcmQxMjM0NQ--"},
        {"cm9vdA", "c2VjcmV0", "cm9vdA", "c2VjcmV0"},
    };
    for (const auto& c : cases) {
        // Each pass replaces the secret's text and clears what the last pass recorded, so the
        // checks see only this press.
        store->texts["v1/s1"] = "<username>" + c.username + "</username><passwd>" + c.password + "</passwd>";
        store->unlocked.clear();
        shown.clear();
        // The password scenario unlocks through the store's agent. Keep is false, so no password
        // is kept.
        const auto outcome = press("v1", "s1", std::make_shared<YelmInjectSecretPasswordViewModel>(store),
                                   kRightPassword, false);
        ASSERT_TRUE(outcome.succeeded());
        ASSERT_TRUE(*outcome.value);
        EXPECT_TRUE((*outcome.value)->isInjected());
        EXPECT_EQ(entityOfResult((*outcome.value)->userData),
                  std::make_pair(c.unlockedUsername, c.unlockedPassword));
        ASSERT_EQ(store->unlocked.size(), 1u);
        EXPECT_EQ(store->unlocked[0], std::make_pair(c.unlockedUsername, c.unlockedPassword));
        // Loading, then completed; the list never sees the secret or the
        // vault password.
        ASSERT_GE(shown.size(), 2u);
        EXPECT_TRUE(shown.front().formState.loading);
        EXPECT_FALSE(shown.back().formState.loading);
        EXPECT_TRUE(shown.back().formState.completed);
        for (const auto& state : shown) {
            EXPECT_TRUE(state.password.empty());
            EXPECT_TRUE(std::holds_alternative<std::monostate>(state.secretValue));
        }
        // The finished insert coordinator has left the root's table.
        EXPECT_TRUE(root->childCoordinators().empty());
    }
}

TEST_F(InjectFlowTest, FailuresLeaveTheListWithTheErrorAndUnlockNothing) {
    // Every case fails. Unusable text (an empty passwd, no username, mismatched tags) and a wrong
    // vault password all report "Wrong Password" without reaching the agent. A failed fetch passes
    // its own text through. An agent status other than Sent comes after one recorded unlock and
    // reports the sending error.
    const struct {
        const char* name;
        std::string text;
        std::string password;
        bool fetchFails;
        InjectionStatus unlockStatus;
        std::string error;
        size_t unlocks;
    } cases[] = {
        {"empty passwd", "<username>YWRtaW4=</username><passwd></passwd>", kRightPassword, false,
         InjectionStatus::Sent, "Wrong Password", 0},
        {"no username", "<passwd>cGFzcw==</passwd>", kRightPassword, false, InjectionStatus::Sent, "Wrong Password", 0},
        {"not XML", "<username>YWRtaW4=</passwd>", kRightPassword, false, InjectionStatus::Sent, "Wrong Password", 0},
        {"wrong vault password", "<username>YWRtaW4=</username><passwd>cGFzcw==</passwd>", "wrong vault password",
         false, InjectionStatus::Sent, "Wrong Password", 0},
        {"page failed", "", kRightPassword, true, InjectionStatus::Sent, "The request was failed", 0},
        {"agent gave no key", "<username>YWRtaW4=</username><passwd>cGFzcw==</passwd>", kRightPassword, false,
         InjectionStatus::NoKey, "Credentials could not be sent to the remote computer", 1},
        {"not encodable", "<username>YWRtaW4=</username><passwd>cGFzcw==</passwd>", kRightPassword, false,
         InjectionStatus::NotEncodable, "Credentials could not be sent to the remote computer", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The "page failed" text stays empty because the fetch fails before any decode.
        store->texts["v2/s1"] = c.text;
        store->fetchFails = c.fetchFails;
        store->unlockStatus = c.unlockStatus;
        store->unlocked.clear();
        shown.clear();
        // Seeded on every pass because the check at the end of the pass reads it back.
        passwords->storePassword(std::string_view("kept before"), "v2");
        const auto outcome = press("v2", "s1", std::make_shared<YelmInjectSecretPasswordViewModel>(store), c.password,
                                   false);
        ASSERT_TRUE(outcome.failed());
        EXPECT_EQ(outcome.error.description, c.error);
        EXPECT_EQ(store->unlocked.size(), c.unlocks);
        ASSERT_FALSE(shown.empty());
        // The last shown state carries the same error and is neither loading nor completed, which
        // leaves the list open for another try.
        ASSERT_TRUE(shown.back().error);
        EXPECT_EQ(shown.back().error->description, c.error);
        EXPECT_FALSE(shown.back().formState.loading);
        EXPECT_FALSE(shown.back().formState.completed);
        // A failure leaves the table as it was.
        const auto kept = passwords->passwordForVault("v2");
        ASSERT_TRUE(kept);
        EXPECT_EQ(textOf(*kept), "kept before");
    }
    // Restores the store's switches and removes v2's kept password so later tests start without
    // them.
    store->fetchFails = false;
    store->unlockStatus = InjectionStatus::Sent;
    passwords->storePassword(std::nullopt, "v2");
}

TEST_F(InjectFlowTest, AWrongVaultPasswordThenTheRightOneSucceeds) {
    store->texts["v3/s1"] = "<username>YWRtaW4=</username><passwd>cGFzcw==</passwd>";
    // One scenario object serves both presses, so a failed attempt must not leave state that
    // blocks the next. Only the second press reaches the agent.
    const auto scenario = std::make_shared<YelmInjectSecretPasswordViewModel>(store);
    EXPECT_TRUE(press("v3", "s1", scenario, "not the password", false).failed());
    EXPECT_TRUE(press("v3", "s1", scenario, kRightPassword, false).succeeded());
    EXPECT_EQ(store->unlocked.size(), 1u);
}

TEST_F(InjectFlowTest, TheKeepFlagDecidesWhatTheNextOpeningFillsIn) {
    // The master-password decoder never calls the agent, so what this test checks is the table
    // write after a success.
    store->texts["v4/s1"] = "<masterpasswd>bWFzdGVy</masterpasswd>";
    const auto scenario = std::make_shared<YelmDecodeMasterPasswordViewModel>();
    ASSERT_TRUE(press("v4", "s1", scenario, kRightPassword, true).succeeded());
    // The next opening of the list fills the kept password in and checks
    // the box.
    YelmVaultsListViewModel list(store, passwords, kSecretTypeMasterPassword);
    auto selected = list.selectedVault(YelmVaultItem{vaultNamed("v4")});
    EXPECT_TRUE(selected.storeVaultPassword);
    EXPECT_EQ(textOf(selected.password), kRightPassword);

    // A success with the box off removes it again.
    ASSERT_TRUE(press("v4", "s1", scenario, kRightPassword, false).succeeded());
    selected = list.selectedVault(YelmVaultItem{vaultNamed("v4")});
    EXPECT_FALSE(selected.storeVaultPassword);
    EXPECT_TRUE(selected.password.empty());
}

TEST_F(InjectFlowTest, TheSignInFormsGetDecodedTextsAndNotesTheirText) {
    // The values inside the tags are base64. The decoder scenarios return the decoded values
    // rather than sending them anywhere.
    store->texts["v5/creds"] = "<username>QWRtaW5pc3RyYXRvcg==</username><passwd>UEBzc3cwcmQ=</passwd>";
    store->texts["v5/master"] = "<masterpasswd>bWFzdGVyIGtleQ==</masterpasswd>";
    store->texts["v5/note"] = "<note>bG9jayB0aGUgZG9vcg==</note>";
    store->texts["v5/badcreds"] = "<username>QWRtaW4=</username><passwd>not base64!</passwd>";

    // The credentials decoder yields a username and password entity, while the master and note
    // decoders yield plain text.
    auto outcome = press("v5", "creds", std::make_shared<YelmDecodeSecretPasswordViewModel>(), kRightPassword, false);
    ASSERT_TRUE(outcome.succeeded());
    EXPECT_EQ(entityOfResult((*outcome.value)->userData), std::make_pair(std::string("Administrator"), std::string("P@ssw0rd")));
    outcome = press("v5", "master", std::make_shared<YelmDecodeMasterPasswordViewModel>(), kRightPassword, false);
    ASSERT_TRUE(outcome.succeeded());
    EXPECT_EQ(textOfResult((*outcome.value)->userData), "master key");
    outcome = press("v5", "note", std::make_shared<YelmShowSecretNoteViewModel>(), kRightPassword, false);
    ASSERT_TRUE(outcome.succeeded());
    EXPECT_EQ(textOfResult((*outcome.value)->userData), "lock the door");
    // The decoders unlock nothing, and a value that is not base64 fails.
    outcome = press("v5", "badcreds", std::make_shared<YelmDecodeSecretPasswordViewModel>(), kRightPassword, false);
    ASSERT_TRUE(outcome.failed());
    EXPECT_EQ(outcome.error.description, "Wrong Password");
    EXPECT_TRUE(store->unlocked.empty());
}

TEST_F(InjectFlowTest, WithoutAVaultPasswordNothingIsFetched) {
    // Built directly with an empty password state, skipping the list, to reach the guard that runs
    // before any fetch.
    auto viewModel = std::make_shared<YelmInjectSecretViewModel>(
        store, passwords, std::make_shared<YelmDecodeMasterPasswordViewModel>(), YelmVaultPasswordState{},
        vaultNamed("v6"), secretNamed("s1"));
    int states = 0;
    viewModel->setStateUpdated([&](const YelmInjectSecretViewState&) { ++states; });
    // inject fails at once with the missing-password error, pushes no state update and never calls
    // the store.
    const auto task = viewModel->inject();
    main->drain();
    ASSERT_TRUE(task.ended());
    EXPECT_EQ(task.outcome()->error.description, "Vault password is not provided");
    EXPECT_EQ(states, 0);
    EXPECT_EQ(store->fetches, 0);
    EXPECT_FALSE(viewModel->state().formState.formValid);
    // Typed passwords are cut to 256 characters and make the form valid.
    viewModel->vaultPasswordUpdated(std::string(300, 'x'));
    EXPECT_EQ(viewModel->state().password.size(), 256u);
    EXPECT_TRUE(viewModel->state().formState.formValid);
}

}  // namespace
