// The registry tab's window against the simulated registry, offscreen: the
// tree, values and log it shows, the menus, renaming in place, the value
// editors' rules, and a picture of the whole tab.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QHeaderView>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTreeView>

#include <deque>
#include <filesystem>
#include <memory>
#include <string>

#include "support/LanguageTables.h"
#include "support/QtApplication.h"
#include "support/UserInput.h"
#include "viewer/admin/RegistryTestSupport.h"
#include "viewer/adminui/RegEditItemModels.h"
#include "viewer/adminui/YelmRegEditValueController.h"
#include "viewer/admin/YelmRegistryEditService.h"
#include "noxautils/strings/Base64.h"
#include "viewer/adminui/YelmRegEditViewController.h"
#include "viewer/widgets/YelmTextEncodingFormatter.h"

namespace {

using namespace viewer;

// The English texts, so that the pictures read as a technician sees them.
std::string english(const std::string& key) {
    // Read from en.json once, on the first call. A key missing from the table comes back
    // unchanged.
    static const auto table =
        farlink::test::readLanguageTable(std::filesystem::path(FARLINK_SOURCE_DIR) / "resources/languages/en.json");
    const auto found = table.find(key);
    return found == table.end() ? key : found->second;
}

// Creates the artefacts folder if needed. A picture that cannot be saved fails the check without
// stopping the test.
void savePicture(QWidget* widget, const QString& name) {
    QDir().mkpath(FARLINK_ARTEFACTS_DIR);
    EXPECT_TRUE(widget->grab().save(QString(FARLINK_ARTEFACTS_DIR) + "/" + name));
}

// The window's translation comes from texts(), which SetUp calls after construction, so a
// subclass's override is the one used.
class RegEditWindowTest : public ::testing::Test {
protected:
    virtual RegEditTranslate texts() const { return admintest::sameText; }
    // QWidget::show puts the widget on screen, and the controller's show overload starts the
    // session. Work it schedules goes into `tasks` and runs only when drain is called.
    void SetUp() override {
        farlink::test::qtApplication();
        session->registry = &registry;
        window = std::make_unique<YelmRegEditViewController>(texts());
        window->resize(900, 640);
        window->QWidget::show();
        window->show(session, {}, [this](platform::Task task) { tasks.push_back(std::move(task)); });
        session->receiver = window->controller()->registryModel().get();
        // The open was sent before the receiver was known: answer it now.
        window->controller()->registryModel()->handleRegEditPacket(352, {});
        drain();
    }
    // Runs tasks in order until none are left, including tasks queued by the ones running. Each
    // task is moved out of the deque before it is called, so new tasks can be queued safely. Qt
    // events are processed once at the end.
    void drain() {
        while (!tasks.empty()) {
            auto task = std::move(tasks.front());
            tasks.pop_front();
            task();
        }
        QApplication::processEvents();
    }
    // Looks up the node by a short root name such as "HKLM" and a key path. The index is invalid
    // when the tree does not show that node.
    QModelIndex treeIndex(const std::string& root, const std::vector<std::string>& path) {
        const auto node = window->controller()->treeSource()->entityForRootKey(root, path);
        return window->treeModel()->indexOf(node.get());
    }
    // Emits the view's clicked signal rather than sending a mouse event, then drains so the key's
    // load is answered.
    void clickTree(const std::string& root, const std::vector<std::string>& path) {
        const QModelIndex index = treeIndex(root, path);
        ASSERT_TRUE(index.isValid());
        emit window->regEditTreeView()->clicked(index);
        drain();
    }
    // Searches the name column from the top. Returns -1 when no row has that name.
    int valueRow(const std::string& name) {
        auto* model = window->valuesModel();
        for (int row = 0; row < model->rowCount(); ++row) {
            if (model->index(row, 0).data().toString().toStdString() == name) return row;
        }
        return -1;
    }

    fixtures::SimulatedRegistry registry;
    std::shared_ptr<admintest::RegistrySession> session = std::make_shared<admintest::RegistrySession>();
    std::deque<platform::Task> tasks;
    std::unique_ptr<YelmRegEditViewController> window;
};

// The "Computer" root cannot be selected and starts expanded, with HKEY_LOCAL_MACHINE as its first
// child and HKEY_USERS as its second. Under HKEY_USERS, a user's SID is shown with the account
// name in brackets.
TEST_F(RegEditWindowTest, ShowsTheTreeValuesAndLog) {
    QTreeView* tree = window->regEditTreeView();
    ASSERT_EQ(tree->model()->rowCount(), 1);
    const QModelIndex top = tree->model()->index(0, 0);
    EXPECT_EQ(top.data().toString(), "Computer");
    EXPECT_FALSE(top.flags() & Qt::ItemIsSelectable);
    EXPECT_EQ(tree->model()->index(0, 0, top).data().toString(), "HKEY_LOCAL_MACHINE");
    EXPECT_EQ(tree->model()->index(1, 0, top).data().toString(), "HKEY_USERS");
    EXPECT_TRUE(tree->isExpanded(top));
    const QModelIndex users = tree->model()->index(1, 0, top);
    EXPECT_EQ(tree->model()->index(1, 0, users).data().toString(),
              "S-1-5-21-1004336348-1177238915-682003330-1001 [dana]");

    clickTree("HKLM", {"SOFTWARE"});
    clickTree("HKLM", {"SOFTWARE", "Farlink"});
    EXPECT_EQ(window->regEditTextField()->text(), "HKEY_LOCAL_MACHINE\\SOFTWARE\\Farlink");
    EXPECT_EQ(tree->currentIndex(), treeIndex("HKLM", {"SOFTWARE", "Farlink"})) << "the reloaded node stays selected";
    auto* values = window->valuesModel();
    ASSERT_EQ(values->rowCount(), 9);
    const int port = valueRow("Port");
    ASSERT_GE(port, 0);
    EXPECT_EQ(values->index(port, 1).data().toString(), "REG_DWORD");
    // A DWORD is shown as eight hexadecimal digits followed by the decimal value: 0x1612 = 4096 +
    // 1536 + 16 + 2 = 5650.
    EXPECT_EQ(values->index(port, 2).data().toString(), "0x00001612 (5650)");
    // Binary data is shown as upper-case hex bytes, each followed by a space, the last one
    // included. Multi-strings are joined the same way with spaces.
    EXPECT_EQ(values->index(valueRow("Signature"), 2).data().toString(), "01 80 FF 00 4C ");
    EXPECT_EQ(values->index(valueRow("Greetings"), 2).data().toString(), "Hello Grüße Привет ");
    EXPECT_EQ(values->index(valueRow("Legacy"), 2).data().toString(), "(value not set)");
    EXPECT_EQ(values->headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), "value") << "the data, not a date";

    QTableView* log = window->regEditLogView();
    ASSERT_GE(log->model()->rowCount(), 1);
    EXPECT_EQ(log->model()->index(0, 1).data().toString(), "Rask_TEXT_REGISTRY_EDITOR_LOG_REMOTE_REGISTRY_READY");
    EXPECT_EQ(log->model()->index(0, 1).data(Qt::ForegroundRole).value<QBrush>().color(), QColor(0x1E, 0x8E, 0x3E));

    // Whole texts in the narrow columns: the log's time, the longest type.
    const QString time = log->model()->index(0, 0).data().toString();
    // Each width leaves at least 4 pixels beyond the text, so neither the log's time nor
    // "REG_EXPAND_SZ" is cut off.
    EXPECT_GE(log->columnWidth(0), log->fontMetrics().horizontalAdvance(time) + 4) << time.toStdString();
    QTableView* list = window->regEditListView();
    EXPECT_GE(list->columnWidth(1), list->fontMetrics().horizontalAdvance("REG_EXPAND_SZ") + 4);
}

class RegEditEnglishWindowTest : public RegEditWindowTest {
protected:
    RegEditTranslate texts() const override { return english; }
};

// Builds each of the six editors over the tab, saves its picture, and checks that no label or
// button is narrower than its size hint. Cancel must end the task as cancelled, hide the dialog
// and, after deferred deletion, leave the QPointer null.
TEST_F(RegEditEnglishWindowTest, PicturesOfTheTabAndEachValueEditor) {
    clickTree("HKLM", {"SOFTWARE"});
    clickTree("HKLM", {"SOFTWARE", "Farlink"});
    window->regEditListView()->selectRow(valueRow("Port"));
    QApplication::processEvents();
    savePicture(window.get(), "registry-tab.png");

    struct Editor {
        YelmRegEditValueEntity value;
        const char* picture;
    };
    const std::vector<Editor> editors = {
        {{"InstallPath", "C:\\Program Files\\Farlink", REG_SZ}, "registry-edit-string.png"},
        {{"Greetings", "Hello\nGrüße\nПривет", REG_MULTI_SZ}, "registry-edit-multi-string.png"},
        {{"LogFolder", "%ProgramData%\\Farlink\\Logs", REG_EXPAND_SZ}, "registry-edit-expandable-string.png"},
        {{"Port", "5650", REG_DWORD}, "registry-edit-dword.png"},
        {{"InstalledAt", "133497600000000000", REG_QWORD}, "registry-edit-qword.png"},
        {{"Signature", *regEditBinaryDataFromHex("0180FF004C"), REG_BINARY}, "registry-edit-binary.png"},
    };
    for (const auto& editor : editors) {
        auto* dialog = YelmRegEditValueController::createWithValue(
            editor.value, *YelmRegEditValuesScenario::editorFor(editor.value.type), window.get());
        ASSERT_NE(dialog, nullptr) << editor.picture;
        auto task = dialog->perform();
        dialog->show();
        QApplication::processEvents();
        savePicture(dialog, editor.picture);
        // Every label and button reads whole.
        for (const auto* label : dialog->findChildren<QLabel*>()) {
            EXPECT_GE(label->width(), label->sizeHint().width()) << editor.picture << " " << label->text().toStdString();
        }
        for (const auto* button : dialog->findChildren<QAbstractButton*>()) {
            EXPECT_GE(button->width(), button->sizeHint().width()) << editor.picture << " " << button->text().toStdString();
        }
        const QPointer<QDialog> shown(dialog);
        dialog->cancelEditing();
        EXPECT_TRUE(task.outcome()->cancelled());
        EXPECT_FALSE(dialog->isVisible()) << editor.picture << " stays open after Cancel";
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(shown.isNull());
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Actions are found by the tag stored in their data. With no value selected, tags 0 and 5 are
// visible and 1 is hidden. With Port selected, tag 0 hides and tags 1, 3 and 4 show.
TEST_F(RegEditWindowTest, TheValueMenuShowsWhatTheSelectionAllows) {
    clickTree("HKLM", {"SOFTWARE"});
    clickTree("HKLM", {"SOFTWARE", "Farlink"});
    auto visible = [this](int tag) {
        for (QAction* action : window->valueMenu()->actions()) {
            if (!action->isSeparator() && action->data().toInt() == tag) return action->isVisible();
        }
        return false;
    };
    window->prepareValueMenu({});
    EXPECT_TRUE(visible(0));
    EXPECT_FALSE(visible(1));
    EXPECT_TRUE(visible(5));
    window->prepareValueMenu(window->valuesModel()->index(valueRow("Port"), 0));
    EXPECT_FALSE(visible(0));
    EXPECT_TRUE(visible(1) && visible(3) && visible(4));
    EXPECT_EQ(window->controller()->selectedValue()->name, "Port");

    // Delete from the menu: no question, the value is gone.
    for (QAction* action : window->valueMenu()->actions()) {
        if (action->data().toInt() == 3 && !action->isSeparator()) action->trigger();
    }
    drain();
    EXPECT_FALSE(registry.value({"HKLM", "SOFTWARE", "Farlink"}, "Port").has_value());
    EXPECT_EQ(valueRow("Port"), -1);
}

// The in-place editor's validator refuses Cyrillic text outright (Invalid), while "Agent Café"
// passes because é exists in Windows-1252. setModelData hands the edited text to the tree model
// the way committing the edit would.
TEST_F(RegEditWindowTest, KeysAreRenamedInPlaceWithWindows1252Names) {
    clickTree("HKLM", {"SOFTWARE"});
    clickTree("HKLM", {"SOFTWARE", "Farlink"});
    window->prepareTreeMenu(treeIndex("HKLM", {"SOFTWARE", "Farlink", "Agent"}));
    drain();
    ASSERT_EQ(window->controller()->selectedKey()->key.keyName, "Agent");
    window->controller()->renameKey();
    auto* editor = window->regEditTreeView()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    ASSERT_NE(editor->validator(), nullptr);
    QString refused = QString::fromUtf8("Агент");
    int at = 0;
    EXPECT_EQ(editor->validator()->validate(refused, at), QValidator::Invalid);
    editor->setText(QString::fromUtf8("Agent Café"));
    window->regEditTreeView()->itemDelegate()->setModelData(editor, window->treeModel(),
                                                             treeIndex("HKLM", {"SOFTWARE", "Farlink", "Agent"}));
    drain();
    EXPECT_TRUE(registry.hasKey({"HKLM", "SOFTWARE", "Farlink", "Agent Café"}));
    EXPECT_TRUE(treeIndex("HKLM", {"SOFTWARE", "Farlink", "Agent Café"}).isValid());

    window->prepareTreeMenu(treeIndex("HKLM", {"SOFTWARE", "Farlink", "Agent Café"}));
    drain();
    // The copy action is found by its objectName, and copying puts the key's new name on the
    // clipboard.
    for (QAction* action : window->keyMenu()->actions()) {
        if (action->objectName() == "Rask_TEXT_REGISTRY_EDITOR_FORM_KEY_POPUP_MENU_COPY_KEY_NAME") action->trigger();
    }
    EXPECT_EQ(QApplication::clipboard()->text(), QString::fromUtf8("Agent Café"));
}

// An empty DWORD is offered as 4294967295 (0xFFFFFFFF), and the editor stays open for a second OK.
// Applying again writes "-1", the same 32 bits read as signed. A QWORD of 3000000000 passes the
// validator, is shown as B2D05E00 in hexadecimal, and is written back unsigned.
TEST(RegEditValueEditorTest, NumberEditorsReadDecimalAndHexadecimal) {
    farlink::test::qtApplication();
    const auto dword = *YelmRegEditValuesScenario::editorFor(REG_DWORD);
    auto* empty = static_cast<YelmRegEditIntegerValueController*>(
        YelmRegEditValueController::createWithValue({"Flags", "", REG_DWORD}, dword, nullptr));
    auto task = empty->perform();
    std::string asked;
    // Records the truncation question and agrees to it.
    empty->askTruncate = [&asked](const std::string& message) {
        asked = message;
        return true;
    };
    EXPECT_TRUE(empty->valueTextView()->text().isEmpty());
    empty->apply();
    EXPECT_NE(asked.find("DWORD (32-bit number)"), std::string::npos);
    EXPECT_FALSE(task.ended()) << "truncating keeps the editor open";
    EXPECT_EQ(empty->valueTextView()->text(), "4294967295");
    empty->apply();
    ASSERT_TRUE(task.ended());
    EXPECT_EQ(*task.outcome()->value, "-1");

    const auto qword = *YelmRegEditValuesScenario::editorFor(REG_QWORD);
    auto* big = static_cast<YelmRegEditIntegerValueController*>(
        YelmRegEditValueController::createWithValue({"Big", "1", REG_QWORD}, qword, nullptr));
    auto bigTask = big->perform();
    QString typed = "3000000000";
    int at = 0;
    EXPECT_EQ(big->valueTextView()->validator()->validate(typed, at), QValidator::Acceptable);
    big->applyHexadecimalStyle();
    EXPECT_EQ(big->valueTextView()->text(), "B2D05E00");
    QString letter = "xyz";
    // Letters outside the hexadecimal digits are refused even in hexadecimal style.
    EXPECT_EQ(big->valueTextView()->validator()->validate(letter, at), QValidator::Invalid);
    big->apply();
    ASSERT_TRUE(bigTask.ended());
    EXPECT_EQ(*bigTask.outcome()->value, "3000000000") << "QWORDs are written unsigned";

    auto* cancelled = YelmRegEditValueController::createWithValue({"Big", "1", REG_QWORD}, qword, nullptr);
    auto cancelTask = cancelled->perform();
    cancelled->cancelEditing();
    EXPECT_TRUE(cancelTask.outcome()->cancelled());
    // Closed editors delete themselves.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Shown as "01 80 FF ". "01 8" has an odd number of hex digits and keeps the editor open. "00 9d
// ff" is accepted in lower case and reads back in upper case.
TEST(RegEditValueEditorTest, TheBinaryEditorWritesItsBytesBack) {
    farlink::test::qtApplication();
    const auto kind = *YelmRegEditValuesScenario::editorFor(REG_BINARY);
    auto* editor = static_cast<YelmRegEditBinaryValueController*>(
        YelmRegEditValueController::createWithValue({"Sig", *regEditBinaryDataFromHex("0180FF"), REG_BINARY}, kind,
                                                    nullptr));
    auto task = editor->perform();
    editor->show();
    QApplication::processEvents();
    EXPECT_EQ(editor->valueTextView()->toPlainText(), "01 80 FF ");
    // The technician clicks into the data, clears it and types.
    const auto type = [editor](const QString& text) {
        farlink::test::clickAndClear(*editor->valueTextView());
        farlink::test::clickAndType(*editor->valueTextView(), text);
    };
    type("01 8");
    editor->apply();
    EXPECT_FALSE(task.ended()) << "half a byte keeps the editor open";
    type("00 9d ff");
    editor->apply();
    ASSERT_TRUE(task.ended());
    EXPECT_EQ(YelmRegEditValuesDataSource::binToHexString(*task.outcome()->value), "00 9D FF ");
    // Applied, the editor leaves the screen and goes.
    const QPointer<QDialog> shown(editor);
    EXPECT_FALSE(editor->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(shown.isNull());
}

// Each ASCII character becomes two bytes, the character and a zero, each string ends in two zero
// bytes, and two more end the list. "alpha" gives 12 bytes, "beta" 10, "" 2 and "gamma delta" 24,
// so with the final pair the wire holds 50 bytes.
TEST(RegEditValueEditorTest, AMultiStringEditorShowsEachStringOnItsLineAndGivesTheSameBytesBack) {
    farlink::test::qtApplication();
    // "alpha", "beta", an empty string and "gamma delta", as the agent
    // sends them: UTF-16LE strings, each ending in a zero unit, and one
    // more zero unit ending the list.
    noxa::Bytes wire;
    for (const std::string text : {"alpha", "beta", "", "gamma delta"}) {
        for (const char c : text) wire.insert(wire.end(), {static_cast<uint8_t>(c), 0});
        wire.insert(wire.end(), {0, 0});
    }
    wire.insert(wire.end(), {0, 0});
    // The editor shows one line per string, the empty string as an empty line.
    const std::string shown = YelmRegistryEditService::multiStringFromBytes(wire);
    const auto kind = *YelmRegEditValuesScenario::editorFor(REG_MULTI_SZ);
    auto* editor = static_cast<YelmRegEditStringValueController*>(
        YelmRegEditValueController::createWithValue({"Greetings", shown, REG_MULTI_SZ}, kind, nullptr));
    auto task = editor->perform();
    editor->show();
    QApplication::processEvents();
    EXPECT_EQ(editor->valueTextView()->toPlainText(), "alpha\nbeta\n\ngamma delta\n") << "one line a string";
    // OK without a change writes back the bytes read.
    editor->apply();
    ASSERT_TRUE(task.ended());
    // Encoding the unchanged text as a multi-string change and decoding the base64 must give back
    // exactly the 50 bytes read.
    const auto sent = YelmRegistryEditService::changeData(YelmRegistryEditService::kChangeMultiString,
                                                          *task.outcome()->value);
    EXPECT_EQ(noxa::base64Decode(sent, noxa::Base64Padding::Equals), wire);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace
