// The classic device list's decisions: the menu enablement table, the
// rows of a group with hide-offline and search, clicks and the path, the
// in-place rename against the simulated service, move targets, the restart
// window's texts, the details pane, and the classic add-device request.

#include <gtest/gtest.h>

#include <array>
#include <ctime>
#include <filesystem>
#include <functional>

#include "../backend/BackendTest.h"
#include "console/devices/ClassicDeviceList.h"
#include "console/devices/ClassicDeviceRules.h"
#include "console/common/NoxaLanguage.h"
#include "console/devices/MyComputersModel.h"
#include "console/signin/TechPermission.h"
#include "platform/Paths.h"
#include "platform/UserDefaults.h"

namespace {

using namespace test::console;
using console::ClassicDeviceList;
using console::ClassicMenuTarget;
using fixtures::answer;

// The action whose answer the fixture enqueues for the model's first load of the list.
constexpr const char* kListAction = "0x00000102";

// Root "0" with a group of three devices and one below, and two devices
// at the top.
const std::string kClassicList =
    "<response><retcode>0x00000001</retcode><hash>H1</hash><lf>0</lf>"
    "<group_content><parent><id>0</id><name>ROOT</name></parent>"
    "<group><id>11</id><name>office</name><group_content>"
    "<group><id>12</id><name>Back room</name><group_content>"
    "<srv><id>3</id><n>Back-PC</n><uid>U3</uid><st>1</st></srv>"
    "</group_content></group>"
    "<srv><id>2</id><n>zeta</n><uid>U2</uid><st>0</st></srv>"
    "<srv><id>1</id><n>Alpha</n><uid>U1</uid><st>1</st></srv>"
    "</group_content></group>"
    "<group><id>13</id><name>Archive</name></group>"
    "<srv><id>4</id><n>Home-PC</n><uid>U4</uid><st>1</st><lc>1</lc></srv>"
    "<srv><id>5</id><n>Attic</n><uid>U5</uid><st>0</st></srv>"
    "</group_content></response>";

// Counts model changes, so the fixture can wait for the first load; every other callback is
// ignored.
struct NullModelDelegate final : console::MyComputersModelDelegate {
    void computersModelChanged() override { ++changes; }
    void handleRestartRemoteServiceSuccess() override {}
    void handleWOLSentSuccess() override {}
    void handleSavePCDetails() override {}
    void computersModelError(const std::string&) override {}
    void computerWasAddedWithPin(const std::string&, const std::string&, const std::string&,
                                 const std::string&) override {}
    void newChatRequestForURL(const std::string&, const std::string&, const std::string&) override {}
    int changes = 0;
};

class ClassicDeviceListTest : public BackendTest {
protected:
    // Removes defaults left by an earlier run so the first-use values hold, then waits for the
    // model's first change before handing it to the list and building the rows.
    ClassicDeviceListTest() {
        std::filesystem::remove(defaultsFile);
        service.enqueue(kListAction, answer(kClassicList));
        model = console::MyComputersModel::initWithData(userData, delegate);
        EXPECT_TRUE(runUntil([&] { return delegate->changes == 1; }));
        list.setModel(model);
        list.refreshEntries();
    }
    // Row names in display order, with "?" for an entry without a name.
    std::vector<std::string> names() const {
        std::vector<std::string> result;
        for (const auto& entry : list.entries()) result.push_back(entry->name.value_or("?"));
        return result;
    }
    // Returns -1 when no row has that name, which the EXPECT_NE and EXPECT_EQ checks below test
    // against.
    int rowNamed(const std::string& name) const {
        for (size_t row = 0; row < list.entries().size(); ++row) {
            if (list.entries()[row]->name == name) return int(row);
        }
        return -1;
    }

    std::filesystem::path defaultsFile = platform::Paths::settings() / "classic-list-test.json";
    platform::UserDefaults defaults{defaultsFile, 0};
    std::shared_ptr<NullModelDelegate> delegate = std::make_shared<NullModelDelegate>();
    std::shared_ptr<console::MyComputersModel> model;
    ClassicDeviceList list{defaults};
};

TEST(ClassicDeviceRules, MenuEnablementFollowsPermissionsAndTarget) {
    console::TechPermission none;
    console::TechPermission devices;
    devices.ComputerAdd = devices.ComputerDelete = devices.ComputerEdit = devices.ComputerMove = true;
    console::TechPermission groups;
    groups.GroupAdd = groups.GroupDelete = groups.GroupEdit = groups.GroupMove = true;
    struct Case {
        ClassicMenuTarget target;
        int status;
        const console::TechPermission& permissions;
        // new group, delete, rename, move, wake, restart
        std::array<bool, 6> on;
        std::optional<bool> refresh;
    };
    // Restart is on only for a device with status 1. Wake on LAN stays on for any device whatever
    // the permissions, and group permissions enable no device action. Device permissions enable no
    // group action, and only the empty area sets refresh, always with new group on.
    const Case cases[] = {
        {ClassicMenuTarget::device, 1, devices, {true, true, true, true, true, true}, std::nullopt},
        {ClassicMenuTarget::device, 0, devices, {true, true, true, true, true, false}, std::nullopt},
        {ClassicMenuTarget::device, 2, devices, {true, true, true, true, true, false}, std::nullopt},
        {ClassicMenuTarget::device, 1, groups, {false, false, false, false, true, true}, std::nullopt},
        {ClassicMenuTarget::group, 1, groups, {true, true, true, true, false, false}, std::nullopt},
        {ClassicMenuTarget::group, 1, devices, {false, false, false, false, false, false}, std::nullopt},
        {ClassicMenuTarget::emptyArea, 1, none, {true, false, false, false, false, false}, true},
    };
    for (const auto& c : cases) {
        const auto s = console::checkMenuPermissions(c.target, c.status, c.permissions);
        // Packs the six flags in the order of the array above, so a mismatch prints the whole row.
        EXPECT_EQ((std::array<bool, 6>{s.newGroup, s.remove, s.rename, s.moveTo, s.wakeOnLan, s.restartRemoteService}),
                  c.on)
            << int(c.target) << " status " << c.status;
        EXPECT_EQ(s.refresh, c.refresh);
    }
}

TEST_F(ClassicDeviceListTest, RowsOrderHideOfflineAndSearch) {
    // The root has no up-row; groups by name ignoring case, then devices
    // online first and by name.
    EXPECT_EQ(names(), (std::vector<std::string>{"Archive", "office", "Home-PC", "Attic"}));
    // First use stores "no".
    EXPECT_EQ(defaults.boolean(console::kHideOfflineComputersKey, true), false);

    // Hiding offline devices drops Attic, whose status is 0, and stores the choice in defaults.
    list.setHideOffline(true);
    EXPECT_EQ(names(), (std::vector<std::string>{"Archive", "office", "Home-PC"}));
    EXPECT_TRUE(console::isHideComputersSelected(defaults));

    // The search covers the whole tree, loses offline devices too, and
    // an empty text shows the group again.
    list.searchStarted();
    // Archive matches only through its capital A, so the search ignores case; zeta and Attic
    // contain an a but are offline and stay hidden.
    list.setSearchText("a");
    EXPECT_NE(rowNamed("Alpha"), -1);
    EXPECT_NE(rowNamed("Archive"), -1);
    EXPECT_EQ(rowNamed("zeta"), -1);
    EXPECT_EQ(rowNamed("Attic"), -1);
    EXPECT_NE(rowNamed("Back-PC"), -1);
    // An empty search text shows the group's rows again, with the offline setting still applied.
    list.setSearchText("");
    EXPECT_EQ(names(), (std::vector<std::string>{"Archive", "office", "Home-PC"}));
    list.searchEnded();

    // Shows offline devices again before opening office, so zeta appears after Alpha.
    list.setHideOffline(false);
    // Opening a group puts an up-row with ID "-1" first and adds the group to the path text below
    // the root label.
    ASSERT_EQ(list.shouldSelectRow(rowNamed("office")), ClassicDeviceList::Click::groupOpened);
    EXPECT_EQ(names(), (std::vector<std::string>{"[To Parent Group]", "Back room", "Alpha", "zeta"}));
    EXPECT_EQ(list.entries()[0]->ID, "-1");
    EXPECT_EQ(list.groupPathText(), "My devices\\office\\");
}

TEST_F(ClassicDeviceListTest, ClicksPathAndRightClicks) {
    console::TechPermission permissions;
    permissions.ComputerEdit = true;
    // A device row is chosen and selected again after a redraw.
    ASSERT_EQ(list.shouldSelectRow(rowNamed("Home-PC")), ClassicDeviceList::Click::deviceChosen);
    // The selection is kept by device ID, so the row can be found again after the rows are
    // rebuilt.
    EXPECT_EQ(list.selectedDeviceId(), "4");
    EXPECT_EQ(list.rowOfSelectedDevice(), rowNamed("Home-PC"));

    list.shouldSelectRow(rowNamed("office"));
    list.shouldSelectRow(rowNamed("Back room"));
    EXPECT_EQ(list.shownGroupId(), "12");
    // Opening a group clears the device selection to "-1".
    EXPECT_EQ(list.selectedDeviceId(), "-1");
    // The up-row goes one level up; no menu on it.
    EXPECT_FALSE(list.rightClick(0, permissions));
    EXPECT_EQ(list.shouldSelectRow(0), ClassicDeviceList::Click::groupOpened);
    EXPECT_EQ(list.shownGroupId(), "11");

    // The path: a position beyond it keeps the group, 0 is the root.
    list.goToGroupIndex(7);
    EXPECT_EQ(list.shownGroupId(), "11");
    list.goToGroupIndex(0);
    EXPECT_EQ(list.shownGroupId(), "0");

    // An offline device: wake on, restart off; no connect on double click.
    const auto attic = list.rightClick(rowNamed("Attic"), permissions);
    ASSERT_TRUE(attic);
    EXPECT_TRUE(attic->wakeOnLan);
    EXPECT_FALSE(attic->restartRemoteService);
    EXPECT_EQ(list.chosenEntry()->name, "Attic");
    // Home-PC has lc 1, which makes it limited, and limited devices still connect.
    EXPECT_FALSE(list.doubleClick(rowNamed("Attic")));
    // A limited device connects.
    EXPECT_TRUE(list.doubleClick(rowNamed("Home-PC")));
    // Outside the rows the shown group is the chosen entry.
    const auto empty = list.rightClick(std::nullopt, permissions);
    ASSERT_TRUE(empty);
    // The empty area's menu sets refresh, and the shown group, here the root "0", becomes the
    // chosen entry.
    EXPECT_EQ(empty->refresh, true);
    EXPECT_EQ(list.chosenEntry()->ID, "0");
}

TEST_F(ClassicDeviceListTest, RenameInPlace) {
    // With empty permissions the right click still gives a menu state, and the rename can begin.
    ASSERT_TRUE(list.rightClick(rowNamed("Home-PC"), {}));
    ASSERT_TRUE(list.beginRename());
    EXPECT_TRUE(list.renaming());
    // Renaming pauses the model's polling and refuses clicks on other rows until editing ends.
    EXPECT_FALSE(model->isPolling());
    EXPECT_EQ(list.shouldSelectRow(rowNamed("Attic")), ClassicDeviceList::Click::refused);
    list.editingStarted("Home-PC");

    // Escape: polling resumes and rows can be selected again.
    EXPECT_FALSE(list.editingEnded("Typed", true));
    EXPECT_TRUE(model->isPolling());
    EXPECT_FALSE(list.renaming());

    // An empty text sends nothing and puts the old name back.
    list.beginRename();
    list.editingStarted("Home-PC");
    // Text of blanks only counts as empty; the old name is returned for the cell, and draining the
    // main queue lets any queued send run before checking that none was made.
    EXPECT_EQ(list.editingEnded("  ", false), "Home-PC");
    main->drain();
    EXPECT_TRUE(service.calls("0x0000010E").empty());

    // An unchanged text still renames.
    list.beginRename();
    list.editingStarted("Home-PC");
    // No name is returned to restore, and the rename is sent with the device's UID and the text as
    // typed.
    EXPECT_FALSE(list.editingEnded("Home-PC", false));
    ASSERT_TRUE(service.waitForCalls("0x0000010E", 1));
    EXPECT_EQ(service.calls("0x0000010E")[0].params.at("server_uniqueid"), "U4");
    EXPECT_EQ(service.calls("0x0000010E")[0].params.at("name"), "Home-PC");
}

TEST_F(ClassicDeviceListTest, MoveTargetsRefuseTheGroupItselfAndItsDescendants) {
    // Groups are looked up by ID in the loaded tree; Back room (12) lies inside office (11), and
    // Archive (13) is office's sibling.
    const auto office = model->getGroupDataByID(std::string("11"));
    const auto backRoom = model->getGroupDataByID(std::string("12"));
    const auto archive = model->getGroupDataByID(std::string("13"));
    const auto root = model->root();
    ASSERT_TRUE(office && backRoom && archive);
    // A group may move neither into itself nor into a group below it, but may move to a sibling or
    // up to the root.
    EXPECT_FALSE(console::moveTargetAllowed(*office, *office));
    EXPECT_FALSE(console::moveTargetAllowed(*office, *backRoom));
    EXPECT_TRUE(console::moveTargetAllowed(*office, *archive));
    EXPECT_TRUE(console::moveTargetAllowed(*backRoom, *root));
    // A device may go anywhere.
    EXPECT_TRUE(console::moveTargetAllowed(*office->Servers[0], *office));
}

TEST(ClassicDeviceRules, RestartWindowTextsByType) {
    // Type 0 asks a question with yes and no, type 1 confirms with OK, and any other type has no
    // window.
    EXPECT_EQ(console::restartWindowTexts(0)->informativeKey, "restart_remote_service_question");
    EXPECT_TRUE(console::restartWindowTexts(0)->yesNoShown);
    EXPECT_FALSE(console::restartWindowTexts(0)->okShown);
    EXPECT_EQ(console::restartWindowTexts(1)->informativeKey, "restart_remote_service_confirmation");
    EXPECT_TRUE(console::restartWindowTexts(1)->okShown);
    EXPECT_FALSE(console::restartWindowTexts(2));
    EXPECT_FALSE(console::restartWindowTexts(-1));
}

TEST(ClassicDeviceRules, DetailsShowSpacesNeverAndWarning) {
    // lc 1 with State 1 gives status 2, and a zero LastSeen shows the "never" text.
    auto group = console::ComputerGroup::init();
    group->name = "Office";
    auto limited = std::make_shared<console::Computer>();
    limited->name = "PC";
    limited->UID = "U9";
    limited->State = "1";
    limited->lc = "1";
    limited->LastSeen = noxa::WallTime{};
    limited->setParent(group);
    const auto formatEmpty = [](noxa::WallTime) { return std::string(); };
    const auto details = console::classicDeviceDetails(*limited, false, formatEmpty);
    ASSERT_EQ(limited->status(), 2);
    EXPECT_EQ(details.group, "Office");
    // Empty fields are shown as a single space.
    EXPECT_EQ(details.version, " ");
    EXPECT_EQ(details.customerName, " ");
    EXPECT_EQ(details.customerDescription, " ");
    EXPECT_EQ(details.lastConnection, console::NoxaLocalizedString("never"));
    EXPECT_EQ(details.lastAccess, " ");
    EXPECT_TRUE(details.connectEnabled);
    EXPECT_FALSE(details.wakeOnLanShown);
    EXPECT_FALSE(details.editable);
    ASSERT_TRUE(details.warning);
    EXPECT_NE(details.warning->find("Quenda Steerwell"), std::string::npos);
    // The warning names the product, and no "%@" placeholder is left in it.
    EXPECT_EQ(details.warning->find("%@"), std::string::npos);

    console::Computer offline;
    offline.State = "0";
    // An offline device cannot connect, and its connect colour is the grey b7b7b7.
    const auto off = console::classicDeviceDetails(offline, true, formatEmpty);
    EXPECT_FALSE(off.connectEnabled);
    EXPECT_EQ(off.connectColour, "b7b7b7");
    EXPECT_FALSE(off.warning);
    EXPECT_TRUE(off.editable);

    // Saving trims all but the description; blanks make an empty e-mail.
    const auto saved = console::classicDetailsToSave("  Ann ", "   ", "\t42 ", "  two words ");
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->at("customer_name"), "Ann");
    EXPECT_EQ(saved->at("customer_email"), "");
    EXPECT_EQ(saved->at("customer_number"), "42");
    EXPECT_EQ(saved->at("computer_descr"), "  two words ");
    // A description of blanks only becomes empty, while other descriptions keep their spaces.
    EXPECT_EQ(console::classicDetailsToSave("", "   ", "", "   ")->at("computer_descr"), "");
    // An e-mail address that isn't valid refuses the whole save with nullopt.
    EXPECT_FALSE(console::classicDetailsToSave("Ann", "not-an-address", "", ""));
}

// A moment of the local day 2026-01-05, in the afternoon.
std::chrono::system_clock::time_point localMoment(int year, int month, int day) {
    // 15:00 keeps the moment inside the day in any time zone, and tm_isdst -1 lets mktime decide
    // whether summer time applies.
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = 15;
    local.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&local));
}

TEST(ClassicDeviceRules, AddDeviceChecksInOrder) {
    const auto now = localMoment(2026, 1, 5);
    console::ClassicAddDeviceForm form;
    form.computerName = "PC";
    form.installations = "1";
    // A link expiry a week ahead makes the base form valid, as the first case checks.
    form.linkExpiration = now + std::chrono::hours(24 * 7);
    struct Case {
        std::function<void(console::ClassicAddDeviceForm&)> change;
        std::optional<std::string> error;
    };
    // Only the first failing check is reported, in the order name, e-mail, link expiry, device
    // expiry, installations; installations must be a number from 1 to 100.
    const Case cases[] = {
        {[](auto&) {}, std::nullopt},
        {[](auto& f) { f.computerName = "   "; }, "please_enter_a_name"},
        // The name check hides the others.
        {[](auto& f) { f.computerName = ""; f.clientEmail = "bad"; f.installations = "0"; }, "please_enter_a_name"},
        {[](auto& f) { f.clientEmail = "bad"; }, "please_enter_a_valid_email_adress_"},
        {[&](auto& f) { f.linkExpiration = now - std::chrono::minutes(1); }, "invalid_expiration_date"},
        {[&](auto& f) { f.pcExpiration = now - std::chrono::seconds(1); }, "invalid_computer_expiration_date"},
        {[](auto& f) { f.installations = "0"; }, "invalid_number_of_installations"},
        {[](auto& f) { f.installations = "101"; }, "invalid_number_of_installations"},
        {[](auto& f) { f.installations = "abc"; }, "invalid_number_of_installations"},
        {[](auto& f) { f.installations = "100"; }, std::nullopt},
    };
    // Each case edits a copy of the valid form, so the cases don't affect one another.
    for (size_t i = 0; i < std::size(cases); ++i) {
        auto changed = form;
        cases[i].change(changed);
        EXPECT_EQ(console::classicAddDeviceError(changed, now), cases[i].error) << "case " << i;
    }
}

TEST(ClassicDeviceRules, AddDeviceParametersAnswerAndMailLink) {
    console::ClassicAddDeviceForm form;
    form.computerName = "PC";
    form.clientName = "  ";
    form.installations = "7";
    form.linkExpiration = localMoment(2026, 1, 5);
    // The client name goes untrimmed, the group defaults to "0", and the link expiry is sent as
    // that local day at 23:59:59 with month and day unpadded.
    const auto params = console::classicAddDeviceParameters(form, "de");
    const std::vector<std::pair<std::string, std::string>> expected{
        {"action", "0x0000010A"}, {"version", "3.99.99"}, {"lang", "de"}, {"computer_name", "PC"},
        {"computer_groupid", "0"}, {"c_name", "  "}, {"link_expiration_date", "2026-1-5 23:59:59"},
        {"number_of_installs", "7"}};
    EXPECT_EQ(params, expected);

    // A successful answer gives its pin and an empty body when no body tag is present.
    const auto read = console::readClassicAddDeviceAnswer(
        "<r><retcode>0x00000001</retcode><pin_number>123456</pin_number><install_link>https://x/i</install_link>"
        "<mailto_subject>Your link</mailto_subject></r>");
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->success);
    EXPECT_EQ(read->pin, "123456");
    EXPECT_EQ(read->body, "");
    // Without a retcode there is no answer at all; an error retcode gives success false and
    // carries errormsg.
    EXPECT_FALSE(console::readClassicAddDeviceAnswer("<r><pin_number>1</pin_number></r>"));
    const auto refused = console::readClassicAddDeviceAnswer("<r><retcode>0x80000002</retcode><errormsg>No room</errormsg></r>");
    ASSERT_TRUE(refused);
    EXPECT_FALSE(refused->success);
    EXPECT_EQ(refused->errorMessage, "No room");

    // Values cannot add fields of their own to the link.
    EXPECT_EQ(console::classicMailLink("Your link", "a&cc=x@y.z b"),
              "mailto:?Subject=Your%20link&body=a%26cc%3Dx%40y.z%20b");
}

}  // namespace
