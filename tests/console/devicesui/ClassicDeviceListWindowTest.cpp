// The classic device list as the devices tab of the classic console window,
// over the simulated technician web service: the tree's rows, groups, the
// path line, search and hide-offline, the menu's requests through the
// action windows, the add-device form's request and answer, connecting,
// and the restart, move and group-picker windows; pictures of the tab go to
// the artefacts folder.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>

#include <filesystem>

#include "../backend/BackendTest.h"
#include "console/common/ConfigIniManager.h"
#include "console/devices/MyComputersModel.h"
#include "console/devicesui/AddComputer.h"
#include "console/devicesui/ClassicDeviceWindows.h"
#include "console/devicesui/MyComputersController.h"
#include "console/devicesui/MyComputersTableView.h"
#include "console/devicesui/MyPcDetails.h"
#include "console/devicesui/NoxaGroupsTreeViewController.h"
#include "console/devicesui/WakeOnLanClassicWindows.h"
#include "console/widgets/NoxaAlert.h"
#include "console/legacyui/ConsoleWindow.h"
#include "console/widgets/LimitedNSTextField.h"
#include "console/widgets/NoxaButton.h"
#include "console/widgets/NoxaOutlineView.h"
#include "platform/Paths.h"
#include "platform/SecretStore.h"
#include "platform/URLOpener.h"
#include "platform/UserDefaults.h"
#include "support/QtApplication.h"

namespace {

using namespace test::console;
using console::MyComputersController;
using fixtures::answer;

// Root ID 0 holds Office 11, which contains an empty Back room 12, Reception (st 0) and Accounts
// (st 1, with version, domain and customer). Home-PC (st 1, with the lc flag) and Attic (st 0) sit
// at the top level.
const std::string kTree =
    "<response><retcode>0x00000001</retcode><hash>H1</hash><lf>0</lf>"
    "<group_content><parent><id>0</id><name>ROOT</name></parent>"
    "<group><id>11</id><name>Office</name><group_content>"
    "<group><id>12</id><name>Back room</name></group>"
    "<srv><id>2</id><n>Reception</n><uid>U2</uid><st>0</st></srv>"
    "<srv><id>1</id><n>Accounts</n><uid>U1</uid><st>1</st><sv>10.0.0</sv><cd>OFFICE</cd><cn>Ann</cn></srv>"
    "</group_content></group>"
    "<srv><id>4</id><n>Home-PC</n><uid>U4</uid><st>1</st><lc>1</lc></srv>"
    "<srv><id>5</id><n>Attic</n><uid>U5</uid><st>0</st></srv>"
    "</group_content></response>";
// A bare success answer that serves as the default reply for the action requests.
const std::string kDone = "<response><retcode>0x00000001</retcode></response>";

// Builds the devices pane into the classic window.
struct DevicesOnlyPanes final : console::ConsoleControllerPanes {
    DevicesOnlyPanes(platform::UserDefaults& defaults, console::ConfigIniManager& settings)
        : defaults(defaults), settings(settings) {}
    // Creates the controller and keeps a QPointer to it, which becomes null if the window deletes
    // it. The window gets both the pane and the controller.
    console::ConsoleDevicesPaneParts makeDevicesPane(const std::shared_ptr<console::UserData>&) override {
        list = new MyComputersController(defaults, settings);
        return {list->pane(), list};
    }
    // Chat windows are only recorded, with their URL and title, for the chat check.
    bool openChatWindow(const std::string& url, const std::string& title, std::function<void()>) override {
        chats.emplace_back(url, title);
        return true;
    }
    platform::UserDefaults& defaults;
    console::ConfigIniManager& settings;
    QPointer<MyComputersController> list;
    std::vector<std::pair<std::string, std::string>> chats;
};

class ClassicDeviceListWindowTest : public BackendTest {
protected:
    // Clears the per-test folder. It gives the keep-alive and request-list actions default answers
    // so repeated background requests get a reply, and it grants every group and device permission
    // so menu entries can enable.
    ClassicDeviceListWindowTest() {
        farlink::test::qtApplication();
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder / "logs");
        service.setDefault("0x00000001", answer(fixtures::keepAliveAnswer("30000")));
        service.setDefault("0x00000010", answer(fixtures::requestListAnswer("60")));
        auto permissions = std::make_shared<console::TechPermission>();
        permissions->MyPcsAvailable = true;
        permissions->GroupAdd = permissions->GroupDelete = permissions->GroupEdit = permissions->GroupMove = true;
        permissions->ComputerAdd = permissions->ComputerDelete = permissions->ComputerEdit = true;
        permissions->ComputerMove = true;
        userData->Permissions = permissions;
    }
    // The window goes first, then the queue is drained so any tasks it posted run before the
    // folder is removed. Cleanup errors are ignored.
    ~ClassicDeviceListWindowTest() override {
        window.reset();
        main->drain();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    MyComputersController& open() {
        // The tree is queued before the window exists because the model sends its list request
        // once the devices tab opens.
        service.enqueue("0x00000102", answer(kTree));
        console::ConsoleWindowServices services;
        services.controller.webServiceURL = kTechURL;
        services.controller.settings = &settings;
        services.controller.defaults = &defaults;
        services.controller.logsFolder = folder / "logs";
        services.controller.library = folder / "library";
        // No process is ever reported running, and launches are only recorded for the connect
        // check.
        services.controller.processIsRunning = [](int64_t) { return false; };
        services.controller.launchApplication = [this](const console::LaunchRequest& request) {
            launched.push_back(request);
        };
        services.controller.appVersion = "9.1.2";
        services.panes = panes;
        services.watchSleep = false;
        window = console::ConsoleWindow::initWithUserData(userData, login, std::move(services));
        window->resize(1280, 720);
        window->show();
        EXPECT_TRUE(panes->list);
        window->controller().btnTabMyPcsClick();
        // Waits until the model exists and holds a root, then settles the queue and the events.
        EXPECT_TRUE(runUntil([&] { return panes->list->computersModel() && panes->list->computersModel()->root(); }));
        settle();
        return *panes->list;
    }
    // Runs the main queue and the window's events until both are quiet.
    void settle() {
        // Three rounds, because queue tasks can post events and events can post tasks.
        for (int round = 0; round < 3; ++round) {
            main->drain();
            QApplication::processEvents();
        }
    }
    QStringList rows(MyComputersController& list) {
        QStringList names;
        for (int row = 0; row < list.computersTableView()->rowCount(); ++row) {
            names << list.computersTableView()->item(row, 0)->text();
        }
        return names;
    }
    // Gives -1 when no row has that name.
    int rowNamed(MyComputersController& list, const QString& name) { return int(rows(list).indexOf(name)); }
    QPoint pointOfRow(MyComputersController& list, int row) {
        return list.computersTableView()->visualItemRect(list.computersTableView()->item(row, 0)).center();
    }
    void click(MyComputersController& list, const QString& name) {
        // A false second argument makes a plain press; true is the control-click used later as a
        // right click.
        list.computersTableView()->pressAt(pointOfRow(list, rowNamed(list, name)), false);
        settle();
    }
    void rightClick(MyComputersController& list, const QString& name) {
        // The menu is hidden right away; its entries keep the enabled states set for that click,
        // which the tests read.
        list.doRightClick(pointOfRow(list, rowNamed(list, name)));
        list.computersMenu()->hide();
    }
    void save(QWidget& view, const std::string& name) {
        // Writes a grab of the widget as a PNG under the artefacts directory defined by the build.
        const std::filesystem::path artefacts = FARLINK_ARTEFACTS_DIR;
        std::filesystem::create_directories(artefacts);
        EXPECT_TRUE(view.grab().save(QString::fromStdString((artefacts / name).string())));
    }
    // Waits for the count-th call of the action and settles. It returns a copy kept in the fixture
    // so the reference outlives the local list; if too few calls came, an empty static call makes
    // the parameter lookups fail the test.
    const fixtures::FakeTechWebService::Call& lastCall(const std::string& action, size_t count = 1) {
        EXPECT_TRUE(service.waitForCalls(action, count)) << action;
        settle();
        static fixtures::FakeTechWebService::Call none;
        const auto calls = service.calls(action);
        if (calls.size() < count) return none;
        kept = calls[count - 1];
        return kept;
    }

    // The process ID and the test name keep each run's files apart.
    std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                   ("farlink-classic-list-" + std::to_string(::getpid()) + "-" +
                                    testing::UnitTest::GetInstance()->current_test_info()->name());
    platform::UserDefaults defaults{folder / "settings.json", 0};
    std::shared_ptr<platform::MemorySecretStore> secrets = std::make_shared<platform::MemorySecretStore>();
    console::ConfigIniManager settings{defaults, {secrets, nullptr, nullptr}};
    // Shared, so both the window and the test reach the controller it creates.
    std::shared_ptr<DevicesOnlyPanes> panes = std::make_shared<DevicesOnlyPanes>(defaults, settings);
    std::shared_ptr<console::LegacyLoginController> login;
    std::unique_ptr<console::ConsoleWindow> window;
    std::vector<console::LaunchRequest> launched;
    fixtures::FakeTechWebService::Call kept;
};

TEST_F(ClassicDeviceListWindowTest, TabShowsTheTreeAndItsGroups) {
    auto& list = open();
    // The group comes first, then the devices. The root's ID is "0", so no up-row appears.
    EXPECT_EQ(rows(list), (QStringList{"Office", "Home-PC", "Attic"}));
    // Group rows carry an icon and a bold font.
    EXPECT_FALSE(list.computersTableView()->item(0, 0)->icon().isNull());
    EXPECT_TRUE(list.computersTableView()->item(0, 0)->font().bold());

    // Opening a group: its rows, and its path.
    click(list, "Office");
    EXPECT_EQ(rows(list), (QStringList{"[To Parent Group]", "Back room", "Accounts", "Reception"}));
    EXPECT_EQ(list.currentGroupPath()->toPlainText(), "My devices\\Office\\");
    // Opening a group leaves no row selected.
    EXPECT_TRUE(list.computersTableView()->selectedItems().isEmpty());

    // A device shows its details, editable with the permission.
    click(list, "Accounts");
    // The details sit on tab index 1.
    EXPECT_EQ(list.rightTabView()->currentIndex(), 1);
    EXPECT_EQ(list.computerDetails()->lblPcDetailsName()->text(), "Accounts");
    EXPECT_EQ(list.computerDetails()->lblGroup()->text(), "My devices/Office");
    EXPECT_EQ(list.computerDetails()->tfClientName()->text(), "Ann");
    // An empty e-mail is shown as a single space.
    EXPECT_EQ(list.computerDetails()->tfClientEmail()->text(), " ");
    EXPECT_FALSE(list.computerDetails()->tfClientName()->isReadOnly());
    EXPECT_TRUE(list.computerDetails()->btnConnect()->isEnabled());
    // The selected device row gets this fixed background colour.
    EXPECT_EQ(list.computersTableView()->item(rowNamed(list, "Accounts"), 0)->background().color(),
              QColor(0xd4, 0xf0, 0xff));
    save(*window, "classic-device-list.png");

    // Chat from the details: one chat window titled with the device name.
    service.enqueue("0x00000700", answer("<response><retcode>0x00000001</retcode>"
                                         "<chat_url>https://chat.example.com/c/9</chat_url><token>T9</token></response>"));
    // The chat request carries the device's UID U1, and the answer opens one chat titled with the
    // device name.
    list.computerDetails()->wolChatButton()->click();
    EXPECT_EQ(lastCall("0x00000700").params.at("server_uniqueid"), "U1");
    ASSERT_TRUE(runUntil([&] { return panes->chats.size() == 1; }));
    EXPECT_EQ(panes->chats[0], std::make_pair(std::string("https://chat.example.com/c/9"), std::string("Accounts")));

    // The path line's first element is the root.
    list.goToGroupIndex(0);
    settle();
    EXPECT_EQ(rows(list), (QStringList{"Office", "Home-PC", "Attic"}));

    // Hide offline, stored under its own key; the search covers the tree.
    list.hideOfflineComputers()->click();
    settle();
    EXPECT_EQ(rows(list), (QStringList{"Office", "Home-PC"}));
    EXPECT_TRUE(defaults.boolean("kHideOfflineComputersKey"));
    // Typing "e" searches the whole tree. Reception matches but stays hidden because hide offline
    // is on, while the Office group and Home-PC match.
    list.controlTextDidBeginEditing();
    list.controlTextDidChange("e");
    EXPECT_TRUE(rows(list).contains("Reception") == false);
    EXPECT_TRUE(rows(list).contains("Home-PC"));
    EXPECT_TRUE(rows(list).contains("Office"));
    // Clearing the search returns to the root listing with the filter still applied.
    list.clearSearchBoxClick();
    list.controlTextDidEndEditing();
    settle();
    EXPECT_EQ(rows(list), (QStringList{"Office", "Home-PC"}));

    // A double click on a device connects: the launcher gets its record.
    service.enqueue("0x0000010D", answer("<response><retcode>0x00000001</retcode><request><id>77</id>"
                                         "<computerdomain>HOME</computerdomain><computername>Home-PC"
                                         "</computername></request></response>"));
    // The connect request carries Home-PC's UID U4, and the request ID 77 from the answer reaches
    // the launcher.
    list.doDoubleClick(pointOfRow(list, rowNamed(list, "Home-PC")));
    EXPECT_EQ(lastCall("0x0000010D").params.at("server_uniqueid"), "U4");
    ASSERT_TRUE(runUntil([&] { return launched.size() == 1; }));
    EXPECT_EQ(launched[0]->_id, "77");
}

TEST_F(ClassicDeviceListWindowTest, MenuEntriesReachTheService) {
    auto& list = open();
    // Default answers let each action reply any number of times. The list default serves the
    // refresh and later reloads.
    service.setDefault("0x00000105", answer(kDone));
    service.setDefault("0x0000010E", answer(kDone));
    service.setDefault("0x00000106", answer(kDone));
    service.setDefault("0x00000103", answer(kDone));
    service.setDefault("0x00000111", answer(kDone));
    service.setDefault("0x00000102", answer(kTree));

    // The empty area: new group and refresh only.
    list.doRightClick(QPoint(5, list.computersTableView()->viewport()->height() - 5));
    list.computersMenu()->hide();
    EXPECT_TRUE(list.menuItem("new_group")->isEnabled());
    EXPECT_TRUE(list.menuItem("refresh")->isEnabled());
    for (const char* off : {"delete", "rename", "move_to", "wake_on_lan", "restart_remote_service"}) {
        EXPECT_FALSE(list.menuItem(off)->isEnabled()) << off;
    }
    list.menuItem("refresh")->trigger();
    // The refresh is the second list request, and it carries no hash.
    EXPECT_EQ(lastCall("0x00000102", 2).params.count("list_hash"), 0u);

    // New group below the shown group, after an empty name was refused.
    list.menuItem("new_group")->trigger();
    ASSERT_TRUE(list.newGroupWindow()->isVisible());
    // Opening the new-group window pauses the poll.
    EXPECT_FALSE(list.computersModel()->isPolling());
    list.newGroupWindow()->OkClick();
    // OK with an empty name shows the error label and keeps the window open.
    EXPECT_TRUE(list.newGroupWindow()->errorLabel()->isVisible());
    save(*list.newGroupWindow(), "classic-new-group.png");
    list.newGroupWindow()->newGroupNameTextField()->setText("Lab");
    list.newGroupWindow()->OkClick();
    EXPECT_FALSE(list.newGroupWindow()->isVisible());
    const auto& created = lastCall("0x00000105");
    EXPECT_EQ(created.params.at("group_name"), "Lab");
    // The parent is the shown group, which is the root with ID "0".
    EXPECT_EQ(created.params.at("parent_groupid"), "0");

    // Rename in place: Enter renames.
    rightClick(list, "Home-PC");
    EXPECT_TRUE(list.menuItem("restart_remote_service")->isEnabled() == false);  // limited connection
    list.menuItem("rename")->trigger();
    settle();
    auto* editor = list.computersTableView()->findChild<QLineEdit*>();
    ASSERT_TRUE(editor);
    editor->setText("Den-PC");
    // The commit runs through the delegate: commitData and then closeEditor with SubmitModelCache,
    // as the Enter key would.
    QMetaObject::invokeMethod(list.computersTableView()->itemDelegate(), "commitData", Q_ARG(QWidget*, editor));
    emit list.computersTableView()->itemDelegate()->closeEditor(editor, QAbstractItemDelegate::SubmitModelCache);
    const auto& renamed = lastCall("0x0000010E");
    // The rename request carries Home-PC's UID U4 and the new name.
    EXPECT_EQ(renamed.params.at("server_uniqueid"), "U4");
    EXPECT_EQ(renamed.params.at("name"), "Den-PC");

    // Restart: only for an online device; yes sends it, success confirms.
    click(list, "Office");
    rightClick(list, "Accounts");
    ASSERT_TRUE(list.menuItem("restart_remote_service")->isEnabled());
    list.menuItem("restart_remote_service")->trigger();
    ASSERT_TRUE(list.restartWindow()->isVisible());
    EXPECT_TRUE(list.restartWindow()->yesBtn()->isVisible());
    EXPECT_FALSE(list.restartWindow()->okBtn()->isVisible());
    save(*list.restartWindow(), "classic-restart-question.png");
    // Yes sends U1 as suid. On success the window comes back with only OK, and its server UID is
    // cleared.
    list.restartWindow()->YesClick();
    EXPECT_EQ(lastCall("0x00000111").params.at("suid"), "U1");
    ASSERT_TRUE(runUntil([&] { return list.restartWindow()->isVisible(); }));
    EXPECT_TRUE(list.restartWindow()->okBtn()->isVisible());
    EXPECT_FALSE(list.restartWindow()->yesBtn()->isVisible());
    EXPECT_EQ(list.restartWindow()->serverUID(), "");
    list.restartWindow()->DismissClick();

    // Wake-on-LAN: the warning first, then the host window.
    rightClick(list, "Reception");
    EXPECT_TRUE(list.menuItem("wake_on_lan")->isEnabled());
    EXPECT_FALSE(list.menuItem("restart_remote_service")->isEnabled());
    list.menuItem("wake_on_lan")->trigger();
    ASSERT_TRUE(list.wakeOnLanWarning() && list.wakeOnLanWarning()->isVisible());
    list.wakeOnLanWarning()->OkClick();
    ASSERT_TRUE(list.wakeOnLanWindow() && list.wakeOnLanWindow()->isVisible());
    // Searches the host picker's top-level groups for Accounts (U1) to pick it as the waking host.
    auto* hosts = list.wakeOnLanWindow()->hostsTree();
    ASSERT_TRUE(hosts);
    std::shared_ptr<console::NoxaServerBase> host;
    for (const auto& group : hosts->model().displayRootGroup()->SubGroups) {
        for (const auto& device : group->Servers) {
            if (device->UID == "U1") host = device;
        }
    }
    ASSERT_TRUE(host);
    hosts->selectItem(host);
    settle();
    service.setDefault("0x00000112", answer(kDone));
    // The request names U1 as the host and Reception (U2) as the target.
    list.wakeOnLanWindow()->OkClick();
    const auto& woken = lastCall("0x00000112");
    EXPECT_EQ(woken.params.at("suid_host"), "U1");
    EXPECT_EQ(woken.params.at("suid_trgt"), "U2");
    ASSERT_TRUE(runUntil([&] { return list.wakeOnLanWindow()->successWindow()->isVisible(); }));
    list.wakeOnLanWindow()->dismissSuccessWindow();

    // Move a device into the chosen group.
    rightClick(list, "Reception");
    list.menuItem("move_to")->trigger();
    ASSERT_TRUE(list.moveWindow()->isVisible());
    auto* tree = list.moveWindow()->choice().tree();
    ASSERT_TRUE(tree);
    // The tree is expanded so Back room has a row that can be selected.
    tree->outlineView()->expandAll();
    std::shared_ptr<console::NoxaServerBase> picked;
    // Finds group 12 inside the picker's own copy of the tree, since selection uses that copy's
    // pointers.
    for (const auto& group : tree->model().displayRootGroup()->SubGroups) {
        for (const auto& inner : group->SubGroups) {
            if (inner->ID == "12") picked = inner;
        }
    }
    ASSERT_TRUE(picked);
    tree->selectItem(picked);
    settle();
    save(*list.moveWindow(), "classic-move-to.png");
    // OK sends Reception's UID U2 with group 12.
    list.moveWindow()->OKClick();
    const auto& moved = lastCall("0x00000103");
    EXPECT_EQ(moved.params.at("server_uniqueid"), "U2");
    EXPECT_EQ(moved.params.at("groupid"), "12");

    // Delete a group, after pausing the poll.
    list.goToGroupIndex(0);
    settle();
    rightClick(list, "Office");
    list.menuItem("delete")->trigger();
    ASSERT_TRUE(list.deleteWindow()->isVisible());
    EXPECT_NE(list.deleteWindow()->informativeText()->text().indexOf("Office"), -1);
    save(*list.deleteWindow(), "classic-delete-group.png");
    // The poll stays paused while the delete window is open.
    EXPECT_FALSE(list.computersModel()->isPolling());
    list.deleteWindow()->okButtonClick();
    EXPECT_EQ(lastCall("0x00000106").params.at("groupid"), "11");
}

TEST_F(ClassicDeviceListWindowTest, AddDeviceFormShowsTheServicePinAndLink) {
    auto& list = open();
    // Hide offline is turned off before the form opens.
    list.hideOfflineComputers()->setChecked(false);
    list.addPCsClick();
    auto* form = list.addComputerView();
    EXPECT_EQ(list.rightTabView()->currentWidget(), form);
    // Never expires starts checked, which disables the expiry date picker.
    EXPECT_TRUE(form->cbPcNeverExpires()->isChecked());
    EXPECT_FALSE(form->dpExpirationPc()->isEnabled());

    // A picked and then cancelled group is not sent; a confirmed one is.
    form->btnChooseGroupClick();
    auto* picker = form->addToGroupController();
    ASSERT_TRUE(picker && picker->isVisible());
    std::shared_ptr<console::NoxaServerBase> office;
    for (const auto& group : picker->choice().tree()->model().displayRootGroup()->SubGroups) {
        if (group->ID == "11") office = group;
    }
    ASSERT_TRUE(office);
    picker->choice().tree()->selectItem(office);
    settle();
    ASSERT_TRUE(picker->getSelectedGroup());
    // Cancel drops the picked group: the form's groupId stays unset, and reopening the picker
    // starts with no selection.
    picker->CancelClick();
    EXPECT_EQ(form->form().groupId, std::nullopt);
    form->btnChooseGroupClick();
    EXPECT_FALSE(picker->getSelectedGroup());
    // Office is looked up again so the pointer comes from the reopened picker's tree.
    for (const auto& group : picker->choice().tree()->model().displayRootGroup()->SubGroups) {
        if (group->ID == "11") office = group;
    }
    picker->choice().tree()->selectItem(office);
    settle();
    picker->OKClick();
    // The group button shows the backslash path of the confirmed group.
    EXPECT_EQ(form->btnGroup()->text(), "My devices\\Office\\");

    form->tbComputerName()->setText("Kiosk");
    form->tbClientEmail()->setText("ann@example.com");
    service.enqueue("0x0000010A", answer("<response><retcode>0x00000001</retcode><pin_number>482913</pin_number>"
                                         "<install_link>https://techws.example.com/i/482913</install_link>"
                                         "<mailto_subject>Install</mailto_subject><mailto_body>Open it</mailto_body>"
                                         "</response>"));
    form->btnGenerateLinkClick();
    const auto& sent = lastCall("0x0000010A");
    // The empty customer name is left out. With never expires checked, only the link expiry date
    // is sent; the install count, device type and version are fixed values for this form.
    EXPECT_EQ(sent.params.at("computer_name"), "Kiosk");
    EXPECT_EQ(sent.params.at("computer_groupid"), "11");
    EXPECT_EQ(sent.params.at("c_email"), "ann@example.com");
    EXPECT_EQ(sent.params.count("c_name"), 0u);
    EXPECT_EQ(sent.params.at("number_of_installs"), "1");
    EXPECT_EQ(sent.params.at("device_type"), "0");
    EXPECT_EQ(sent.params.at("version"), "3.99.99");
    EXPECT_EQ(sent.params.count("server_expiration_date"), 0u);
    EXPECT_EQ(sent.params.count("link_expiration_date"), 1u);
    // Waits for the answer to reveal the generated link view with the pin and the link.
    ASSERT_TRUE(runUntil([&] { return !form->generatedLinkView()->isHidden(); }));
    EXPECT_EQ(form->btnPin()->text(), "482913");
    EXPECT_EQ(form->btnLink()->text(), "https://techws.example.com/i/482913");
    save(*window, "classic-add-device.png");
    // The recording opener catches the mailto link, with the subject and body from the answer and
    // the space percent-encoded.
    platform::RecordingURLOpener opener;
    form->btnEmailLinkClick();
    EXPECT_EQ(opener.opened(), (std::vector<std::string>{"mailto:?Subject=Install&body=Open%20it"}));

    // Refusals show an alert: the form's own checks send nothing, the back
    // end's reason is shown as it gave it.
    const auto alertTexts = [&] {
        QStringList texts;
        for (auto* alert : window->findChildren<QMessageBox*>()) {
            if (alert->isVisible()) texts << alert->informativeText().trimmed();
            alert->close();
        }
        settle();
        return texts;
    };
    // 101 is above the 1 to 100 range and is refused locally, so still only one request has gone
    // out.
    form->cbInstallationsNumber()->setEditText("101");
    form->btnGenerateLinkClick();
    EXPECT_EQ(alertTexts(), QStringList{"The number of installations must be between 1 and 100."});
    EXPECT_EQ(service.calls("0x0000010A").size(), 1u);
    form->cbInstallationsNumber()->setEditText("100");
    // A failure code with a message makes the alert show that message as the service gave it.
    service.enqueue("0x0000010A", answer("<response><retcode>0x80000002</retcode><errormsg>No licences left"
                                         "</errormsg></response>"));
    form->btnGenerateLinkClick();
    // Waits for the second request, whose failure then raises the alert.
    lastCall("0x0000010A", 2);
    ASSERT_TRUE(runUntil([&] {
        for (auto* alert : window->findChildren<QMessageBox*>()) {
            if (alert->isVisible()) return true;
        }
        return false;
    }));
    EXPECT_EQ(alertTexts(), QStringList{"No licences left"});
    // The earlier results stay.
    EXPECT_EQ(form->btnPin()->text(), "482913");
}

TEST_F(ClassicDeviceListWindowTest, WindowsRefuseWhatTheyShould) {
    auto& list = open();

    // Control-click is a right click and selects nothing.
    list.computersTableView()->pressAt(pointOfRow(list, rowNamed(list, "Home-PC")), true);
    list.computersMenu()->hide();
    EXPECT_TRUE(list.computersTableView()->selectedItems().isEmpty());
    EXPECT_EQ(list.list().chosenEntry()->name, "Home-PC");
    EXPECT_TRUE(list.menuItem("wake_on_lan")->isEnabled());

    // Restart answered no sends nothing; with a group chosen nothing opens.
    rightClick(list, "Home-PC");
    list.restartRemoteServiceClick();
    ASSERT_TRUE(list.restartWindow() && list.restartWindow()->isVisible());
    // No hides the window without sending a request.
    list.restartWindow()->noBtn()->click();
    EXPECT_FALSE(list.restartWindow()->isVisible());
    settle();
    EXPECT_TRUE(service.calls("0x00000111").empty());
    // Office is a group, so the restart window does not open.
    rightClick(list, "Office");
    list.restartRemoteServiceClick();
    EXPECT_FALSE(list.restartWindow()->isVisible());

    // A group cannot go into itself or below it; a new opening starts
    // without a choice, and OK without one only resumes the poll.
    list.menuItem("move_to")->trigger();
    auto* tree = list.moveWindow()->choice().tree();
    ASSERT_TRUE(tree);
    tree->outlineView()->expandAll();
    // With Office being moved, both Office and its Back room are refused; the root is accepted.
    const auto office = tree->model().displayRootGroup()->SubGroups.at(0);
    ASSERT_EQ(office->ID, "11");
    tree->selectItem(office);
    settle();
    EXPECT_FALSE(list.moveWindow()->choice().selectedGroup());
    tree->selectItem(office->SubGroups.at(0));
    settle();
    EXPECT_FALSE(list.moveWindow()->choice().selectedGroup());
    tree->selectItem(tree->model().displayRootGroup());
    settle();
    EXPECT_TRUE(list.moveWindow()->choice().selectedGroup());
    // After Cancel, reopening the window starts with no choice.
    list.moveWindow()->CancelClick();
    list.menuItem("move_to")->trigger();
    EXPECT_FALSE(list.moveWindow()->choice().selectedGroup());
    // The poll is stopped by hand to show that OK without a choice restarts it and sends nothing
    // under 0x00000104.
    list.computersModel()->stopGetPcsList();
    list.moveWindow()->OKClick();
    settle();
    EXPECT_TRUE(list.computersModel()->isPolling());
    EXPECT_TRUE(service.calls("0x00000104").empty());

    // Rename cancelled with Escape: the poll resumes, rows select again.
    rightClick(list, "Attic");
    list.menuItem("rename")->trigger();
    settle();
    auto* editor = list.computersTableView()->findChild<QLineEdit*>();
    ASSERT_TRUE(editor);
    // Opening the rename editor pauses the poll.
    EXPECT_FALSE(list.computersModel()->isPolling());
    // RevertModelCache is the path taken by the Escape key.
    emit list.computersTableView()->itemDelegate()->closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
    settle();
    EXPECT_TRUE(list.computersModel()->isPolling());
    EXPECT_EQ(rows(list), (QStringList{"Office", "Home-PC", "Attic"}));
    click(list, "Attic");
    // The click selects Attic, whose device ID is "5".
    EXPECT_EQ(list.list().selectedDeviceId(), "5");

    // The offline device's details: grey connect, no wake image, and an
    // invalid e-mail is refused with an alert.
    EXPECT_FALSE(list.computerDetails()->btnConnect()->isEnabled());
    EXPECT_FALSE(list.computerDetails()->wolImage()->isVisibleTo(list.computerDetails()));
    // The invalid e-mail is refused before any save request is sent.
    list.computerDetails()->tfClientEmail()->setText("not an address");
    list.computerDetails()->btnClientSaveClick();
    settle();
    EXPECT_TRUE(service.calls("0x00000110").empty());
    service.setDefault("0x00000110", answer(kDone));
    // Surrounding spaces in the e-mail and the name are trimmed before they are sent.
    list.computerDetails()->tfClientEmail()->setText("  bob@example.com ");
    list.computerDetails()->tfClientName()->setText(" Bob ");
    list.computerDetails()->btnClientSaveClick();
    const auto& saved = lastCall("0x00000110");
    EXPECT_EQ(saved.params.at("customer_email"), "bob@example.com");
    EXPECT_EQ(saved.params.at("customer_name"), "Bob");
}

}  // namespace
