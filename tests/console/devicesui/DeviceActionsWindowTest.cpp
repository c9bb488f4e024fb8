// The devices tab's menus and actions over the simulated technician web
// service: the menus' rows, the name prompts, the edit sheet's requests,
// adding a device with its results sheet, wake-on-LAN with the remembered
// host, the success notices and the chat window's close call. Pictures of
// the sheets go to the artefacts folder.

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QLabel>
#include <QUrl>
#include <QUrlQuery>

#include <filesystem>

#include "../backend/BackendTest.h"
#include "console/common/ConfigIniManager.h"
#include "console/devices/DeviceActionRules.h"
#include "console/devices/MyComputersModel.h"
#include "RecordingDevicesTabHost.h"
#include "console/devicesui/NoxaAddDeviceViewController.h"
#include "console/devicesui/NoxaDevicesViewController.h"
#include "console/devicesui/NoxaGroupsTreeViewController.h"
#include "console/devicesui/NoxaUpdateDeviceViewController.h"
#include "console/devicesui/NoxaWOLViewController.h"
#include "console/devicesui/WakeOnLanClassicWindows.h"
#include "console/widgets/NoxaAlert.h"
#include "console/widgets/NoxaButton.h"
#include "console/widgets/NoxaCheckBox.h"
#include "console/widgets/NoxaDatePicker.h"
#include "console/widgets/NoxaPopUpButton.h"
#include "console/widgets/NoxaPopUpMenu.h"
#include "console/widgets/NoxaTextField.h"
#include "console/widgets/NoxaTextInputPopup.h"
#include "platform/Paths.h"
#include "platform/URLOpener.h"
#include "platform/UserDefaults.h"
#include "support/QtApplication.h"
#include "support/UserInput.h"

namespace {

using namespace test::console;
using console::LaunchRequest;
using console::NoxaDevicesViewController;
using fixtures::answer;

// Root 10: Office 11 (Reception U2 offline, Accounts U1 online with all
// customer texts), Home-PC U4 online at the top.
const std::string kActionsList =
    "<response><retcode>0x00000001</retcode><hash>H1</hash><lf>0</lf>"
    "<group_content><parent><id>10</id><name>ROOT</name></parent>"
    "<group><id>11</id><name>Office</name><group_content>"
    "<srv><id>2</id><n>Reception</n><uid>U2</uid><st>0</st></srv>"
    "<srv><id>1</id><n>Accounts</n><uid>U1</uid><st>1</st><cn>Ann</cn><cem>ann@example.com</cem><cnr>7</cnr>"
    "<de>Desk</de></srv>"
    "</group_content></group>"
    "<srv><id>4</id><n>Home-PC</n><uid>U4</uid><st>1</st></srv>"
    "</group_content></response>";

class DeviceActionsWindowTest : public BackendTest {
protected:
    // The default answer for the list code means every list poll gets kActionsList without
    // enqueuing. The constructor waits for the model's root, then stops polling, so each test
    // begins on the tree that answer builds.
    DeviceActionsWindowTest() {
        farlink::test::qtApplication();
        service.setDefault("0x00000102", answer(kActionsList));
        view = tab.loadView();
        // The fixed size gives the saved pictures of the tab and its sheets the same frame on each
        // run.
        view->resize(1100, 560);
        view->show();
        EXPECT_TRUE(runUntil([&] { return tab.computersModel()->root() != nullptr; }));
        tab.computersModel()->stopGetPcsList();
        QApplication::processEvents();
    }
    // Any alert still visible is hidden, because alert() scans every top-level widget and would
    // otherwise find a notice left behind by an earlier test.
    ~DeviceActionsWindowTest() override {
        for (auto* widget : QApplication::topLevelWidgets()) {
            if (auto* alert = dynamic_cast<console::NoxaAlert*>(widget); alert && alert->isVisible()) alert->hide();
        }
    }
    // Searches the whole tree from the root by UID and returns the model's own device object,
    // which the menu and action calls take.
    std::shared_ptr<console::Computer> device(const std::string& uid) {
        return tab.computersModel()->editDeviceOnGroupByUID(uid, tab.computersModel()->root());
    }
    // Events are processed first, so a sheet opened through a queued call is already current. The
    // dynamic_cast gives null when no sheet is shown or a different kind is shown, and the tests
    // rely on that to see whether a prompt closed or stayed.
    template <typename Sheet>
    Sheet* sheet() {
        QApplication::processEvents();
        return dynamic_cast<Sheet*>(tab.currentSheet());
    }
    // The shown alert; pressing its button `index` ends it.
    console::NoxaAlert* alert() {
        // Returns the first visible alert in top-level order, or null when none is shown.
        for (auto* widget : QApplication::topLevelWidgets()) {
            if (auto* shown = dynamic_cast<console::NoxaAlert*>(widget); shown && shown->isVisible()) return shown;
        }
        return nullptr;
    }
    // Joins every label's text with '|' so that one contains() can match the title or the message.
    // Gives an empty string when no alert is shown.
    QString alertMessage() {
        auto* shown = alert();
        if (!shown) return {};
        QStringList texts;
        for (auto* label : shown->findChildren<QLabel*>()) texts << label->text();
        return texts.join('|');
    }
    // Runs an action against a success answer; the call's parameters.
    std::map<std::string, std::string> answered(const std::string& code, const std::function<void()>& start,
                                                const std::string& extra = "") {
        // The success answer wraps extra inside the response. For example, extra
        // "<new_groupid>30</new_groupid>" yields a response with retcode 0x00000001 and that id.
        service.enqueue(code, answer("<response><retcode>0x00000001</retcode>" + extra + "</response>"));
        // The earlier count is taken so that the wait ends on this action's own call and not on an
        // older one with the same code.
        const size_t before = service.calls(code).size();
        start();
        // The wait also needs the model to have no pending requests, so the answer's handling,
        // such as closing a sheet or showing a notice, has finished before the caller checks.
        EXPECT_TRUE(runUntil([&] {
            return service.calls(code).size() == before + 1 && tab.computersModel()->pendingRequests() == 0;
        })) << code;
        // If the call never came, an empty map is returned, so a caller's at() throws and gtest
        // reports the test as failed.
        return service.calls(code).empty() ? std::map<std::string, std::string>{} : service.calls(code).back().params;
    }
    // Creates the artefacts folder if needed and fails the test when the PNG cannot be written.
    void save(QWidget& widget, const std::string& name) {
        const std::filesystem::path folder = FARLINK_ARTEFACTS_DIR;
        std::filesystem::create_directories(folder);
        EXPECT_TRUE(widget.grab().save(QString::fromStdString((folder / name).string())));
    }

    // Members are built in declaration order, so host exists before tab takes it by reference.
    // They are destroyed in reverse, so view goes first, then tab, then host.
    RecordingDevicesTabHost host{userData, "device-actions-test.json"};
    NoxaDevicesViewController tab{host};
    std::unique_ptr<QWidget> view;
};

TEST_F(DeviceActionsWindowTest, MenusOpenOnlyWhereTheyShouldWithTheirRows) {
    // Row 0 opens no menu at all.
    tab.showGroupMenuForRow(0, QPoint(10, 10));
    EXPECT_EQ(tab.openMenu(), nullptr);
    // Row 1 is the model's root: only a new subgroup.
    tab.showGroupMenuForRow(1, QPoint(10, 10));
    ASSERT_NE(tab.openMenu(), nullptr);
    std::vector<bool> enabled;
    for (auto* row : tab.openMenu()->buttons()) enabled.push_back(row->isControlEnabled());
    // Four rows, and only the first is enabled for the root.
    EXPECT_EQ(enabled, (std::vector<bool>{true, false, false, false}));
    tab.openMenu()->closeMenu();

    // U2 is offline in kActionsList (st 0), so these enable flags are the ones an offline device
    // gets.
    tab.showComputerMenuForComputer(device("U2"), QPoint(10, 10));
    QStringList titles;
    enabled.clear();
    for (auto* row : tab.openMenu()->buttons()) {
        titles << row->text();
        enabled.push_back(row->isControlEnabled());
    }
    EXPECT_EQ(titles[5], "Wake-on-LAN");
    EXPECT_EQ(enabled, (std::vector<bool>{true, true, true, true, false, true, true, false}));
    QApplication::processEvents();
    // A width above 100 shows the menu window was laid out before it is grabbed.
    EXPECT_GT(tab.openMenu()->window()->width(), 100);
    save(*tab.openMenu()->window(), "device-menu.png");
    tab.openMenu()->closeMenu();
}

TEST_F(DeviceActionsWindowTest, GroupPromptsRefuseBadNamesAndCreateUnderTheAllDevicesRowAtZero) {
    // The all-devices row is selected at first.
    tab.newGroupAction();
    auto* prompt = sheet<console::NoxaTextInputPopup>();
    ASSERT_NE(prompt, nullptr);
    // A 521-character group name is refused. The prompt stays current and its field shows an error
    // text.
    prompt->setValue(QString(521, 'g'));
    prompt->okAction();
    EXPECT_EQ(sheet<console::NoxaTextInputPopup>(), prompt);
    EXPECT_FALSE(prompt->valueField()->errorLabel()->text().isEmpty());
    save(*prompt, "new-group-prompt.png");
    prompt->setValue("Lab");
    const auto params = answered("0x00000105", [&] { prompt->okAction(); }, "<new_groupid>30</new_groupid>");
    // The new group goes under parent 0 because the all-devices row is still selected.
    EXPECT_EQ(params.at("parent_groupid"), "0");
    EXPECT_EQ(params.at("group_name"), "Lab");
    EXPECT_EQ(sheet<console::NoxaTextInputPopup>(), nullptr);

    // Renaming may not empty the name; a device name may not hold "<".
    const auto office = tab.computersModel()->getGroupDataByID(std::string("11"));
    // Menu index 1 on a group opens the rename prompt filled with the current name.
    tab.groupMenuChosen(office, 1);
    prompt = sheet<console::NoxaTextInputPopup>();
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(prompt->value(), "Office");
    prompt->setValue("");
    prompt->okAction();
    EXPECT_EQ(sheet<console::NoxaTextInputPopup>(), prompt);
    prompt->cancelAction();
    // Menu index 2 on a device opens its rename prompt.
    tab.computerMenuChosen(device("U4"), 2);
    prompt = sheet<console::NoxaTextInputPopup>();
    ASSERT_NE(prompt, nullptr);
    prompt->setValue("a<b");
    prompt->okAction();
    EXPECT_EQ(sheet<console::NoxaTextInputPopup>(), prompt);
    prompt->setValue(QString(700, 'n'));
    // The 700-character device name is accepted and sent unchanged, so the long-name refusal above
    // applies only to group prompts.
    EXPECT_EQ(answered("0x0000010E", [&] { prompt->okAction(); }).at("name"), std::string(700, 'n'));

    // Deleting asks first; "no" sends nothing.
    tab.groupMenuChosen(office, 2);
    ASSERT_NE(alert(), nullptr);
    EXPECT_TRUE(alertMessage().contains("Office"));
    // Button 0 is "no". Button 1, used below, confirms and sends groupid 11.
    alert()->buttonAction(0);
    QApplication::processEvents();
    EXPECT_TRUE(service.calls("0x00000106").empty());
    tab.groupMenuChosen(office, 2);
    EXPECT_EQ(answered("0x00000106", [&] { alert()->buttonAction(1); }).at("groupid"), "11");
    // An index past the menu's rows opens nothing and asks nothing.
    tab.groupMenuChosen(office, 9);  // no such row
    EXPECT_EQ(alert(), nullptr);
}

TEST_F(DeviceActionsWindowTest, TheEditSheetSendsOnlyWhatChanged) {
    const auto accounts = device("U1");
    tab.computerMenuChosen(accounts, 0);
    auto* edit = sheet<console::NoxaUpdateDeviceViewController>();
    ASSERT_NE(edit, nullptr);
    // Saving a sheet with no changes leaves pendingRequests at zero. Since requests are posted at
    // once, that proves no request was made.
    edit->saveAction();
    // Requests are posted at once; nothing was.
    EXPECT_EQ(tab.computersModel()->pendingRequests(), 0u);

    tab.computerMenuChosen(accounts, 0);
    edit = sheet<console::NoxaUpdateDeviceViewController>();
    ASSERT_NE(edit, nullptr);
    // Moving the device to the root and retyping its customer number are two separate changes.
    edit->setSelectedGroup(tab.computersModel()->root());
    farlink::test::clickAndRetype(*edit->customerNumberTextField(), "8");
    // The save sends both a move and a customer-details request. answered() enqueues an answer
    // only for the move's code, so the details answer is queued here.
    service.enqueue("0x00000110", answer("<response><retcode>0x00000001</retcode></response>"));
    const auto params = answered("0x00000103", [&] { edit->saveAction(); });
    // "10" is the root's id from kActionsList.
    EXPECT_EQ(params.at("groupid"), "10");
    EXPECT_EQ(service.calls("0x00000110").back().params.at("customer_number"), "8");
    // The name was not touched, so no rename request may be sent.
    EXPECT_TRUE(service.calls("0x0000010E").empty());
    // The details' notice, with the information icon.
    EXPECT_TRUE(runUntil([&] { return alertMessage().contains("customer details were saved"); })) << alertMessage().toStdString();
    EXPECT_EQ(alert()->type(), console::kNoxaAlertInformation);
    save(*alert(), "customer-details-saved.png");
}

// The add-device sheet paints its own panel: on a desktop without a
// compositor the sheet's see-through backdrop turns black, and a form
// without a panel drew its dark title and labels on that black. The user
// reaches the name field by clicking it and types into it.
TEST_F(DeviceActionsWindowTest, TheAddDeviceSheetReadsWithAndWithoutACompositor) {
    tab.addDeviceAction();
    auto* form = sheet<console::NoxaAddDeviceViewController>();
    ASSERT_NE(form, nullptr);
    ASSERT_NE(form->sheet(), nullptr);
    QDialog& dialog = *form->sheet();
    QApplication::processEvents();

    auto* name = form->computerNameTextField();
    // The press and release go straight to the field at its centre. The local and global positions
    // must match, so the field's own click handling gives it focus.
    const QPoint middle = name->rect().center();
    const QPoint global = name->mapToGlobal(middle);
    QMouseEvent press(QEvent::MouseButtonPress, middle, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, middle, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(name, &press);
    QApplication::sendEvent(name, &release);
    ASSERT_EQ(dialog.focusWidget(), name);
    // Each key goes to whatever widget holds focus, so the text appears only if the click really
    // moved focus to the name field.
    for (const QChar letter : QStringLiteral("Desk 1")) {
        QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QString(letter));
        QApplication::sendEvent(dialog.focusWidget(), &key);
    }
    EXPECT_EQ(name->text(), "Desk 1");

    // Without a compositor the see-through parts are black; with one, the
    // devices tab shows through.
    const QPixmap grabbed = dialog.grab();
    // Painting the grab over a black image turns every see-through pixel black, as a desktop
    // without a compositor would show it.
    QImage withoutCompositor(grabbed.size(), QImage::Format_RGB32);
    withoutCompositor.setDevicePixelRatio(grabbed.devicePixelRatio());
    withoutCompositor.fill(Qt::black);
    QPainter(&withoutCompositor).drawPixmap(0, 0, grabbed);
    // With a compositor the tab shows through, so the grab is painted over the tab's own picture
    // instead.
    QImage withCompositor = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QPainter(&withCompositor).drawPixmap(0, 0, grabbed);
    const std::filesystem::path folder = FARLINK_ARTEFACTS_DIR;
    std::filesystem::create_directories(folder);
    EXPECT_TRUE(withoutCompositor.save(QString::fromStdString((folder / "add-device-sheet-no-compositor.png").string())));
    EXPECT_TRUE(withCompositor.save(QString::fromStdString((folder / "add-device-sheet.png").string())));

    // The panel behind the title and the labels is the sheets' own light
    // colour, not the backdrop's black.
    const QPoint corner = form->mapTo(&dialog, QPoint(4, 4)) * grabbed.devicePixelRatio();
    // The corner must be the panel's light colour even on the black backdrop.
    EXPECT_EQ(QColor(withoutCompositor.pixel(corner)), QColor(0xF5, 0xF8, 0xFB));
    form->cancelAction();
}

TEST_F(DeviceActionsWindowTest, AddingADeviceSendsTheFormAndShowsThePinAndLink) {
    tab.addDeviceAction();
    auto* form = sheet<console::NoxaAddDeviceViewController>();
    ASSERT_NE(form, nullptr);
    // Opened from the all-devices row, the form starts at the root.
    EXPECT_EQ(form->selectedGroup(), tab.computersModel()->root());
    // A name containing "<" is refused, and the sheet stays open.
    farlink::test::clickAndType(*form->computerNameTextField(), "Desk<1>");
    form->generateLinkAction();
    EXPECT_NE(sheet<console::NoxaAddDeviceViewController>(), nullptr);
    farlink::test::clickAndRetype(*form->computerNameTextField(), "Desk 1");
    // An address without the right form is refused as well.
    farlink::test::clickAndType(*form->customerEmailTextField(), "not-an-address");
    form->generateLinkAction();
    EXPECT_NE(sheet<console::NoxaAddDeviceViewController>(), nullptr);
    // Clearing the e-mail field again means no c_email parameter is sent.
    farlink::test::clickAndRetype(*form->customerEmailTextField(), "");
    // "Never expires" disables the date picker, and the request then carries no
    // link_expiration_date.
    form->linkNeverExpiresCheckBox()->click();
    EXPECT_FALSE(form->linkExpirationDatePicker()->pickerButton()->isControlEnabled());
    // Item index 4 is sent as number_of_installs "5".
    form->numberOfInstallationsButton()->setSelectedItemIndex(4);
    save(*form, "add-device-form.png");
    const auto params = answered(
        "0x0000010A", [&] { form->generateLinkAction(); },
        "<pin_number>123 456</pin_number><install_link>https://example.com/i/1</install_link>"
        "<mailto_subject>Install</mailto_subject><mailto_body>Get%20it%0Ahere</mailto_body>");
    EXPECT_EQ(params.at("computer_name"), "Desk 1");
    EXPECT_EQ(params.at("computer_groupid"), "10");
    EXPECT_EQ(params.at("number_of_installs"), "5");
    EXPECT_EQ(params.at("device_type"), "0");
    EXPECT_EQ(params.count("link_expiration_date"), 0u);
    EXPECT_EQ(params.count("c_email"), 0u);
    // Only the time part is checked. The server expiry date is sent with the last second of its
    // day.
    EXPECT_TRUE(params.at("server_expiration_date").ends_with(" 23:59:59"));

    auto* results = sheet<console::NoxaAddDeviceResultsViewController>();
    ASSERT_NE(results, nullptr);
    EXPECT_EQ(results->pinButton()->text(), "123 456");
    // The clipboard is set to a different text first, so a match afterwards proves the button
    // copied.
    QGuiApplication::clipboard()->setText("before");
    results->pinButton()->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "123 456");
    results->linkButton()->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "https://example.com/i/1");
    // This opener records what the e-mail button opens, so the mail link can be checked without
    // anything being launched.
    platform::RecordingURLOpener opener;
    results->emailButton()->click();
    ASSERT_EQ(opener.opened().size(), 1u);
    // The subject and body arrive in the mailto link in their percent-encoded form.
    EXPECT_EQ(opener.opened()[0], "mailto:?subject=Install&body=Get%20it%0Ahere");
    EXPECT_EQ(alert(), nullptr);
    save(*results, "add-device-results.png");

    // Without a mail program the technician is told, once for the click;
    // the PIN and link stay on the sheet to copy.
    opener.refuseAll();
    results->emailButton()->click();
    ASSERT_NE(alert(), nullptr);
    EXPECT_TRUE(alertMessage().contains("The e-mail cannot be written")) << alertMessage().toStdString();
    EXPECT_TRUE(alertMessage().contains("No e-mail program on this computer took the message."));
    EXPECT_EQ(opener.refused().size(), 1u);
    save(*alert(), "add-device-mail-not-opened.png");
    alert()->buttonAction(0);
    QApplication::processEvents();
    EXPECT_EQ(alert(), nullptr);
    EXPECT_NE(sheet<console::NoxaAddDeviceResultsViewController>(), nullptr);
}

TEST_F(DeviceActionsWindowTest, WakeOnLanAsksForAHostRemembersItAndReportsSuccess) {
    const auto reception = device("U2");
    // Menu index 4 first shows a warning alert. Button 0 goes on to the host chooser.
    tab.computerMenuChosen(reception, 4);
    ASSERT_NE(alert(), nullptr);
    alert()->buttonAction(0);
    auto* wol = sheet<console::NoxaWOLViewController>();
    ASSERT_NE(wol, nullptr);
    // OK stays disabled until a host is selected.
    EXPECT_FALSE(wol->okButton()->isControlEnabled());
    // Only the online devices other than the target are offered.
    std::vector<std::string> offered;
    for (const auto& host : wol->groupsViewController()->model().displayRootGroup()->allServers()) {
        offered.push_back(host->UID.value_or(""));
    }
    // The offline target U2 is left out, so only U4 and U1 are offered, in this order.
    EXPECT_EQ(offered, (std::vector<std::string>{"U4", "U1"}));
    const auto home = console::findDeviceWithID(std::string("U4"), wol->groupsViewController()->model().displayRootGroup());
    wol->groupsViewController()->selectItem(home);
    QApplication::processEvents();
    ASSERT_TRUE(wol->okButton()->isControlEnabled());
    // Ticking "remember" stores the chosen host for U2, which the second run below reads back.
    wol->rememberChoiseCheckBox()->click();
    save(*wol, "wake-on-lan.png");
    const auto params = answered("0x00000112", [&] { wol->okAction(); });
    EXPECT_EQ(params.at("suid_host"), "U4");
    EXPECT_EQ(params.at("suid_trgt"), "U2");
    EXPECT_TRUE(runUntil([&] { return alertMessage().contains("wake-on-LAN command was sent"); })) << alertMessage().toStdString();
    alert()->buttonAction(0);

    // Next time the remembered host is preselected.
    tab.wolComputer(reception);
    // The warning shows again, since its "don't show again" box was never ticked on this path.
    alert()->buttonAction(0);
    wol = sheet<console::NoxaWOLViewController>();
    ASSERT_NE(wol, nullptr);
    QApplication::processEvents();
    // The remembered host is preselected later, so the loop keeps processing events until a
    // selection appears.
    EXPECT_TRUE(runUntil([&] {
        QApplication::processEvents();
        return wol->selectedComputer() != nullptr;
    }));
    EXPECT_EQ(wol->selectedComputer()->UID, "U4");
    EXPECT_TRUE(wol->okButton()->isControlEnabled());
    wol->cancelAction();
}

TEST_F(DeviceActionsWindowTest, RestartAndTicketGoToTheModel) {
    // Menu index 3 asks for confirmation. Button 1 sends the request for U1.
    tab.computerMenuChosen(device("U1"), 3);
    EXPECT_EQ(answered("0x00000111", [&] { alert()->buttonAction(1); }).at("suid"), "U1");
    EXPECT_TRUE(runUntil([&] { return alertMessage().contains("remote service is restarting"); })) << alertMessage().toStdString();
    alert()->buttonAction(0);
    platform::RecordingURLOpener opener;
    // Menu index 5 asks the service for a ticket page and opens the URL from the answer.
    answered("0x00000115", [&] { tab.computerMenuChosen(device("U1"), 5); },
             "<tickets_url>https://tickets.example.com/new</tickets_url>");
    EXPECT_EQ(opener.opened(), (std::vector<std::string>{"https://tickets.example.com/new"}));
}

TEST_F(DeviceActionsWindowTest, ClosingTheChatWindowCallsCloseChatWithTheEscapedToken) {
    answered("0x00000700", [&] { tab.computerMenuChosen(device("U1"), 7); },
             "<chat_url>https://" + kTechHost + "/chat/page?d=U1</chat_url><token>t k&amp;1</token>");
    ASSERT_EQ(host.chats.size(), 1u);
    EXPECT_EQ(host.chats[0].title, "Chat with Accounts");
    EXPECT_EQ(host.chats[0].url, "https://" + kTechHost + "/chat/page?d=U1");
    // Only closeChat requests get this scripted 200 answer. Returning nullopt lets every other
    // request fall through.
    techServer.addResponder([](const fixtures::ReceivedRequest& request) -> std::optional<fixtures::ScriptedAnswer> {
        if (!request.target.starts_with("/chat/closeChat")) return std::nullopt;
        return fixtures::ScriptedAnswer{200, {}, "<response/>"};
    });
    // willClose is the hook the chat window calls when it closes, and it sends the closeChat
    // request.
    host.chats[0].willClose();
    const auto closeCalls = [&] {
        std::vector<fixtures::ReceivedRequest> found;
        for (const auto& request : techServer.requests()) {
            if (request.target.starts_with("/chat/closeChat")) found.push_back(request);
        }
        return found;
    };
    ASSERT_TRUE(runUntil([&] { return !closeCalls().empty(); }));
    // The token is percent-encoded into the query: space becomes %20 and "&" becomes %26, so "t
    // k&1" turns into "t%20k%261".
    EXPECT_EQ(closeCalls()[0].target, "/chat/closeChat?token=t%20k%261");
    // No session data rides along.
    EXPECT_EQ(closeCalls()[0].body.find("LK-7f3e-secret"), std::string::npos);

    // A chat answer that is no web page opens nothing.
    tab.newChatRequestForURL("file:///etc/passwd", "Accounts", "t");
    EXPECT_EQ(host.chats.size(), 1u);
}

TEST(InstallMailLink, HostileMailTextsStayOneSubjectAndOneBody) {
    struct Case {
        std::string subject, body, wantSubject, wantBody;
    };
    // Each case pairs hostile or unusual subject and body texts with the decoded values expected
    // back. An injected "&to=" or "&attach=" must stay inside its own value. A bad escape like
    // "%zz" or a trailing "%" stays literal. Multibyte UTF-8, whether raw or percent-encoded,
    // decodes to the same bytes.
    const Case cases[] = {
        {"a&to=x@evil.example", "Install", "a&to=x@evil.example", "Install"},
        {"Setup", "Line one%0ALine two&attach=/etc/passwd", "Setup", "Line one\nLine two&attach=/etc/passwd"},
        {"Setup", "Hello%20there\r\nBye %zz 100%", "Setup", "Hello there\r\nBye %zz 100%"},
        {"\xC3\x9C" "ber", "%E2%82%AC 5", "\xC3\x9C" "ber", "\xE2\x82\xAC 5"},
    };
    for (const auto& c : cases) {
        const std::string link = console::installMailLink(c.subject, c.body);
        // No raw space, CR or LF may appear in the link.
        EXPECT_EQ(link.find_first_of(" \r\n"), std::string::npos) << link;
        // StrictMode makes any malformed escape leave the URL invalid instead of being repaired.
        const QUrl url(QString::fromStdString(link), QUrl::StrictMode);
        ASSERT_TRUE(url.isValid()) << link;
        EXPECT_EQ(url.scheme(), "mailto");
        // An empty path means no recipient, so an address could only come from a query item.
        EXPECT_TRUE(url.path().isEmpty()) << link;
        const QUrlQuery query(url.query(QUrl::FullyEncoded));
        // Exactly two items prove no injected "&name=" became a third one.
        EXPECT_EQ(query.queryItems().size(), 2) << link;
        EXPECT_EQ(query.queryItemValue("subject", QUrl::FullyDecoded).toStdString(), c.wantSubject);
        EXPECT_EQ(query.queryItemValue("body", QUrl::FullyDecoded).toStdString(), c.wantBody);
    }
}

}  // namespace

namespace {

TEST_F(DeviceActionsWindowTest, TheClassicWindowsWarnOnceAndShareTheRememberedHost) {
    bool chooserAsked = false;
    // The warning reads and writes the host's defaults, the same store that wakeWarningSkipped()
    // checks.
    console::WakeOnLanWarningController warning(host.defaults);
    EXPECT_FALSE(console::wakeWarningSkipped(host.defaults));
    warning.showWarning([&] { chooserAsked = true; }, view.get());
    warning.dontShowAgain()->click();
    // OK runs the continuation that opens the chooser. Because "don't show again" was ticked, it
    // also stores "NO" under the warning setting.
    warning.OkClick();
    EXPECT_TRUE(chooserAsked);
    EXPECT_EQ(host.defaults.string(console::kWakeWarningSetting), "NO");
    EXPECT_TRUE(console::wakeWarningSkipped(host.defaults));

    console::WakeOnLanController chooser(tab.computersModel(), host.settings());
    // With no parent widget, the chooser is not shown.
    chooser.showView(nullptr, "U2", "Reception");
    EXPECT_FALSE(chooser.isVisible());
    chooser.showView(view.get(), "U2", "Reception");
    EXPECT_TRUE(chooser.wolInfoLbl()->text().contains("Reception"));
    // OK without a host closes without a request.
    chooser.OkClick();
    EXPECT_EQ(tab.computersModel()->pendingRequests(), 0u);

    chooser.showView(view.get(), "U2", "Reception");
    chooser.hostsTree()->selectItem(
        console::findDeviceWithID(std::string("U1"), chooser.hostsTree()->model().displayRootGroup()));
    QApplication::processEvents();
    chooser.rememberWOLCheck()->setChecked(true);
    save(chooser, "wake-on-lan-classic.png");
    const auto params = answered("0x00000112", [&] { chooser.OkClick(); });
    EXPECT_EQ(params.at("suid_host"), "U1");
    EXPECT_EQ(params.at("suid_trgt"), "U2");
    // Dismissing the success window hands over to the tab's own success handler, which shows the
    // alert awaited below.
    chooser.showSuccessWindow();
    EXPECT_TRUE(chooser.successWindow()->isVisible());
    chooser.dismissSuccessWindow();
    // The notice of the tab's own success handler.
    EXPECT_TRUE(runUntil([&] { return alert() != nullptr; }));
    alert()->buttonAction(0);

    // The same remembered host as the sheet: preselected next time.
    EXPECT_EQ(host.settings().defaultUIDForDevice("U2"), "U1");
    chooser.showView(view.get(), "U2", "Reception");

    EXPECT_TRUE(runUntil([&] {
        QApplication::processEvents();
        return chooser.selectedComputer() != nullptr;
    }));
    EXPECT_EQ(chooser.selectedComputer()->UID, "U1");
    // The remember box comes back ticked along with the preselected host.
    EXPECT_TRUE(chooser.rememberWOLCheck()->isChecked());
    chooser.CancelClick();
    // The fixture stopped polling, yet after cancelling, the model is polling again.
    EXPECT_TRUE(tab.computersModel()->isPolling());
}

}  // namespace
