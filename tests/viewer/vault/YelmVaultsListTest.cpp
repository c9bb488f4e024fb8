// The vault window without a window: the screen texts, the list's view
// model and the look it gives its view, the coordinators' tables, and the
// add forms' frame.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/AsyncTask.h"
#include "platform/Clock.h"
#include "platform/MainQueue.h"
#include "viewer/vault/YelmAddSecretCoordinator.h"
#include "viewer/vault/YelmCredentialsStoreScreenDescription.h"
#include "viewer/vault/YelmVaultsListLook.h"
#include "viewer/vault/YelmVaultsListScenarios.h"
#include "viewer/vault/YelmVaultsListViewModel.h"

namespace {

using namespace viewer;

// A vault service whose loads the test ends.
class ScriptedVaultStore final : public YelmCredentialsStore {
public:
    // Records each requested type and returns the task of a fresh source, which the test ends
    // through loads.back(). The other members are inert.
    platform::AsyncTask<std::vector<YelmVaultEntity>> load(YelmSecretType type, platform::CancellationToken) override {
        types.push_back(type);
        loads.emplace_back();
        return loads.back().task();
    }
    platform::AsyncTask<YelmEncodedSecretEntity> encodedSecretForVault(const std::string&, const std::string&,
                                                                       platform::CancellationToken) override {
        return platform::AsyncTask<YelmEncodedSecretEntity>::cancelled();
    }
    platform::AsyncTask<std::optional<std::string>> addSecret(const std::string&, const std::string&, YelmSecretType,
                                                              const std::string&, platform::CancellationToken) override {
        return platform::AsyncTask<std::optional<std::string>>::cancelled();
    }
    platform::AsyncTask<std::string> encryptedVaultKey(const std::string&, platform::CancellationToken) override {
        return platform::AsyncTask<std::string>::cancelled();
    }
    std::optional<noxa::SecretBytes> decode(const YelmEncodedSecretEntity&, std::string_view) const override {
        return std::nullopt;
    }
    std::optional<std::string> encode(std::string_view, std::string_view, std::string_view) const override {
        return std::nullopt;
    }
    InjectionStatus unlockAgent(const YelmDecodedSecretEntity&) override { return InjectionStatus::Sent; }

    // Secret types in the order loads were asked for.
    std::vector<YelmSecretType> types;
    std::vector<platform::AsyncSource<std::vector<YelmVaultEntity>>> loads;
};

YelmVaultSecretEntity secret(const std::string& uid, const std::string& name) {
    YelmVaultSecretEntity entity;
    entity.type = kSecretTypeOSCredentials;
    entity.uid = uid;
    entity.name = name;
    return entity;
}

YelmVaultEntity vault(const std::string& uid, std::vector<YelmVaultSecretEntity> secrets) {
    return YelmVaultEntity{uid, "Vault " + uid, "About " + uid, std::move(secrets)};
}

// Wraps the key in brackets so the checks can see which text key each field was looked up with.
std::string language(const std::string& key) { return "[" + key + "]"; }

class VaultListTest : public testing::Test {
protected:
    void SetUp() override {
        platform::Clock::setShared(clock);
        platform::MainQueue::install(main);
        // Each state update becomes a look computed against the previous state, with every date
        // printed as "DATE". previous is set only after the look, so each look compares against
        // the state just before it.
        model->setStateUpdated([this](const YelmVaultsListViewState& state) {
            YelmCredentialsStoreListViewState applied{state, std::nullopt};
            looks.push_back(lookOfVaultsList(previous, applied, [](noxa::WallTime) { return std::string("DATE"); }));
            previous = applied;
        });
    }
    void TearDown() override {
        main->drain();
        platform::MainQueue::install(nullptr);
        platform::Clock::setShared(nullptr);
    }

    // Loads and answers with the vaults.
    void loaded(std::vector<YelmVaultEntity> vaults) {
        // Only the newest source is ended; any older ones stay pending.
        const auto task = model->load();
        store->loads.back().trySetValue(std::move(vaults));
        main->drain();
        ASSERT_TRUE(task.ended());
    }
    const YelmVaultsListLook& look() const { return looks.back(); }

    std::shared_ptr<platform::FakeClock> clock = std::make_shared<platform::FakeClock>();
    std::shared_ptr<platform::HeadlessMainQueue> main = std::make_shared<platform::HeadlessMainQueue>(clock);
    std::shared_ptr<ScriptedVaultStore> store = std::make_shared<ScriptedVaultStore>();
    std::shared_ptr<YelmVaultsStoreModel> passwords = std::make_shared<YelmVaultsStoreModel>();
    std::shared_ptr<YelmVaultsListViewModel> model =
        std::make_shared<YelmVaultsListViewModel>(store, passwords, kSecretTypeOSCredentials);
    std::optional<YelmCredentialsStoreListViewState> previous;
    std::vector<YelmVaultsListLook> looks;
};

TEST(VaultScreenTextsTest, ScreenTypesGiveTheirTextsAndNotesAreViewed) {
    struct Case {
        uint32_t type;
        std::string title, description, action;
    };
    // Types 0, 1 and 2 pick their own title and description keys, and only type 2 uses the view
    // button. An unknown type such as 7 falls back to the insert title and the title description.
    const Case cases[] = {
        {0, "secret-vault.list.masterpasswd.title", "secret-vault.list.masterpasswd.description",
         "secret-vault.button.title.insert"},
        {1, "secret-vault.list.oscredentials.title", "secret-vault.list.view.description",
         "secret-vault.button.title.insert"},
        {2, "secret-vault.list.view.title", "secret-vault.list.view.description", "secret-vault.button.title.view"},
        {7, "secret-vault.list.insert.title", "secret-vault.list.title.description", "secret-vault.button.title.insert"},
    };
    for (const auto& c : cases) {
        const auto description = YelmCredentialsStoreScreenDescription::composedFromScreenType(c.type, language);
        EXPECT_EQ(description.screenTile, "[" + c.title + "]") << c.type;
        EXPECT_EQ(description.screenDescription, "[" + c.description + "]") << c.type;
        EXPECT_EQ(description.defaultActionTitle, "[" + c.action + "]") << c.type;
    }
    // The notes scenario views secure notes, the credentials scenario inserts, and the
    // master-password scenario reports its own type.
    EXPECT_EQ(YelmVaultsListScenario::notes()->viewScenario().optionsTitleKey, "secret-vault.button.title.view");
    EXPECT_EQ(YelmVaultsListScenario::notes()->credentialsType(), kSecretTypeSecureNote);
    EXPECT_EQ(YelmVaultsListScenario::credentials()->viewScenario().optionsTitleKey, "secret-vault.button.title.insert");
    EXPECT_EQ(YelmVaultsListScenario::masterPasswords(true)->credentialsType(), kSecretTypeMasterPassword);
    // This key's text comes back unchanged.
    EXPECT_EQ(yelmVaultText("Wrong Password"), "Wrong Password");
}

TEST_F(VaultListTest, TheActionNeedsASecretAndTwelveCharactersAndTypingIsCutAt256) {
    loaded({vault("v1", {secret("s1", "Admin")})});
    model->itemSelected(YelmVaultItem{vault("v1", {secret("s1", "Admin")})});
    // The action needs a selected secret and a password of at least twelve characters. The last
    // case counts é as one character although it takes two UTF-8 bytes.
    const struct {
        std::string typed;
        bool secretSelected;
        bool enabled;
    } cases[] = {
        {std::string(11, 'p'), true, false},
        {std::string(12, 'p'), true, true},
        {std::string(12, 'p'), false, false},
        {std::string(11, 'p') + "\xC3\xA9", true, true},  // twelve characters, thirteen bytes
    };
    for (const auto& c : cases) {
        // Selecting the root at the end of each pass clears the selection, so every pass starts
        // from the vault alone.
        model->itemSelected(YelmVaultItem{vault("v1", {})});
        if (c.secretSelected) model->itemSelected(secret("s1", "Admin"));
        model->vaultPasswordUpdated(c.typed);
        EXPECT_EQ(look().actionEnabled, c.enabled) << c.typed;
        EXPECT_EQ(look().password, c.typed);
        model->itemSelected(YelmVaultRootItem{});
    }
    model->itemSelected(secret("s1", "Admin"));
    model->vaultPasswordUpdated(std::string(300, 'x'));
    // A password typed beyond 256 characters is cut, both in the stored selection and in the shown
    // field.
    EXPECT_EQ(textOf(model->state().selectedVault->password), std::string(256, 'x'));
    EXPECT_EQ(look().password, std::string(256, 'x'));
}

TEST_F(VaultListTest, SelectionFollowsTheTreeAndTheRootClearsIt) {
    const auto first = vault("v1", {secret("s1", "Admin"), secret("s2", "Backup")});
    loaded({first, vault("v2", {secret("s3", "Other")})});
    // Counts the looks after the load so the check below can show that the repeated selection
    // added none.
    const size_t updates = looks.size();

    model->itemSelected(YelmVaultItem{first});
    EXPECT_EQ(model->state().selectedVault->vault.uid, "v1");
    EXPECT_TRUE(look().addEnabled && look().passwordEnabled && look().cacheEnabled);
    EXPECT_EQ(look().vaultDescription, "About v1");
    // The same vault again changes nothing.
    model->itemSelected(YelmVaultItem{first});
    EXPECT_EQ(looks.size(), updates + 1);

    model->vaultPasswordUpdated("typed-password");
    model->itemSelected(secret("s1", "Admin"));
    model->itemSelected(secret("s2", "Backup"));
    EXPECT_EQ(model->state().selectedSecret->uid, "s2");
    EXPECT_EQ(look().secretName, "Backup");
    // A secret of the vault already selected keeps the typed password.
    EXPECT_EQ(look().password, "typed-password");

    // A secret of another vault selects that vault.
    model->itemSelected(secret("s3", "Other"));
    EXPECT_EQ(model->state().selectedVault->vault.uid, "v2");
    // Switching to another vault drops the password typed for the first one.
    EXPECT_EQ(look().password, "");

    model->itemSelected(YelmVaultRootItem{"Vaults"});
    EXPECT_FALSE(model->state().selectedVault || model->state().selectedSecret);
    EXPECT_FALSE(look().addEnabled || look().passwordEnabled || look().cacheEnabled || look().actionEnabled);
    // Without a vault the password and box are not theirs to change.
    model->vaultPasswordUpdated("ignored-password");
    // Neither call restores a selection, because there is no vault to hold the password or the
    // flag.
    model->storeVaultPassword(true);
    EXPECT_FALSE(model->state().selectedVault);
}

TEST_F(VaultListTest, AKeptPasswordFillsAndChecksTheBox) {
    // The kept-password table is shared across model instances, as the add-form test shows, so
    // this test removes its entry at the end.
    passwords->storePassword("kept-password-123", "kept-vault");
    loaded({vault("kept-vault", {secret("k1", "Kept")})});
    // Selecting the secret directly also selects its vault, which fills in the kept password; at
    // seventeen characters it enables the action.
    model->itemSelected(secret("k1", "Kept"));
    EXPECT_EQ(look().password, "kept-password-123");
    EXPECT_TRUE(look().cacheChecked);
    EXPECT_TRUE(look().actionEnabled);
    passwords->storePassword(std::nullopt, "kept-vault");
}

TEST_F(VaultListTest, SecretDetailsShowNeverDashAndWhoUsedIt) {
    auto unused = secret("u1", "Unused");
    auto used = secret("u2", "Used");
    // Times are set as offsets from the zero wall time; the fixture's formatter prints them all as
    // "DATE".
    used.lastUsed = noxa::WallTime{} + std::chrono::hours(1);
    used.lastUsedBy = "maria";
    used.lastUpdated = noxa::WallTime{} + std::chrono::hours(2);
    auto anonymous = secret("u3", "Anonymous");
    anonymous.lastUsed = noxa::WallTime{} + std::chrono::hours(1);
    loaded({vault("v1", {unused, used, anonymous})});

    const struct {
        YelmVaultSecretEntity secret;
        std::string lastUsed, lastModified;
    } cases[] = {{unused, "-", "Never"}, {used, "DATE by maria", "DATE"}, {anonymous, "DATE", "Never"}};
    for (const auto& c : cases) {
        model->itemSelected(c.secret);
        EXPECT_EQ(look().lastUsed, c.lastUsed) << c.secret.name;
        EXPECT_EQ(look().lastModified, c.lastModified) << c.secret.name;
    }
    model->itemSelected(YelmVaultRootItem{});
    // With nothing selected, the details fall back to "-".
    EXPECT_EQ(look().lastModified, "-");
    EXPECT_EQ(look().secretName, "-");
}

TEST_F(VaultListTest, LoadsRebuildTheTreeAndAnEmptyLoadShowsOnlyTheRoot) {
    loaded({vault("v1", {secret("s1", "Admin")})});
    // Entering loading retitles the root; the answer rebuilds the tree.
    EXPECT_TRUE(looks[0].listEntersLoading);
    EXPECT_EQ(looks[0].rootTitle, "Loading Vaults...");
    EXPECT_TRUE(look().rebuildTree);
    EXPECT_EQ(look().rootTitle, "Vaults");
    model->itemSelected(secret("s1", "Admin"));
    // A selection change produces a look of its own, without a rebuild.
    EXPECT_FALSE(look().rebuildTree);

    loaded({vault("v1", {secret("s1", "Admin")})});
    // Every answer rebuilds the tree, even an identical one, and the rebuild drops the selected
    // secret.
    EXPECT_TRUE(look().rebuildTree);
    EXPECT_FALSE(model->state().selectedSecret);

    loaded({});
    // An empty answer leaves only the root, with the vault controls disabled.
    EXPECT_TRUE(look().rebuildTree);
    EXPECT_TRUE(model->state().vaultsList.items.empty());
    EXPECT_FALSE(look().addEnabled || look().passwordEnabled || look().cacheEnabled);
}

TEST_F(VaultListTest, AFailedLoadIsMarkedOnceAndKeepsTheList) {
    loaded({vault("v1", {secret("s1", "Admin")})});
    const auto task = model->load();
    // The failure keeps the list from the earlier load.
    store->loads.back().trySetError({"kCredentialsRequestError", 0, "The request was failed"});
    main->drain();
    ASSERT_TRUE(task.outcome()->failed());
    EXPECT_EQ(model->state().vaultsList.items.size(), 1u);
    EXPECT_EQ(look().errorMark, YelmVaultsListLook::ErrorMark::Mark);
    // The next state that still carries the error clears the mark; one
    // without error leaves the look.
    model->itemSelected(YelmVaultItem{vault("v1", {})});
    EXPECT_EQ(look().errorMark, YelmVaultsListLook::ErrorMark::Clear);
    loaded({});
    EXPECT_EQ(look().errorMark, YelmVaultsListLook::ErrorMark::Leave);
}

TEST(VaultCoordinatorTest, AChildLeavesItsParentsTableWhenItsTaskEnds) {
    class Child final : public YelmViewControllerCoordinator {
    public:
        std::optional<YelmCoordinatorTask> start() override { return source.task(); }
        platform::AsyncSource<YelmCoordinatorResult> source;
    };
    // Runs once ending the child's task with a value and once with an error.
    for (const bool succeeds : {true, false}) {
        auto parent = std::make_shared<YelmViewControllerCoordinator>();
        auto child = std::make_shared<Child>();
        std::weak_ptr<Child> watched = child;
        // coordinateTo enters the child in the parent's table under its identifier.
        const auto task = parent->coordinateTo(child);
        EXPECT_EQ(parent->childCoordinators().count(child->identifier()), 1u);
        // A copy of the source lets the test end the task after dropping its own pointer. watched
        // staying alive shows that the parent's table holds the child.
        auto source = child->source;
        child.reset();
        ASSERT_FALSE(watched.expired());
        if (succeeds) {
            source.trySetValue(YelmSecretEditCoordinatorResult{true, false, {}});
        } else {
            source.trySetError({"YelmError", 0, "failed"});
        }
        // Ending the task either way removes the child from the table, which frees it, and the
        // parent's task ends with the child's outcome.
        EXPECT_TRUE(parent->childCoordinators().empty());
        EXPECT_TRUE(watched.expired());
        ASSERT_TRUE(task.ended());
        EXPECT_EQ(task.outcome()->succeeded(), succeeds);
    }
}

// An add form's view model that the test ends.
class ScriptedAddViewModel final : public YelmAddSecretViewModelProtocol {
public:
    // Pushes the current state to the registered callback, if one is set.
    void updateState() override {
        if (stateUpdated_) stateUpdated_(state);
    }
    // Records a source for each add, shows loading at once and returns a task that the test ends.
    platform::AsyncTask<std::optional<std::string>> add() override {
        adds.emplace_back();
        state.formState.loading = true;
        updateState();
        return adds.back().task();
    }
    void formUpdated(const YelmSecretFormData& formData) override { state.formData = formData; }
    void setStateUpdated(std::function<void(const YelmAddSecretViewState&)> stateUpdated) override {
        stateUpdated_ = std::move(stateUpdated);
    }
    // Builds the password state from the form's typed vault password and the keep flag, the
    // reverse of setVaultPasswordState.
    YelmVaultPasswordState vaultPasswordState() const override {
        YelmVaultPasswordState copy;
        copy.storeVaultPassword = state.storeVaultPassword;
        copy.password.assign(state.formData.vaultPassword.view());
        return copy;
    }
    void setVaultPasswordState(const YelmVaultPasswordState& given) override {
        state.storeVaultPassword = given.storeVaultPassword;
        state.formData.vaultPassword.assign(given.password.view());
    }

    YelmAddSecretViewState state;
    std::vector<platform::AsyncSource<std::optional<std::string>>> adds;

private:
    std::function<void(const YelmAddSecretViewState&)> stateUpdated_;
};

class RecordingForm final : public YelmSecretEditView {
public:
    // Keeps the close and done callbacks so the test can press them, and records every applied
    // state.
    void setClose(std::function<void()> c) override { close = std::move(c); }
    void setDone(std::function<void()> d) override { done = std::move(d); }
    void applyViewState(const YelmAddSecretViewState& state) override { states.push_back(state); }
    std::function<void()> close, done;
    std::vector<YelmAddSecretViewState> states;
};

TEST(VaultAddFormTest, DoneNeedsAValidFormAndTwelveCharactersAndLoadingDisablesIt) {
    YelmAddSecretViewState state;
    state.formState.formValid = true;
    // The third argument is the typed password's length. Eleven keeps done disabled and twelve
    // enables it, but only when the form is valid.
    EXPECT_FALSE(lookOfSecretEditForm(std::nullopt, state, 11).doneEnabled);
    EXPECT_TRUE(lookOfSecretEditForm(std::nullopt, state, 12).doneEnabled);
    state.formState.formValid = false;
    EXPECT_FALSE(lookOfSecretEditForm(std::nullopt, state, 12).doneEnabled);

    YelmAddSecretViewState idle;
    idle.formState.formValid = true;
    YelmAddSecretViewState loading = idle;
    loading.formState.loading = true;
    // Entering loading from idle disables both done and the inputs.
    const auto entering = lookOfSecretEditForm(idle, loading, 20);
    EXPECT_FALSE(entering.doneEnabled);
    EXPECT_FALSE(entering.inputsEnabled);

    // A failed add is marked once; the next keystroke clears the mark.
    YelmAddSecretViewState failed = idle;
    failed.error = platform::AsyncError{"YelmError", 0, "Wrong Password"};
    EXPECT_EQ(lookOfSecretEditForm(loading, failed, 20).errorMark, YelmSecretEditLook::ErrorMark::Mark);
    EXPECT_TRUE(lookOfSecretEditForm(loading, failed, 20).inputsEnabled);
    // A later failed state with a changed length clears the mark.
    EXPECT_EQ(lookOfSecretEditForm(failed, failed, 21).errorMark, YelmSecretEditLook::ErrorMark::Clear);
}

TEST(VaultAddFormTest, CancelAndAddEndTheFormAndTheKeepFlagDecidesTheTable) {
    YelmVaultsStoreModel table;
    // Runs one form. keep and the vault decide the table write, succeed chooses how the add ends,
    // and cancel closes the form instead of pressing done.
    const auto run = [&](bool keep, bool succeed, const std::string& vaultUID, bool cancel) {
        auto inner = std::make_shared<ScriptedAddViewModel>();
        YelmVaultPasswordState given;
        given.storeVaultPassword = keep;
        given.password.assign(noxa::bytesOf("typed-password-1"));
        // The decorator gets a table instance of its own, yet the checks read its writes through
        // table. The instances therefore share their entries, which is why the test removes its
        // entry at the end.
        auto decorated = std::make_shared<YelmAddSecretViewModel>(inner, std::make_shared<YelmVaultsStoreModel>(),
                                                                  given, vault(vaultUID, {}));
        auto form = std::make_shared<RecordingForm>();
        int presented = 0, dismissed = 0;
        // The present and dismiss callbacks count their calls and finish at once.
        auto coordinator = std::make_shared<YelmAddSecretCoordinator>(
            form, decorated, [&](std::function<void()> done) { ++presented, done(); },
            [&](std::function<void()> done) { ++dismissed, done(); });
        auto parent = std::make_shared<YelmViewControllerCoordinator>();
        const auto task = parent->coordinateTo(coordinator);
        EXPECT_EQ(presented, 1);
        EXPECT_FALSE(form->states.empty());  // the initial state is shown
        if (cancel) {
            form->close();
        } else {
            form->done();
            EXPECT_TRUE(form->states.back().formState.loading);
            if (succeed) {
                inner->adds.back().trySetValue(std::string("new-uid"));
            } else {
                inner->adds.back().trySetError({"YelmError", 0, "Wrong Password"});
            }
        }
        // The form is dismissed exactly when the task ends, and never while it is still running.
        EXPECT_EQ(dismissed, task.ended() ? 1 : 0);
        return task;
    };

    const auto cancelled = run(false, false, "form-vault", true);
    ASSERT_TRUE(cancelled.ended());
    // Closing ends the task with a result, not a failure: nothing added, nothing injected and no
    // user data.
    EXPECT_FALSE((*cancelled.outcome()->value)->added);
    EXPECT_FALSE((*cancelled.outcome()->value)->injected);
    EXPECT_TRUE(std::holds_alternative<std::monostate>((*cancelled.outcome()->value)->userData));

    table.storePassword("old-password-99", "form-vault");
    // A failed add keeps the form open and leaves the old password in the table.
    const auto failed = run(false, false, "form-vault", false);
    EXPECT_FALSE(failed.ended());  // the form stays open
    EXPECT_EQ(textOf(*table.passwordForVault("form-vault")), "old-password-99");

    // A success with keep off removes the vault's entry, even one stored earlier.
    const auto forgotten = run(false, true, "form-vault", false);
    ASSERT_TRUE(forgotten.ended());
    EXPECT_TRUE((*forgotten.outcome()->value)->added);
    EXPECT_FALSE(table.passwordForVault("form-vault"));

    // With keep on, a success stores the typed password for the vault.
    const auto kept = run(true, true, "form-vault", false);
    ASSERT_TRUE(kept.ended());
    EXPECT_EQ(textOf(*table.passwordForVault("form-vault")), "typed-password-1");
    table.storePassword(std::nullopt, "form-vault");
}

}  // namespace
