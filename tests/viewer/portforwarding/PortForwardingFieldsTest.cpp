/*
 * Tests how PortForwardingFields turns the editor's texts into a NoxaTunelSettingItem and back,
 * and how PortForwardingListModel shows and edits the manager's rules. readInto checks local port,
 * remote host and remote port in that order, returns the first failure or a list of warnings, and
 * writes the rule only when every check passes; of renders a rule as texts. The list model tests
 * share a fixture whose manager sends through a tunnel server with a counting send block, so each
 * packet the server would send counts as one save.
 */
#include <gtest/gtest.h>

#include <memory>

#include "noxautils/tcptunnel/NoxaTcpTunelServer.h"
#include "platform/net/NetworkThread.h"
#include "viewer/portforwarding/NoxaTunelSettingsManager.h"
#include "viewer/portforwarding/PortForwardingFields.h"
#include "viewer/portforwarding/PortForwardingListModel.h"

using viewer::NoxaTunelSettingItem;
using viewer::PortForwardingFields;
using viewer::PortForwardingListModel;

namespace {

// A form that passes every check; each case then overwrites only the fields it is about.
PortForwardingFields validFields() {
    PortForwardingFields fields;
    fields.localPort = "8080";
    fields.remoteHost = "server.lan";
    fields.remotePort = "80";
    return fields;
}

}  // namespace

// The table fixes both the accepted ranges, read back as low and high from the rule, and the error
// for each malformed, out-of-range or empty field.
TEST(PortForwardingFields, ChecksTheFieldsInOrder) {
    struct Case {
        const char* localPort;
        const char* remoteHost;
        const char* remotePort;
        const char* error;  // null: accepted
        // Only read for accepted rows; rejected rows leave them at zero.
        int64_t low = 0, high = 0;
    };
    const Case cases[] = {
        {"80", "h", "22", nullptr, 80, 80},
        {"80-90", "h", "22", nullptr, 80, 90},
        {"0", "h", "22", nullptr, 0, 0},
        {"5-5", "h", "22", nullptr, 5, 5},
        {"0-2", "h", "65535", nullptr, 0, 2},
        {"90-80", "h", "22", viewer::kErrorInvalidLocalPortFormat},
        {"80-90-100", "h", "22", viewer::kErrorInvalidLocalPortFormat},
        {"80.5", "h", "22", viewer::kErrorInvalidLocalPortFormat},
        {"-80", "h", "22", viewer::kErrorInvalidLocalPortFormat},
        {"80-", "h", "22", viewer::kErrorInvalidLocalPortFormat},
        {"abc", "h", "22", viewer::kErrorInvalidLocalPortFormat},
        {"", "h", "22", viewer::kErrorInvalidLocalPortFormat},
        {" 80", "h", "22", viewer::kErrorInvalidLocalPortFormat},
        {"70000", "h", "22", viewer::kErrorLowerPort},
        {"99999999999999999999999", "h", "22", viewer::kErrorLowerPort},
        {"0-1", "h", "22", viewer::kErrorUpperPort},
        {"100-70000", "h", "22", viewer::kErrorUpperPort},
        {"80", "", "22", viewer::kErrorRemoteHost},
        {"80", "h", "0", viewer::kErrorRemotePort},
        {"80", "h", "70000", viewer::kErrorRemotePort},
        {"80", "h", "", viewer::kErrorRemotePort},
        // The first failing check is the one reported.
        {"abc", "", "0", viewer::kErrorInvalidLocalPortFormat},
    };
    for (const auto& c : cases) {
        PortForwardingFields fields = validFields();
        fields.localPort = c.localPort;
        fields.remoteHost = c.remoteHost;
        fields.remotePort = c.remotePort;
        NoxaTunelSettingItem rule;
        // A marker value: accepted forms overwrite it (the "0" row sets it to 0), while rejected
        // ones must leave it at 1, which the else branch checks.
        rule.localLowPort = 1;
        const auto outcome = fields.readInto(rule);
        if (c.error == nullptr) {
            // The streamed message is built only when the expectation fails, that is when error
            // holds a value, so dereferencing it there never reads an empty error.
            EXPECT_FALSE(outcome.error) << c.localPort << " " << *outcome.error;
            EXPECT_EQ(rule.localLowPort, c.low) << c.localPort;
            EXPECT_EQ(rule.localHighPort, c.high) << c.localPort;
        } else {
            EXPECT_EQ(outcome.error, c.error) << c.localPort << " / " << c.remoteHost << " / " << c.remotePort;
            EXPECT_EQ(rule.localLowPort, 1) << "a rejected form leaves the rule alone: " << c.localPort;
        }
    }
}

// Warnings do not block the read: a local port of 0 or a range starting at 0 adds the random-port
// warning, remote port 21 adds the FTP warning, and when both apply they come in that order.
TEST(PortForwardingFields, WarnsOfARandomPortAndOfFtp) {
    struct Case {
        const char* localPort;
        const char* remotePort;
        std::vector<std::string> warnings;
    };
    const Case cases[] = {
        {"8080", "80", {}},
        {"0", "80", {viewer::kWarningRandomPort}},
        {"8080", "21", {viewer::kWarningFtpTunnel}},
        {"0-10", "21", {viewer::kWarningRandomPort, viewer::kWarningFtpTunnel}},
    };
    for (const auto& c : cases) {
        PortForwardingFields fields = validFields();
        fields.localPort = c.localPort;
        fields.remotePort = c.remotePort;
        NoxaTunelSettingItem rule;
        EXPECT_EQ(fields.readInto(rule).warnings, c.warnings) << c.localPort << " " << c.remotePort;
    }
}

// A rule's port in use, 85 here, stays when the new range 80-90 still contains it and falls back
// to the range's low end, 100, when the range 100-110 leaves it out.
TEST(PortForwardingFields, PortInUseMovesOnlyWhenItLeavesTheRange) {
    for (const auto& [range, expected] : std::vector<std::pair<std::string, int64_t>>{{"100-110", 100}, {"80-90", 85}}) {
        NoxaTunelSettingItem rule;
        rule.localPort = 85;
        PortForwardingFields fields = validFields();
        fields.localPort = range;
        ASSERT_FALSE(fields.readInto(rule).error);
        EXPECT_EQ(rule.localPort, expected) << range;
    }
}

// Round trip: of renders the range 80-90 as one text and the remote port as a number, and a fresh
// rule shows no application and enabled; readInto then copies every editable field back, including
// application, parameters, remember, enable and description.
TEST(PortForwardingFields, TakesEveryFieldAndShowsARuleAsItsTexts) {
    NoxaTunelSettingItem rule;
    rule.localLowPort = 80;
    rule.localHighPort = 90;
    rule.remotePort = 3389;
    rule.remoteHost = "desk";
    rule.userDescription = "office";
    PortForwardingFields shown = PortForwardingFields::of(rule);
    EXPECT_EQ(shown.localPort, "80-90");
    EXPECT_EQ(shown.remotePort, "3389");
    EXPECT_EQ(shown.remoteHost, "desk");
    EXPECT_EQ(shown.runApplication, "");
    EXPECT_TRUE(shown.enable);

    shown.localPort = "7000";
    shown.runApplication = "/usr/bin/xfreerdp";
    shown.runApplicationParams = "/v:localhost";
    shown.remember = true;
    shown.enable = false;
    shown.description = "changed";
    ASSERT_FALSE(shown.readInto(rule).error);
    // Reading "7000" sets low and high to the same port, which of shows without a dash.
    EXPECT_EQ(PortForwardingFields::of(rule).localPort, "7000");
    EXPECT_EQ(rule.runApplication, "/usr/bin/xfreerdp");
    EXPECT_EQ(rule.runApplicationParams, "/v:localhost");
    EXPECT_TRUE(rule.remember);
    EXPECT_FALSE(rule.enable);
    EXPECT_EQ(rule.userDescription, "changed");
}

namespace {

// Rules are added straight through the manager, so the model sees them as already saved; only the
// model's own commits and removals are expected to send.
class PortForwardingListModelTest : public testing::Test {
protected:
    // Replaces the real send with a counter, so nothing leaves the process and saves tells how
    // many saves happened.
    void SetUp() override { server.setSendBlock([this](uint32_t, noxa::Bytes) { ++saves; }); }

    // Appends a rule by copying the manager's list, pushing and setting it back; this path does
    // not count as a save, since saves is still zero before the first commit.
    std::shared_ptr<NoxaTunelSettingItem> add(int64_t low, int64_t high, const char* application = nullptr) {
        auto rule = std::make_shared<NoxaTunelSettingItem>();
        rule->localLowPort = low;
        rule->localHighPort = high;
        // A null application keeps the rule's default, while an empty string is set explicitly and
        // still counts as no application.
        if (application != nullptr) rule->runApplication = application;
        auto rules = manager.portFowardItems();
        rules.push_back(rule);
        manager.setPortFowardItems(rules);
        return rule;
    }

    platform::NetworkThread network;
    noxa::NoxaTcpTunelServer server{network};
    viewer::NoxaTunelSettingsManager manager{server};
    int saves = 0;
};

// Translator for the tests: yes and no get German texts and any other key comes back unchanged,
// which shows which cells go through translation.
std::string language(const std::string& key) { return key == "yes" ? "Ja" : key == "no" ? "Nein" : key; }

}  // namespace

// The localPort cell shows the port in use, 105, not the 100-110 range; remote address and port
// show a new rule's defaults, remember and enable are translated, and a row past the end gives an
// empty text.
TEST_F(PortForwardingListModelTest, CellsShowThePortInUseAndLanguageTexts) {
    auto rule = add(100, 110);
    rule->localPort = 105;
    rule->remember = true;
    rule->enable = false;
    PortForwardingListModel model(manager);
    EXPECT_EQ(model.cellText(0, "localPort", language), "105");
    EXPECT_EQ(model.cellText(0, "remoteAddress", language), "127.0.0.1");
    EXPECT_EQ(model.cellText(0, "remotePort", language), "0");
    EXPECT_EQ(model.cellText(0, "remember", language), "Ja");
    EXPECT_EQ(model.cellText(0, "enable", language), "Nein");
    EXPECT_EQ(model.cellText(0, "description", language), "");
    EXPECT_EQ(model.cellText(1, "localPort", language), "");
}

// Edit and delete follow any valid selection; the third button also needs a non-empty application,
// so only row 2 enables it. No selection and row 3, one past the end, disable all three.
TEST_F(PortForwardingListModelTest, ButtonsFollowTheSelection) {
    add(1, 1);
    add(2, 2, "");
    add(3, 3, "/usr/bin/true");
    PortForwardingListModel model(manager);
    using Buttons = PortForwardingListModel::Buttons;
    EXPECT_EQ(model.buttonState(std::nullopt), (Buttons{false, false, false}));
    EXPECT_EQ(model.buttonState(0), (Buttons{true, true, false}));
    EXPECT_EQ(model.buttonState(1), (Buttons{true, true, false}));
    EXPECT_EQ(model.buttonState(2), (Buttons{true, true, true}));
    EXPECT_EQ(model.buttonState(3), (Buttons{false, false, false}));
}

// commit finds the edited rule by identity, puts the new object in its place and saves; a null
// original appends instead.
TEST_F(PortForwardingListModelTest, CommitReplacesTheEditedRuleOrAppendsAndSaves) {
    auto first = add(1, 1);
    auto second = add(2, 2);
    PortForwardingListModel model(manager);

    auto edited = std::make_shared<NoxaTunelSettingItem>(*second);
    edited->remoteHost = "changed";
    model.commit(second, edited);
    ASSERT_EQ(manager.portFowardItems().size(), 2u);
    EXPECT_EQ(manager.portFowardItems()[1], edited);
    // The original still has the default host, so the change landed only on the copy that replaced
    // it.
    EXPECT_EQ(second->remoteHost, "127.0.0.1");
    EXPECT_EQ(saves, 1);

    auto created = std::make_shared<NoxaTunelSettingItem>();
    model.commit(nullptr, created);
    EXPECT_EQ(manager.portFowardItems().back(), created);
    EXPECT_EQ(model.rules().size(), 3u);

    // Removing index 0 moves the edited rule to the front and saves; no selection and an index
    // past the end neither remove nor save, so saves ends at 3: two commits and one removal.
    model.remove(0);
    EXPECT_EQ(manager.portFowardItems().size(), 2u);
    EXPECT_EQ(manager.portFowardItems()[0], edited);
    model.remove(std::nullopt);
    model.remove(7);
    EXPECT_EQ(saves, 3);
}
