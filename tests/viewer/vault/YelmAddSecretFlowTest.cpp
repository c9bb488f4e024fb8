// Adding OS credentials, notes and master passwords to a vault: the forms'
// limits and validity, the sealed plain texts, and the add against the
// simulated vault service (types, opening with the vault key, a wrong vault
// password that changes nothing).

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "fixtures/vault/VaultBackEnd.h"
#include "noxautils/strings/Base64.h"
#include "VaultTestSupport.h"
#include "viewer/vault/YelmAddSecretViewModels.h"
#include "viewer/vault/YelmCredentialsStoreDependencyContainer.h"
#include "viewer/vault/YelmShowSecretNoteCoordinator.h"

using fixtures::VaultBackEnd;
using namespace viewer;

namespace {

// The back end in the fixture below is built with these same user, login key and vault password
// values that the container and forms use.
const std::string kAddUser = "tech@example.com";
const std::string kAddLoginKey = "LK-4711";
const std::string kAddVaultPassword = "vault password 1";

// Wraps the bytes of a text as SecretBytes, so test inputs reach the forms in the type their
// fields hold.
noxa::SecretBytes secretOf(const std::string& text) { return noxa::SecretBytes(noxa::bytesOf(text)); }

// Builds form data as if typed; fields not given stay empty, and an empty vault password, secret,
// user name or confirmation is how the cases below make a form incomplete.
YelmSecretFormData record(const std::string& name, const std::string& vaultPassword, const std::string& secret,
                          const std::string& username = {}, const std::string& confirmed = {}) {
    YelmSecretFormData data;
    data.name = name;
    data.vaultPassword = secretOf(vaultPassword);
    data.secret = secretOf(secret);
    data.username = secretOf(username);
    data.confirmedSecret = secretOf(confirmed);
    return data;
}

// Chooses which form view model formModel builds.
enum class Form { Credentials, Note, MasterPassword };

// The switch breaks for MasterPassword, so the single return after it also serves any value
// outside the enum.
std::shared_ptr<YelmAddSecretFormViewModel> formModel(Form form, std::shared_ptr<YelmCredentialsStore> model,
                                                      YelmVaultEntity vault) {
    switch (form) {
        case Form::Credentials:
            return std::make_shared<YelmAddSecretCredentialsViewModel>(std::move(model), std::move(vault));
        case Form::Note:
            return std::make_shared<YelmAddSecretNoteViewModel>(std::move(model), std::move(vault));
        case Form::MasterPassword:
            break;
    }
    return std::make_shared<YelmAddMasterPasswordViewModel>(std::move(model), std::move(vault));
}

// Each case feeds one update to a fresh form model and checks both the validity flag and that
// exactly one state was published for it, whether valid or not.
TEST(YelmAddSecretFormTest, TheFormsCutTheirFieldsAndTellWhenTheyAreComplete) {
    const std::string p = kAddVaultPassword;
    struct Case {
        const char* what;
        Form form;
        YelmSecretFormData data;
        bool valid;
    };
    // The cases show the rules: credentials need the vault password, a user name and a
    // confirmation equal to the password; a note needs a name and text; a master password needs
    // the vault password and the password.
    const Case cases[] = {
        {"credentials complete", Form::Credentials, record("n", p, "pw", "u", "pw"), true},
        {"passwords differ", Form::Credentials, record("n", p, "a", "u", "b"), false},
        {"no user name", Form::Credentials, record("n", p, "pw", "", "pw"), false},
        {"no confirmation", Form::Credentials, record("n", p, "pw", "u", ""), false},
        {"credentials without vault password", Form::Credentials, record("n", "", "pw", "u", "pw"), false},
        // Equal only after the cut is not equal.
        {"passwords differ past 256", Form::Credentials,
         record("n", p, std::string(256, 'x') + "a", "u", std::string(256, 'x') + "b"), false},
        {"note complete", Form::Note, record("n", p, "text"), true},
        {"note empty", Form::Note, record("n", p, ""), false},
        {"note without name", Form::Note, record("", p, "text"), false},
        {"master complete", Form::MasterPassword, record("n", p, "master"), true},
        {"master without vault password", Form::MasterPassword, record("n", "", "master"), false},
        {"master without password", Form::MasterPassword, record("n", p, ""), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The store is null and the vault empty, since these checks only call formUpdated and read
        // state.
        auto model = formModel(c.form, nullptr, {});
        int published = 0;
        // Counts publications, so the check below proves one publication per formUpdated call.
        model->setStateUpdated([&](const YelmAddSecretViewState&) { ++published; });
        model->formUpdated(c.data);
        EXPECT_EQ(model->state().formState.formValid, c.valid);
        EXPECT_EQ(published, 1);
    }

    // The limits, counted in characters: 256 for names and passwords, 2048
    // for notes.
    auto credentials = formModel(Form::Credentials, nullptr, {});
    // Every field is 300 characters; the user name is 200 'u' then 100 'x' so the cut's place
    // shows: keeping 256 leaves all 200 'u' and 56 'x'.
    credentials->formUpdated(record(std::string(300, 'N'), std::string(300, 'v'), std::string(300, 'p'),
                                    std::string(200, 'u') + std::string(100, 'x'), std::string(300, 'p')));
    const auto& cut = credentials->state().formData;
    EXPECT_EQ(cut.name, std::string(256, 'N'));
    EXPECT_EQ(cut.vaultPassword.size(), 256u);
    EXPECT_EQ(textOf(cut.username), std::string(200, 'u') + std::string(56, 'x'));
    EXPECT_EQ(cut.secret.size(), 256u);
    // Still valid after cutting, because password and confirmation are both cut to the same 256
    // 'p'.
    EXPECT_TRUE(credentials->state().formState.formValid);
    auto note = formModel(Form::Note, nullptr, {});
    // One character over the note limit is cut to 2048; the next update at exactly 2048 keeps all
    // of it, so the limit is inclusive.
    note->formUpdated(record("n", kAddVaultPassword, std::string(2049, 'z')));
    EXPECT_EQ(note->state().formData.secret.size(), 2048u);
    note->formUpdated(record("n", kAddVaultPassword, std::string(2048, 'z')));
    EXPECT_EQ(note->state().formData.secret.size(), 2048u);
    // Characters, not bytes: 300 "ü" keep 256 whole ones.
    std::string umlauts;
    // Each "ü" is two UTF-8 bytes, so the 512 checked on name.size() is 256 characters times two.
    for (int at = 0; at < 300; ++at) umlauts += "ü";
    note->formUpdated(record(umlauts, kAddVaultPassword, "x"));
    EXPECT_EQ(note->state().formData.name.size(), 512u);
}

// Each plain text wraps the base64 of the value, with '=' padding, in its type's tag; credentials
// put the user name element before the password element.
TEST(YelmAddSecretFormTest, ThePlainTextsHoldTheBase64OfEachValueBetweenItsTags) {
    EXPECT_EQ(textOf(credentialsPlainText(secretOf("admin"), secretOf("P@ssw0rd"))),
              "<username>YWRtaW4=</username><passwd>UEBzc3cwcmQ=</passwd>");
    // The padding follows the input length modulo three: "admin" is 5 bytes, 5 mod 3 = 2, one '=';
    // "lock the door" is 13 bytes, 13 mod 3 = 1, two '='.
    EXPECT_EQ(textOf(notePlainText(secretOf("lock the door"))), "<note>bG9jayB0aGUgZG9vcg==</note>");
    EXPECT_EQ(textOf(masterPasswordPlainText(secretOf("master key"))), "<masterpasswd>bWFzdGVyIGtleQ==</masterpasswd>");
    // Outside ASCII: the UTF-8 bytes.
    EXPECT_EQ(textOf(notePlainText(secretOf("Grüße ✓"))), "<note>R3LDvMOfZSDinJM=</note>");
}

// Fixture with one vault v1 locked by kAddVaultPassword, served on the test server, and a
// dependency container for that session.
class YelmAddSecretFlowTest : public vaulttest::VaultServerTest {
protected:
    void SetUp() override {
        VaultServerTest::SetUp();
        backEnd.addVault("v1", "Servers", "Data centre", kAddVaultPassword);
        backEnd.serveOn(server);
        container = YelmCredentialsStoreDependencyContainer::initWithViewerRequestID(
            "88123", {kAddUser, kAddLoginKey}, {}, std::nullopt, "en");
        ASSERT_TRUE(container);
        vaults = container->vaultsStoreModel();
        // The stored password for v1 is cleared before each test; the YelmVaultsStoreModel test
        // shows the table is shared by all instances, so a kept password would otherwise carry
        // over.
        vaults->storePassword(std::nullopt, "v1");
    }
    void TearDown() override {
        // Cleared again, so a password kept by a successful add does not reach the next test.
        vaults->storePassword(std::nullopt, "v1");
        VaultServerTest::TearDown();
    }

    // Fills the form as typed, presses done; the add's outcome.
    platform::AsyncOutcome<std::optional<std::string>> add(Form form, const YelmSecretFormData& data, bool keep,
                                                           std::optional<YelmAddSecretViewState>* last = nullptr) {
        // The inner form model gets the real credentials list model and vault v1; the outer
        // YelmAddSecretViewModel wraps it with the vaults store and whether to keep the password.
        auto inner = formModel(form, container->credentialsListModel(), YelmVaultEntity{"v1", "Servers", "", {}});
        YelmVaultPasswordState passwordState;
        passwordState.storeVaultPassword = keep;
        YelmAddSecretViewModel viewModel(inner, vaults, passwordState, YelmVaultEntity{"v1", "Servers", "", {}});
        // The callback captures only the pointer; callers passing nullptr ignore the states,
        // otherwise it ends up holding the last one published.
        viewModel.setStateUpdated([last](const YelmAddSecretViewState& state) {
            if (last) *last = state;
        });
        viewModel.formUpdated(data);
        // The add is awaited before returning, so the back end's pages and the password table can
        // be checked right after.
        return await(viewModel.add());
    }
    // Finds the secret by uid in the back end's copy of v1; nullopt when the back end holds no
    // secret with the uid the add reported.
    std::optional<VaultBackEnd::Secret> stored(const std::string& uid) {
        const auto vault = backEnd.vault("v1");
        for (const auto& secret : vault->secrets) {
            if (secret.uid == uid) return secret;
        }
        return std::nullopt;
    }

    VaultBackEnd backEnd{kAddUser, kAddLoginKey};
    std::unique_ptr<YelmCredentialsStoreDependencyContainer> container;
    std::shared_ptr<YelmVaultsStoreModel> vaults;
};

// Cases run in order against one back end, so the save page count grows by one per case, checked
// with ++saves.
TEST_F(YelmAddSecretFlowTest, EachFormSealsItsSecretUnderTheVaultKeyWithItsType) {
    struct Case {
        Form form;
        YelmSecretFormData data;
        YelmSecretType type;
        std::string plain;
    };
    // Types 1, 2 and 3 belong to credentials, note and master password; the expected plain text is
    // what the back end reads after opening the secret with the vault key.
    const Case cases[] = {
        {Form::Credentials, record("Domain admin", kAddVaultPassword, "P@ssw0rd", "admin", "P@ssw0rd"), 1,
         "<username>YWRtaW4=</username><passwd>UEBzc3cwcmQ=</passwd>"},
        {Form::Note, record("Door", kAddVaultPassword, "Grüße ✓"), 2, "<note>R3LDvMOfZSDinJM=</note>"},
        // 257 characters: the last one never reaches the vault.
        {Form::MasterPassword, record("Agent", kAddVaultPassword, std::string(256, 'm') + "X"), 3,
         "<masterpasswd>" + noxa::base64Encode(noxa::bytesOf(std::string(256, 'm')), noxa::Base64Padding::Equals) +
             "</masterpasswd>"},
    };
    size_t saves = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        std::optional<YelmAddSecretViewState> last;
        // keep is true, so each success must also leave the vault password in the table, checked
        // at the end of the loop.
        const auto outcome = add(c.form, c.data, true, &last);
        ASSERT_TRUE(outcome.succeeded()) << outcome.error.description;
        // The value is an optional uid; it must be set, and it is the key looked up in the back
        // end.
        ASSERT_TRUE(*outcome.value);
        EXPECT_EQ(backEnd.pageCount(VaultBackEnd::kSavePage), ++saves);
        const auto secret = stored(**outcome.value);
        ASSERT_TRUE(secret);
        EXPECT_EQ(secret->type, c.type);
        EXPECT_EQ(secret->name, c.data.name);
        EXPECT_EQ(backEnd.openSecret("v1", **outcome.value), c.plain);
        ASSERT_TRUE(last);
        // The last published state marks the form completed and no longer loading.
        EXPECT_TRUE(last->formState.completed);
        EXPECT_FALSE(last->formState.loading);
        // The kept vault password is in the table after the success.
        const auto kept = vaults->passwordForVault("v1");
        ASSERT_TRUE(kept);
        EXPECT_EQ(textOf(*kept), kAddVaultPassword);
    }
}

TEST_F(YelmAddSecretFlowTest, AWrongVaultPasswordOrNonASCIICredentialsAddNothingAndTouchNoTable) {
    // Stored first so the final check proves that a failed add neither overwrites nor clears the
    // table, even with keep set.
    vaults->storePassword("kept before", "v1");
    struct Case {
        Form form;
        YelmSecretFormData data;
        std::string error;
    };
    // Three wrong vault passwords, one per form, then two credentials with a non-ASCII password or
    // user name; those two carry the right vault password, so only the ASCII rule refuses them.
    const Case cases[] = {
        {Form::Note, record("Door", "not the vault password", "text"), "Wrong Password"},
        {Form::Credentials, record("Admin", "not the vault password", "pw", "admin", "pw"), "Wrong Password"},
        {Form::MasterPassword, record("Agent", "not the vault password", "master"), "Wrong Password"},
        {Form::Credentials, record("Admin", kAddVaultPassword, "pässword", "admin", "pässword"),
         std::string(kCredentialsMustBeASCII)},
        {Form::Credentials, record("Admin", kAddVaultPassword, "pw", "bénédicte", "pw"),
         std::string(kCredentialsMustBeASCII)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        std::optional<YelmAddSecretViewState> last;
        const auto outcome = add(c.form, c.data, true, &last);
        // Each failure appears both as the outcome's error and as the last published state's
        // error, with the form neither completed nor loading.
        ASSERT_TRUE(outcome.failed());
        EXPECT_EQ(outcome.error.description, c.error);
        ASSERT_TRUE(last);
        EXPECT_FALSE(last->formState.completed);
        EXPECT_FALSE(last->formState.loading);
        ASSERT_TRUE(last->error);
        EXPECT_EQ(last->error->description, c.error);
    }
    // No save page was requested in any of the five cases, and v1 still holds no secret.
    EXPECT_EQ(backEnd.pageCount(VaultBackEnd::kSavePage), 0u);
    EXPECT_TRUE(backEnd.vault("v1")->secrets.empty());
    EXPECT_EQ(textOf(*vaults->passwordForVault("v1")), "kept before");

    // An incomplete credentials form is refused before anything is sent.
    const auto refused = add(Form::Credentials, record("Admin", kAddVaultPassword, "a", "admin", "b"), false);
    ASSERT_TRUE(refused.failed());
    EXPECT_EQ(refused.error.description, "Please fill the form");
    // Three user key page requests in all across the six adds of this test.
    EXPECT_EQ(backEnd.pageCount(VaultBackEnd::kUserKeyPage), 3u);
}

// A note sheet that records what it was shown.
struct RecordingNoteView final : YelmSecretNoteView {
    // Keeps the close callback so the test can close the sheet itself.
    void setClose(std::function<void()> close) override { closeSheet = std::move(close); }
    void applyViewState(const YelmInjectSecretViewState& state) override {
        // Records only when the state carries non-null secret bytes; any other alternative of
        // secretValue leaves shown unchanged.
        if (const auto* text = std::get_if<std::shared_ptr<const noxa::SecretBytes>>(&state.secretValue); text && *text) {
            shown = std::string(textOf(**text));
        }
    }
    std::function<void()> closeSheet;
    std::string shown;
};

TEST_F(YelmAddSecretFlowTest, AnAddedNoteOpensWholeInItsSheetAndTheFlowNeverEndsTheList) {
    // The note is added through the flow first, so the sheet must show what the back end stored;
    // keep is false, so the password is passed to each open instead.
    const auto added = add(Form::Note, record("Greeting", kAddVaultPassword, "Grüße ✓"), false);
    ASSERT_TRUE(added.succeeded());
    YelmVaultSecretEntity secret;
    secret.uid = **added.value;
    secret.type = kSecretTypeSecureNote;

    auto view = std::make_shared<RecordingNoteView>();
    int presented = 0;
    int dismissed = 0;
    // The sheet counts presentations and dismissals and completes each at once, presenting the
    // recording view.
    const auto sheet = [&] {
        return YelmShowSecretNoteCoordinator::Sheet{
            [&](std::function<void(std::shared_ptr<YelmSecretNoteView>)> completion) {
                ++presented;
                completion(view);
            },
            [&](std::function<void()> completion) {
                ++dismissed;
                completion();
            }};
    };
    const auto screen = makeShowSecretNoteScreen(container->credentialsListModel(), vaults, sheet);
    const auto root = std::make_shared<YelmViewControllerCoordinator>();
    // Each open builds a selected vault carrying the typed password, so wrong and right passwords
    // go through the same screen.
    const auto open = [&](const std::string& password) {
        YelmSelectedVault vault;
        vault.vault = YelmVaultEntity{"v1", "Servers", "", {}};
        vault.password = secretOf(password);
        return screen(vault, secret);
    };

    // A wrong vault password: no sheet, and the flow ends with nothing.
    auto outcome = await(root->coordinateTo(open("wrong vault password")));
    // A wrong password still succeeds, with an empty value.
    ASSERT_TRUE(outcome.succeeded());
    EXPECT_FALSE(*outcome.value);
    EXPECT_EQ(presented, 0);
    // Reset so the later check counts only the dismissal of the sheet that did open.
    dismissed = 0;

    const auto task = root->coordinateTo(open(kAddVaultPassword));
    // The main loop runs until the sheet is presented, for up to twenty seconds.
    ASSERT_TRUE(main->runUntil([&] { return presented == 1; }, std::chrono::seconds(20)));
    EXPECT_EQ(view->shown, "Grüße ✓");
    // The flow stays open while the sheet is shown; closing it is what ends the task.
    EXPECT_FALSE(task.ended());
    view->closeSheet();
    outcome = await(task);
    ASSERT_TRUE(outcome.succeeded());
    EXPECT_FALSE(*outcome.value);  // nothing injected: the list stays
    EXPECT_EQ(dismissed, 1);
    // Once the flow has ended the root keeps no child coordinators.
    EXPECT_TRUE(root->childCoordinators().empty());
}

}  // namespace
