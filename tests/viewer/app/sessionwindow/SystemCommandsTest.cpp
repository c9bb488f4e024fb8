// The remote system commands of the session window without a window: the
// records that leave for the agent, the actions the command controller
// performs, and the decisions around restart alerts, administrator rights,
// the Windows keys and the secure-login forms.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/Hex.h"
#include "viewer/app/dialogs/SecureLoginRules.h"
#include "viewer/app/sessionwindow/SystemCommandRules.h"
#include "viewer/app/sessionwindow/YelmSessionCommandController.h"
#include "viewer/feature/SystemCommandRecord.h"

namespace {

using viewer::SecureLoginRules;
using viewer::SystemCommandRecord;
using viewer::SystemCommandRules;
using viewer::YelmSessionCommandController;

// Records of the agent's packet 8, worked out with an independent
// implementation of the checksum (CRC-32 table, sign-extended bytes shifted
// in, four zero bytes to finish).
struct RecordCase {
    // The hex groups are split by spaces only for reading; packet8 and the checks pass them
    // through fromHex and toHex, so only the bytes are compared.
    uint32_t code;
    const char* hex;
};
// These are the codes the later tests send as short records, each with its expected bytes.
constexpr RecordCase kBasicRecords[] = {
    {1, "01000000 00000000 4bcee5f5"},  {2, "02000000 00000000 692f86ef"},  {3, "03000000 00000000 b9d11e1a"},
    {4, "04000000 00000000 8f1713d4"},  {5, "05000000 00000000 5fe98b21"},  {10, "0a000000 00000000 9b9b4e4f"},
    {13, "0d000000 00000000 ad5d4381"}, {16, "10000000 00000000 471c3ac6"}, {17, "11000000 00000000 97e2a233"},
};
// These are the two extended records for code 11, each carrying a text; their sizes of 26 and 25
// bytes are checked below.
constexpr const char* kTurnOffRecord = "0b000000 00000000 ebc45862 0a000000 3c5455524e4f46462f3e";
constexpr const char* kTurnOnRecord = "0b000000 00000000 9a0d218f 09000000 3c5455524e4f4e2f3e";

// Each packet is kept as "type:hex", so one comparison covers both the packet type and its bytes.
class RecordingSender final : public viewer::PacketSender {
public:
    void sendPacketWithType(uint32_t type, noxa::Bytes data) override {
        packets.push_back(std::to_string(type) + ":" + test::toHex(data));
    }
    bool isPeer2Peer() const override { return false; }
    bool addSessionEvent(uint32_t, const std::string&, int64_t) override { return false; }
    std::vector<std::string> packets;
};

// Announcements are kept as "will:" or "did:" with the type and the value; std::to_string turns
// the bool into 1 or 0.
class RecordingDispatcher final : public viewer::YelmMainMenuItemActionDispatcher {
public:
    void addDelegate(const std::shared_ptr<viewer::YelmMainMenuItemActionDispatcherDelegate>&) override {}
    void removeDelegate(const std::shared_ptr<viewer::YelmMainMenuItemActionDispatcherDelegate>&) override {}
    void dispatchWillPerformActionWithType(int64_t type, bool value) override {
        calls.push_back("will:" + std::to_string(type) + ":" + std::to_string(value));
    }
    void dispatchDidPerformAction(int64_t type, bool value) override {
        calls.push_back("did:" + std::to_string(type) + ":" + std::to_string(value));
    }
    std::vector<std::string> calls;
};

// Gives the expected entry for a packet of type 8, normalising the constant's spacing through a
// hex round trip.
std::string packet8(std::string_view hex) { return "8:" + test::toHex(test::fromHex(hex)); }

TEST(SystemCommandRecord, EveryCodeTheWindowSendsHasItsRecord) {
    for (const auto& c : kBasicRecords) {
        SCOPED_TRACE(c.code);
        // basic and recordFor give the same bytes for these codes, so recordFor ignores the text
        // it is given for them.
        EXPECT_EQ(test::toHex(SystemCommandRecord::basic(c.code)), test::toHex(test::fromHex(c.hex)));
        EXPECT_EQ(test::toHex(YelmSessionCommandController::recordFor(c.code, "ignored")),
                  test::toHex(test::fromHex(c.hex)));
    }
    const auto off = SystemCommandRecord::extended(11, SystemCommandRecord::kTurnOff);
    const auto on = SystemCommandRecord::extended(11, SystemCommandRecord::kTurnOn);
    EXPECT_EQ(off.size(), 26u);
    EXPECT_EQ(on.size(), 25u);
    EXPECT_EQ(test::toHex(off), test::toHex(test::fromHex(kTurnOffRecord)));
    EXPECT_EQ(test::toHex(on), test::toHex(test::fromHex(kTurnOnRecord)));
    // The account of an administrator-rights request goes as typed: the
    // agent reads the text between the tags as it stands.
    EXPECT_EQ(SystemCommandRecord::adminAccountText("ad<min> ", " p&w\"'"),
              "<USERNAME>ad<min> </USERNAME><PASSWORD> p&w\"'</PASSWORD>");
    // The hub's extended record is built by the same code.
    EXPECT_EQ(test::toHex(SystemCommandRecord::extended(16, "")), "1000000000000000a64126d300000000");
}

TEST(YelmSessionCommandController, SendsNothingBeforeItsConnectionAndTheRecordsAfter) {
    RecordingDispatcher dispatcher;
    YelmSessionCommandController commands(&dispatcher);
    // This command is sent before setConnection, so it must leave no packet; the list below starts
    // with the command sent after the connection.
    commands.executeCommand(3);
    auto sender = std::make_shared<RecordingSender>();
    commands.setConnection(sender);
    // A text given with a short-record code is dropped.
    commands.executeCommand(3, std::optional<std::string>("<USERNAME>x</USERNAME>"));
    // True sends the turn-off record and false the turn-on record.
    commands.executeCommand(11, true);
    commands.executeCommand(11, false);
    // Only the blank-screen command takes a selection as text.
    commands.executeCommand(10, true);
    EXPECT_EQ(sender->packets, (std::vector<std::string>{packet8("03000000 00000000 b9d11e1a"),
                                                         packet8(kTurnOffRecord), packet8(kTurnOnRecord),
                                                         packet8("0a000000 00000000 9b9b4e4f")}));
    // executeCommand sends directly and never announces through the dispatcher.
    EXPECT_TRUE(dispatcher.calls.empty());
}

TEST(YelmSessionCommandController, PerformsItsActionsBetweenTheDispatchersAnnouncements) {
    struct Case {
        int64_t type;
        bool value;
        std::vector<std::string> packets;
    };
    // Action 310 with true sends code 16 and with false code 17, 288 sends the code 11 record
    // chosen by the value, and 20 sends code 10.
    const Case cases[] = {
        {310, true, {packet8("10000000 00000000 471c3ac6")}},
        {310, false, {packet8("11000000 00000000 97e2a233")}},
        {288, true, {packet8(kTurnOffRecord)}},
        {288, false, {packet8(kTurnOnRecord)}},
        {20, true, {packet8("0a000000 00000000 9b9b4e4f")}},
        // Ctrl+Alt+Del is the window's own; other codes send nothing.
        {21, true, {}},
        {289, true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        RecordingDispatcher dispatcher;
        YelmSessionCommandController commands(&dispatcher);
        auto sender = std::make_shared<RecordingSender>();
        commands.setConnection(sender);
        commands.performActionWithType(c.type, c.value);
        EXPECT_EQ(sender->packets, c.packets);
        const std::string suffix = std::to_string(c.type) + ":" + std::to_string(c.value);
        // Every action is wrapped in a will and a did announcement, even when it sends nothing.
        EXPECT_EQ(dispatcher.calls, (std::vector<std::string>{"will:" + suffix, "did:" + suffix}));
    }
    // Offered for 20, 21 and 288 only; 310 is carried out when called.
    for (int64_t type : {20, 21, 288}) EXPECT_TRUE(YelmSessionCommandController::canPerformActionWithType(type));
    for (int64_t type : {310, 289, 0, 32}) EXPECT_FALSE(YelmSessionCommandController::canPerformActionWithType(type));
}

TEST(SystemCommandRules, TheRestartAlertTable) {
    struct Case {
        int64_t index;
        std::string key;
        uint32_t code;
        SystemCommandRules::ExpectedEnd end;
    };
    using End = SystemCommandRules::ExpectedEnd;
    // Indexes 0 to 3 each have their own message and code. Any other index, such as 4, 7 or -1,
    // gets an empty key and code 1.
    const Case cases[] = {
        {0, "emergency_reboot_warning", 13, End::EmergencyRestart},
        {1, "restart_and_reconnect_alert_msg", 1, End::EmergencyRestart},
        {2, "restart_safe_mode_alert_msg", 5, End::SafeMode},
        {3, "shutdown_alert_msg", 2, End::Shutdown},
        {4, "", 1, End::EmergencyRestart},
        {7, "", 1, End::EmergencyRestart},
        {-1, "", 1, End::EmergencyRestart},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        const auto alert = SystemCommandRules::restartAlertFor(c.index);
        EXPECT_EQ(alert.messageKey, c.key);
        EXPECT_EQ(alert.code, c.code);
        EXPECT_EQ(SystemCommandRules::expectedEndFor(alert.code), c.end);
    }
    // Code 3 is not expected to end the session.
    EXPECT_EQ(SystemCommandRules::expectedEndFor(3), End::None);
    EXPECT_EQ(SystemCommandRules::restartAlertText("Restart?", false, "Encrypted"), "Restart?");
    // The extra text is added after a blank line only when the flag is set.
    EXPECT_EQ(SystemCommandRules::restartAlertText("Restart?", true, "Encrypted"), "Restart?\n\nEncrypted");
    // An index outside the table has no message of its own.
    EXPECT_EQ(SystemCommandRules::restartAlertText("", true, "Encrypted"), "\n\nEncrypted");
}

TEST(SystemCommandRules, EnteringTheRemoteDesktopAsksForRightsOnlyUnderUacWithoutThem) {
    struct Case {
        bool requested, admin, uac;
        bool enter, settle;
    };
    // Settling rights follows the administrator flag alone. Entry is refused only when rights were
    // not requested, the user is not an administrator and UAC is on.
    const Case cases[] = {
        {true, true, true, true, true},     {true, false, true, true, false},  {false, true, true, true, true},
        {false, true, false, true, true},   {false, false, false, true, false}, {false, false, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.requested << c.admin << c.uac);
        const auto decision = SystemCommandRules::checkForExtendedPrevileges({c.requested, c.admin, c.uac});
        EXPECT_EQ(decision.enter, c.enter);
        EXPECT_EQ(decision.settleRights, c.settle);
    }
    // Of the three cases, only false with true needs rights.
    EXPECT_TRUE(SystemCommandRules::keyboardBlockNeedsRights(false, true));
    EXPECT_FALSE(SystemCommandRules::keyboardBlockNeedsRights(true, true));
    EXPECT_FALSE(SystemCommandRules::keyboardBlockNeedsRights(false, false));
}

TEST(SystemCommandRules, TheWindowsKeyCombinationsLeaveTheLetterPressed) {
    using Key = SystemCommandRules::KeyRecord;
    using Keys = std::vector<Key>;
    // Copies the span into a vector so whole sequences compare with EXPECT_EQ.
    const auto list = [](std::span<const Key> keys) { return Keys(keys.begin(), keys.end()); };
    // Each sequence opens with {1, 91} and closes with {3, 91}. The charm and advanced sequences
    // add a record with first value 1 between them that is never matched by one with 3.
    EXPECT_EQ(list(SystemCommandRules::winStart()), (Keys{{1, 91}, {3, 91}}));
    EXPECT_EQ(list(SystemCommandRules::winCharm()), (Keys{{1, 91}, {1, 67}, {3, 91}}));
    EXPECT_EQ(list(SystemCommandRules::winAdvanced()), (Keys{{1, 91}, {1, 88}, {3, 91}}));
}

TEST(SecureLoginRules, PickedCredentialsGoToTheFormThatWaitsForThem) {
    using Form = SecureLoginRules::Form;
    using Target = SecureLoginRules::CredentialTarget;
    struct Case {
        std::optional<Form> waiting;
        bool elevationOpen;
        Target target;
    };
    // A waiting remote-account form takes the credentials, and a waiting master-password or
    // two-factor form sends them to the master-password login. With no form waiting, they go to
    // the open rights form, or nowhere.
    const Case cases[] = {
        {Form::RemoteAccount, false, Target::RemoteAccountLogin},
        {Form::RemoteAccount, true, Target::RemoteAccountLogin},
        {Form::MasterPassword, true, Target::MasterPasswordLogin},
        {Form::TwoFactor, false, Target::MasterPasswordLogin},
        // A login whose form was answered long ago gets nothing: the open
        // administrator-rights form does.
        {std::nullopt, true, Target::ElevationForm},
        {std::nullopt, false, Target::None},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SecureLoginRules::credentialTarget({c.waiting, c.elevationOpen}), c.target);
    }
}

TEST(SecureLoginRules, ButtonsAndScreens) {
    // Flavours 0, 3, 5 and 6 never show the button. The others show it unless the second argument
    // is true.
    for (int64_t flavour : {0, 3, 5, 6}) EXPECT_FALSE(SecureLoginRules::passwordManagerButtonShown(flavour, false));
    for (int64_t flavour : {-1, 1, 2, 4, 7}) {
        EXPECT_TRUE(SecureLoginRules::passwordManagerButtonShown(flavour, false));
        EXPECT_FALSE(SecureLoginRules::passwordManagerButtonShown(flavour, true));
    }
    // "1" and "2" pick their own screens; an empty text gives the credentials-to-insert screen.
    EXPECT_EQ(SecureLoginRules::passwordManagerScreen("1"), viewer::VaultScreen::MasterPasswords);
    EXPECT_EQ(SecureLoginRules::passwordManagerScreen("2"), viewer::VaultScreen::OperatingSystemCredentials);
    EXPECT_EQ(SecureLoginRules::passwordManagerScreen(""), viewer::VaultScreen::CredentialsToInsert);
    EXPECT_TRUE(SecureLoginRules::vaultButtonEnabled(true, 7));
    EXPECT_FALSE(SecureLoginRules::vaultButtonEnabled(true, 2));
    EXPECT_FALSE(SecureLoginRules::vaultButtonEnabled(false, 1));
    // OK is enabled at 6 of 6 but not at 5 of 6.
    EXPECT_FALSE(SecureLoginRules::tfaOkEnabled(5, 6));
    EXPECT_TRUE(SecureLoginRules::tfaOkEnabled(6, 6));
    // The second argument sets both the login-context and auto-fill flags; the third sets only
    // auto-fill.
    const auto idle = SecureLoginRules::pickerFlags(false, false, false);
    EXPECT_FALSE(idle.loginContext);
    EXPECT_FALSE(idle.autoFill);
    const auto elevation = SecureLoginRules::pickerFlags(false, true, false);
    EXPECT_TRUE(elevation.loginContext);
    EXPECT_TRUE(elevation.autoFill);
    const auto injecting = SecureLoginRules::pickerFlags(false, false, true);
    EXPECT_FALSE(injecting.loginContext);
    EXPECT_TRUE(injecting.autoFill);
}

}  // namespace
