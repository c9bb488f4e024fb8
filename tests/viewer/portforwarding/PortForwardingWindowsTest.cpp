/*
 * Drives the real port forwarding windows through Qt: the list window over one prepared rule and
 * the editor it opens, with clicks on named widgets and message boxes read and dismissed. The
 * fixture installs a Qt main queue so work the code posts runs in the Qt event loop, records the
 * type of each packet the tunnel server would send, and looks texts up in a map that returns
 * unknown keys unchanged. The tests then check that rules reach the manager only on OK, that a
 * save sends one query packet, and that errors and warnings appear as message boxes over the right
 * window.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>

#include "noxautils/tcptunnel/NoxaTcpTunelServer.h"
#include "platform/net/NetworkThread.h"
#include "platform/qt/QtMainQueue.h"
#include "support/QtApplication.h"
#include "viewer/portforwarding/NoxaPortForwardingList.h"
#include "viewer/portforwarding/NoxaTunelSettingsManager.h"
#include "viewer/widgets/NoxaPopupTextField.h"

using viewer::NoxaPortForwardingList;
using viewer::NoxaPopupTextField;
using viewer::NoxaPortForwardingSettings;
using viewer::NoxaTunelSettingItem;

namespace {

using farlink::test::pumpUntil;

// Returns a visible message box that is a direct child of `over`; boxes already hidden by an
// earlier dismissal are skipped.
QMessageBox* shownMessage(QWidget* over) {
    for (auto* box : over->findChildren<QMessageBox*>(Qt::FindDirectChildrenOnly)) {
        if (box->isVisible()) return box;
    }
    return nullptr;
}

// Closes the message on show over `over` and answers its text.
QString dismissMessage(QWidget* over) {
    QMessageBox* box = shownMessage(over);
    if (box == nullptr) return {};
    const QString text = box->text();
    // Clicking the first button closes these single-button messages.
    box->buttons().front()->click();
    // Waits until this box is no longer the one shown, so the next call finds either nothing or
    // the following queued message, such as the FTP warning after the random-port one.
    pumpUntil([&] { return shownMessage(over) != box; });
    return text;
}

class PortForwardingWindows : public testing::Test {
protected:
    void SetUp() override {
        farlink::test::qtApplication();
        // Posted work, such as the server's listen notice, then runs when Qt processes events,
        // which the tests drive with pumpUntil and processEvents.
        platform::MainQueue::install(std::make_shared<platform::QtMainQueue>(&farlink::test::qtApplication()));
        // Records packet types instead of sending them, so sentTypes tells how many saves happened
        // and of which kind.
        server.setSendBlock([this](uint32_t type, noxa::Bytes) { sentTypes.push_back(type); });
        auto rule = std::make_shared<NoxaTunelSettingItem>();
        rule->localLowPort = 8000;
        rule->localHighPort = 8010;
        // The port in use, 8004, lies inside 8000-8010, and the list shows it instead of the
        // range.
        rule->localPort = 8004;
        rule->remoteHost = "desk.lan";
        rule->remotePort = 3389;
        manager.setPortFowardItems({rule});
        // The second value is the program name that replaces "#viewer#" in translated texts and
        // titles the message boxes, as the editor test checks.
        list = new NoxaPortForwardingList({[this](const std::string& key) { return text(key); }, "Farlink"}, manager);
        list->show();
    }

    void TearDown() override {
        // Closing can delete the list window; the QPointer then holds null and deleting null does
        // nothing.
        delete list.data();
        // Removes the queue so no posted work outlives the fixture's objects.
        platform::MainQueue::install(nullptr);
    }

    std::string text(const std::string& key) const {
        const auto found = texts.find(key);
        // Missing keys come back unchanged, which is why most assertions compare messages with
        // their keys.
        return found == texts.end() ? key : found->second;
    }

    template <typename T>
    T* field(QWidget* window, const char* name) {
        auto* found = window->findChild<T*>(name);
        // A missing widget is reported with its name, and the null pointer is still returned to
        // the caller.
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    void click(QWidget* window, const char* name) { field<QAbstractButton>(window, name)->click(); }
    QTableWidget* table() { return field<QTableWidget>(list, "tableView"); }
    void select(int row) { table()->selectRow(row); }

    // Fills the editor's main fields and presses OK.
    void submit(const char* localPort, const char* host, const char* remotePort) {
        // The editor has to be opened first, through btnNew or btnEdit.
        NoxaPortForwardingSettings* editor = list->editor();
        field<QLineEdit>(editor, "tfLocalPort")->setText(localPort);
        field<QLineEdit>(editor, "tfRemoteHost")->setText(host);
        field<QLineEdit>(editor, "tfRemotePort")->setText(remotePort);
        click(editor, "btnOk");
    }

    std::map<std::string, std::string> texts = {{"yes", "Yes"}, {"no", "No"}, {"BT_OK", "Okay"}};
    platform::NetworkThread network;
    noxa::NoxaTcpTunelServer server{network};
    viewer::NoxaTunelSettingsManager manager{server};
    std::vector<uint32_t> sentTypes;
    QPointer<NoxaPortForwardingList> list;
};

}  // namespace

// Columns in order: port in use, remote host, remote port, remember and enable, the last two
// translated through the fixture's texts.
TEST_F(PortForwardingWindows, ListShowsTheRulesAndEnablesButtonsBySelection) {
    ASSERT_EQ(table()->rowCount(), 1);
    EXPECT_EQ(table()->item(0, 0)->text(), "8004");
    EXPECT_EQ(table()->item(0, 1)->text(), "desk.lan");
    EXPECT_EQ(table()->item(0, 2)->text(), "3389");
    EXPECT_EQ(table()->item(0, 3)->text(), "No");
    EXPECT_EQ(table()->item(0, 4)->text(), "Yes");
    EXPECT_FALSE(field<QPushButton>(list, "btnEdit")->isEnabled());
    EXPECT_FALSE(field<QPushButton>(list, "btnDelete")->isEnabled());

    select(0);
    EXPECT_TRUE(field<QPushButton>(list, "btnEdit")->isEnabled());
    EXPECT_TRUE(field<QPushButton>(list, "btnDelete")->isEnabled());
    // Stays disabled because the rule names no application.
    EXPECT_FALSE(field<QPushButton>(list, "btnRunApplication")->isEnabled());
}

TEST_F(PortForwardingWindows, EditorRejectsBadFieldsWithTheirMessageAndStaysOpen) {
    click(list, "btnNew");
    NoxaPortForwardingSettings* editor = list->editor();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor->isVisible());
    // A new rule starts with the loopback host.
    EXPECT_EQ(field<QLineEdit>(editor, "tfRemoteHost")->text(), "127.0.0.1");

    // A text added for this key shows both the translation and the #viewer# substitution in the
    // message.
    texts["ERROR_INVALID_LOCAL_PORT_FORMAT"] = "#viewer# needs a port or a range";
    submit("90-80", "host", "22");
    QMessageBox* box = shownMessage(editor);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), "Farlink needs a port or a range");
    EXPECT_EQ(box->windowTitle(), "Farlink");
    // The critical style: the caution sign.
    EXPECT_EQ(box->icon(), QMessageBox::Warning);
    EXPECT_EQ(box->buttons().front()->text(), "Okay");
    dismissMessage(editor);

    // The local port is valid here, so the host check is reached and reported; the next submit
    // gets one step further, to the remote port.
    submit("8080", "", "22");
    EXPECT_EQ(dismissMessage(editor), "ERROR_PLEASE_SPECIFY_THE_REMOTE_HOST");
    submit("8080", "host", "70000");
    EXPECT_EQ(dismissMessage(editor), "ERROR_PLEASE_SPECIFY_VALID_REMOTE_PORT");

    // Failed checks keep the editor open and add nothing: the manager still holds one rule and no
    // packet was sent.
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(manager.portFowardItems().size(), 1u);
    EXPECT_TRUE(sentTypes.empty());
}

// Local port 0 and remote port 21 pass with both warnings, which appear over the list after the
// editor has closed, random port first.
TEST_F(PortForwardingWindows, NewRuleIsSavedAndWarningsFollowOverTheList) {
    click(list, "btnNew");
    submit("0", "ftp.lan", "21");
    EXPECT_FALSE(list->editor()->isVisible());

    const auto rules = manager.portFowardItems();
    ASSERT_EQ(rules.size(), 2u);
    EXPECT_EQ(rules[1]->remoteHost, "ftp.lan");
    EXPECT_EQ(rules[1]->remotePort, 21);
    // Saving the new rule sends exactly one query packet.
    EXPECT_EQ(sentTypes, std::vector<uint32_t>{noxa::NoxaTcpTunelServer::kPacketQuery});
    EXPECT_EQ(table()->rowCount(), 2);

    EXPECT_EQ(dismissMessage(list), "WARNING_CREATE_PERMANENT_TUNNEL_WITH_RANDOM_PORT");
    EXPECT_EQ(dismissMessage(list), "WARNING_CREATE_FTP_TUNNEL");
    EXPECT_EQ(shownMessage(list), nullptr);
}

TEST_F(PortForwardingWindows, EditingWorksOnACopyUntilOk) {
    // Kept to show that the listed object itself is not touched before OK.
    const auto original = manager.portFowardItems()[0];
    select(0);
    click(list, "btnEdit");
    NoxaPortForwardingSettings* editor = list->editor();
    EXPECT_EQ(field<QLineEdit>(editor, "tfLocalPort")->text(), "8000-8010");
    EXPECT_EQ(field<QLineEdit>(editor, "tfRemotePort")->text(), "3389");

    // A failed check, then Cancel: the rule in the list is untouched.
    submit("9000", "", "22");
    dismissMessage(editor);
    click(editor, "btnCancel");
    EXPECT_EQ(original->localLowPort, 8000);
    EXPECT_EQ(original->remoteHost, "desk.lan");
    EXPECT_TRUE(sentTypes.empty());

    // The row stays selected after Cancel, and the same editor object reopens, so the earlier
    // pointer is still the editor.
    click(list, "btnEdit");
    field<QCheckBox>(editor, "cbRemember")->setChecked(true);
    submit("9000-9005", "other.lan", "22");
    const auto rules = manager.portFowardItems();
    ASSERT_EQ(rules.size(), 1u);
    EXPECT_EQ(rules[0]->remoteHost, "other.lan");
    // The port in use, 8004, lies outside 9000-9005, so it moves to the new range's low end.
    EXPECT_EQ(rules[0]->localPort, 9000);
    EXPECT_TRUE(rules[0]->remember);
    EXPECT_EQ(table()->item(0, 1)->text(), "other.lan");
    // Only the OK sent anything; the cancelled edit sent nothing.
    EXPECT_EQ(sentTypes.size(), 1u);
}

TEST_F(PortForwardingWindows, WellKnownPortPutsItsNumberInTheField) {
    click(list, "btnNew");
    NoxaPortForwardingSettings* editor = list->editor();
    auto* remotePort = field<NoxaPopupTextField>(editor, "tfRemotePort");
    // Ten well-known ports are offered; picking one puts the number before " - " into the field.
    ASSERT_EQ(remotePort->items().size(), 10u);
    remotePort->popupButton()->click();
    ASSERT_TRUE(remotePort->isPopupVisible());
    QListWidget* suggestions = remotePort->tableView();
    ASSERT_EQ(suggestions->count(), 10);
    EXPECT_EQ(suggestions->item(8)->text(), "3389 - Remote Desktop");

    // The window with its list open hanging under the field, for a look.
    const std::filesystem::path folder = FARLINK_ARTEFACTS_DIR;
    std::filesystem::create_directories(folder);
    // The popup is its own window, missing from the editor's grab, so it is painted in at the
    // field's bottom-left mapped into editor coordinates.
    QImage shot = editor->grab().toImage();
    {
        const QPoint under = remotePort->mapTo(editor, QPoint(0, remotePort->height()));
        QPainter painter(&shot);
        painter.drawPixmap(under, remotePort->popupWindow()->grab());
    }
    // The picture is kept in the artefacts folder for a person to look at; saving it must succeed.
    EXPECT_TRUE(shot.save(QString::fromStdString((folder / "port-forwarding-settings-remote-port.png").string())));

    const auto row = suggestions->findItems("22 - SSH", Qt::MatchExactly);
    ASSERT_EQ(row.size(), 1);
    // Selecting the row writes only the number, 22, and closes the popup.
    remotePort->selectRow(suggestions->row(row[0]));
    EXPECT_EQ(remotePort->text(), "22");
    EXPECT_FALSE(remotePort->isPopupVisible());
    // Still a free field: any number can be typed.
    remotePort->setText("8443");
    click(editor, "btnCancel");
}

// The explanation button's object name is its text key; clicking it shows that text, translated
// and with the program name filled in.
TEST_F(PortForwardingWindows, ExplanationButtonsShowTheirText) {
    texts["TUNNEL_ENABLED_EXPLANATION"] = "#viewer# listens only for enabled tunnels";
    click(list, "btnNew");
    click(list->editor(), "TUNNEL_ENABLED_EXPLANATION");
    QMessageBox* box = shownMessage(list->editor());
    ASSERT_NE(box, nullptr);
    // An informational message names no picture: the program's icon.
    EXPECT_EQ(box->icon(), QMessageBox::NoIcon);
    EXPECT_FALSE(box->iconPixmap().isNull());
    EXPECT_EQ(dismissMessage(list->editor()), "Farlink listens only for enabled tunnels");
}

// The first click comes without a selection and changes nothing; the second removes the rule,
// empties the table and saves once.
TEST_F(PortForwardingWindows, DeleteRemovesTheSelectedRuleAndSaves) {
    click(list, "btnDelete");
    EXPECT_EQ(manager.portFowardItems().size(), 1u);
    select(0);
    click(list, "btnDelete");
    EXPECT_TRUE(manager.portFowardItems().empty());
    EXPECT_EQ(table()->rowCount(), 0);
    EXPECT_EQ(sentTypes.size(), 1u);
}

TEST_F(PortForwardingWindows, ListFollowsTheListenStartNotice) {
    // The server picks the port when it starts listening; the list shows it.
    const auto rule = manager.portFowardItems()[0];
    // Clearing the range and the port in use leaves the rule at 0 until the server reports the
    // port it listens on.
    rule->localLowPort = 0;
    rule->localHighPort = 0;
    rule->localPort = 0;
    // The save sends a query packet; the reply of the same type handed to the server next allows
    // tunnels, so it starts listening.
    manager.saveSettings();
    const std::string answer = "<is_tcp_tunnel_allowed>TRUE</is_tcp_tunnel_allowed>";
    server.processRemotePacket(noxa::NoxaTcpTunelServer::kPacketQuery, noxa::Bytes(answer.begin(), answer.end()));
    EXPECT_TRUE(pumpUntil([&] {
        // localPort is atomic and read with load(); both the rule and the table cell must show the
        // chosen port.
        return rule->localPort != 0 && table()->item(0, 0)->text() == QString::number(rule->localPort.load());
    }));

    // A closed list is gone and no longer listens: a notice after it reaches
    // nothing (a window left observing would be used after its deletion).
    click(list, "btnClose");
    EXPECT_TRUE(pumpUntil([&] { return list.isNull(); }));
    // This notice comes after the list is gone; processing events runs anything it posted, and
    // nothing may reach the deleted window.
    server.startListening();
    QCoreApplication::processEvents();
}

TEST_F(PortForwardingWindows, RunApplicationStartsTheProgramWithoutAShell) {
    // The script's name holds a space and a semicolon, so it only runs correctly when passed as a
    // single program path.
    const auto folder = std::filesystem::temp_directory_path() / "farlink-run-application";
    std::filesystem::create_directories(folder);
    const auto marker = folder / "started";
    std::filesystem::remove(marker);
    const auto script = folder / "app with space;touch injected";
    {
        std::ofstream out(script);
        // The script only creates the marker, so the marker's existence proves the program ran.
        out << "#!/bin/sh\ntouch '" << marker.string() << "'\n";
    }
    // owner_all includes the execute bit, which starting the script directly needs.
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    manager.portFowardItems()[0]->runApplication = script.string();
    // The rule was changed without going through the list, so reload makes the table and buttons
    // see the application.
    list->reload();
    select(0);
    ASSERT_TRUE(field<QPushButton>(list, "btnRunApplication")->isEnabled());
    click(list, "btnRunApplication");
    // The program runs on its own, so the test waits for the marker instead of checking at once.
    EXPECT_TRUE(pumpUntil([&] { return std::filesystem::exists(marker); }));
    // Through a shell, the name would also have run "touch injected" here.
    EXPECT_FALSE(std::filesystem::exists("injected"));
    // Removes the script and marker so a later run starts without them.
    std::filesystem::remove_all(folder);
}
