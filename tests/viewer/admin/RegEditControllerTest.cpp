// The registry tab's decisions against the simulated agent's registry:
// opening, selecting, the busy rule, each operation with its log line and
// reload, and what the agent holds afterwards.

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "viewer/admin/RegistryTestSupport.h"
#include "noxautils/strings/TextEncoding.h"
#include "viewer/admin/RegEditController.h"

namespace {

using namespace viewer;
using fixtures::SimulatedRegistry;

// The main thread's queue, run by the test.
struct ManualMain {
    // Tasks wait here until drain runs them, so a test can look at the controller after an answer
    // has arrived but before the main thread has handled it.
    std::deque<platform::Task> tasks;
    // The executor only queues work. It captures this, so the ManualMain must outlive every use of
    // the executor; in the fixture it is declared before the controller and so is destroyed after
    // it.
    platform::Executor executor() {
        return [this](platform::Task task) { tasks.push_back(std::move(task)); };
    }
    // The loop keeps going until the queue is empty, so tasks queued by a running task run in the
    // same call. One drain therefore carries a whole chain, such as an answer, the reload it
    // starts and that reload's answer, when the registry answers at once.
    void drain() {
        while (!tasks.empty()) {
            // The task is moved out and popped before it runs, so anything it queues lands behind
            // it and it can never run twice.
            auto task = std::move(tasks.front());
            tasks.pop_front();
            task();
        }
    }
};

// Each view callback is recorded in a public field for the tests to read. editValue and
// startRename hand the user's side of the dialog to the test, which finishes it later.
class FakeView final : public RegEditView {
public:
    void progressIndicator(bool on) override { busy = on; }
    void treeReset(const RegEditNode& root) override { this->root = root; }
    // willChange adds one and didChange subtracts one, so 0 after a click means every tree change
    // that began also ended.
    void treeWillChange() override { ++changing; }
    void treeDidChange(const RegEditNode&) override { --changing; }
    void selectTreeNode(const RegEditNode& node) override { selected = node; }
    void valuesChanged(const RegEditNode& key) override { values = key; }
    void logAppended(const YelmRegEditLogItem& item) override { log.push_back(item); }
    void setPathLabel(const std::string& text) override { path = text; }
    void copyToClipboard(const std::string& text) override { clipboard = text; }
    // A fresh AsyncSource is made on each call and its task returned. The controller waits on that
    // task until the test calls trySetValue or trySetCancelled, and only the latest editor can be
    // answered.
    platform::AsyncTask<std::string> editValue(const YelmRegEditValueEntity& value,
                                               const RegEditEditorKind& kind) override {
        edited = value;
        editorTitle = kind.typeTitle;
        editor = platform::AsyncSource<std::string>();
        return editor.task();
    }
    // The completion is kept so the test can play the user finishing an inline rename with an old
    // and a new name. Returning true tells the controller the rename began.
    bool startRename(Table table, std::function<void(std::string, std::string)> completion) override {
        renameTable = table;
        rename = std::move(completion);
        return true;
    }

    bool busy = false;
    int changing = 0;
    RegEditNode root, selected, values;
    std::vector<YelmRegEditLogItem> log;
    std::string path, clipboard, editorTitle;
    std::optional<YelmRegEditValueEntity> edited;
    platform::AsyncSource<std::string> editor;
    std::optional<Table> renameTable;
    std::function<void(std::string, std::string)> rename;
};

class RegEditControllerTest : public ::testing::Test {
protected:
    // The session must point at the registry and the model before show, or the opening's requests
    // would go nowhere and their answers would reach no receiver. The drain then applies those
    // answers, so every test starts with the tree built.
    void SetUp() override {
        session->registry = &registry;
        session->receiver = model.get();
        controller->show();
        main.drain();
    }

    // The lookup goes through the controller's current tree source. After a reload it can return a
    // different node object for the same path.
    RegEditNode node(const std::string& root, const std::vector<std::string>& path) const {
        return controller->treeSource()->entityForRootKey(root, path);
    }
    // Draining after the click applies the load the click sent, so the selection and its values
    // are current when the test reads them.
    void click(const std::string& root, const std::vector<std::string>& path) {
        controller->treeViewClick(node(root, path));
        main.drain();
    }
    // Precondition: a key is selected. Every row whose name matches is clicked, so with duplicates
    // the last one wins. A missing name clicks nothing and fails the assertions, which report the
    // name.
    void clickValue(const std::string& name) {
        const auto& values = controller->selectedKey()->values;
        for (size_t i = 0; i < values.size(); ++i) {
            if (values[i].name == name) controller->listViewClick(static_cast<int64_t>(i));
        }
        ASSERT_TRUE(controller->selectedValue().has_value()) << name;
        ASSERT_EQ(controller->selectedValue()->name, name);
    }
    std::string lastLog() const { return view.log.empty() ? std::string() : view.log.back().message; }

    // Declaration order matters: the registry, session, model, main and view are built before the
    // controller that holds them and are destroyed after it.
    SimulatedRegistry registry;
    std::shared_ptr<admintest::RegistrySession> session = std::make_shared<admintest::RegistrySession>();
    // sameText is the translator here, and the expectations below see log lines equal to their
    // text keys.
    std::shared_ptr<YelmRegistryModel> model = std::make_shared<YelmRegistryModel>(session, admintest::sameText);
    ManualMain main;
    FakeView view;
    std::shared_ptr<RegEditController> controller =
        std::make_shared<RegEditController>(model, view, admintest::sameText, session, main.executor());
};

// The opening sends two key loads of type 16, one per root key, and the tree is a top node holding
// HKLM and HKU.
TEST_F(RegEditControllerTest, OpensWithTheTwoRootKeysAndSelectsKeys) {
    ASSERT_NE(view.root, nullptr);
    EXPECT_EQ(view.root->key.keyName, "Computer");
    ASSERT_EQ(view.root->childs.size(), 2u);
    EXPECT_EQ(view.root->childs[0]->key.rootKey, "HKLM");
    EXPECT_EQ(view.root->childs[1]->key.rootKey, "HKU");
    EXPECT_EQ(view.root->childs[1]->childs.at(1)->key.userName, "dana");
    EXPECT_EQ(registry.requestTypes(), (std::vector<uint32_t>{16, 16}));
    EXPECT_EQ(lastLog(), "Rask_TEXT_REGISTRY_EDITOR_LOG_REMOTE_REGISTRY_READY");
    ASSERT_FALSE(session->events.empty());
    EXPECT_EQ(session->events.back().type, 5888u);
    EXPECT_FALSE(view.busy);

    // The top node is no key.
    controller->treeViewClick(view.root);
    EXPECT_EQ(controller->selectedKey(), nullptr);

    // Selecting a key sends type 18, which loads both its subkeys and its values, and shows the
    // key's full path.
    click("HKLM", {"SOFTWARE"});
    ASSERT_NE(controller->selectedKey(), nullptr);
    EXPECT_EQ(view.path, "HKEY_LOCAL_MACHINE\\SOFTWARE");
    EXPECT_EQ(registry.requestTypes().back(), 18u);
    EXPECT_EQ(view.selected, controller->selectedKey());
    EXPECT_EQ(view.changing, 0);

    // Clicking the selected key again sends nothing.
    const size_t sent = session->requestCount();
    click("HKLM", {"SOFTWARE"});
    EXPECT_EQ(session->requestCount(), sent);

    click("HKLM", {"SOFTWARE", "Farlink"});
    EXPECT_EQ(view.values, controller->selectedKey());
    EXPECT_EQ(controller->selectedKey()->values.size(), 9u);
}

// The registry answers at once, but the controller handles the answer on the main thread, so until
// the drain it counts as busy.
TEST_F(RegEditControllerTest, WhileARequestRunsNothingElseStarts) {
    click("HKLM", {"SOFTWARE"});
    // There is no drain yet, so this load's answer is waiting in the main queue.
    controller->treeViewClick(node("HKLM", {"SOFTWARE", "Farlink"}));
    // The answer is in; the main thread has not taken it yet.
    ASSERT_TRUE(view.busy);
    const size_t sent = session->requestCount();
    // Each of these actions starts while busy, so none of them sends anything.
    controller->treeViewClick(node("HKLM", {"HARDWARE"}));
    controller->addNewKey();
    controller->deleteKey();
    controller->refreshKey();
    EXPECT_EQ(session->requestCount(), sent);
    // The tree is also told to refuse a new selection while busy.
    EXPECT_FALSE(controller->shouldSelectTreeNode(node("HKLM", {"HARDWARE"}).get()));
    main.drain();
    EXPECT_FALSE(view.busy);
    // After the drain only the first click took effect.
    EXPECT_EQ(controller->selectedKey()->key.keyName, "Farlink");
}

TEST_F(RegEditControllerTest, KeysAreCreatedRenamedCopiedAndDeleted) {
    click("HKLM", {"SOFTWARE"});
    click("HKLM", {"SOFTWARE", "Farlink"});
    // The new-key request leaves the name empty. The agent chooses "New Key #1", and the reload
    // that follows puts it into the tree.
    controller->addNewKey();
    main.drain();
    EXPECT_EQ(view.log.back().type, YelmRegEditLogItem::Success);
    EXPECT_EQ(lastLog(), "Rask_TEXT_REGISTRY_EDITOR_LOG_CREATE_KEY_SUCCESS");
    ASSERT_TRUE(registry.hasKey({"HKLM", "SOFTWARE", "Farlink", "New Key #1"}));
    ASSERT_NE(node("HKLM", {"SOFTWARE", "Farlink", "New Key #1"}), nullptr) << "the reload shows it";

    click("HKLM", {"SOFTWARE", "Farlink", "New Key #1"});
    controller->copyKeyName();
    EXPECT_EQ(view.clipboard, "New Key #1");
    controller->renameKey();
    ASSERT_EQ(view.renameTable, RegEditView::Table::Tree);
    const size_t sent = session->requestCount();
    // Passing the same old and new name ends the rename without a request.
    view.rename("New Key #1", "New Key #1");
    EXPECT_EQ(session->requestCount(), sent) << "an unchanged name sends nothing";
    view.rename("New Key #1", "Tools");
    main.drain();
    EXPECT_TRUE(registry.hasKey({"HKLM", "SOFTWARE", "Farlink", "Tools"}));
    ASSERT_NE(node("HKLM", {"SOFTWARE", "Farlink", "Tools"}), nullptr);
    // After a rename the selection moves to the parent, the key that was reloaded.
    EXPECT_EQ(controller->selectedKey()->key.keyName, "Farlink") << "the parent was reloaded";

    click("HKLM", {"SOFTWARE", "Farlink", "Tools"});
    controller->deleteKey();
    main.drain();
    EXPECT_FALSE(registry.hasKey({"HKLM", "SOFTWARE", "Farlink", "Tools"}));
    EXPECT_EQ(node("HKLM", {"SOFTWARE", "Farlink", "Tools"}), nullptr);
    EXPECT_EQ(view.log.back().message, "Rask_TEXT_REGISTRY_EDITOR_LOG_DELETE_KEY_SUCCESS");

    // A root key's own name is empty.
    click("HKLM", {});
    controller->copyKeyName();
    EXPECT_EQ(view.clipboard, "");
}

TEST_F(RegEditControllerTest, AFailedDeletionLogsItsErrorAloneAndReloadsTheParent) {
    // This translator puts the placeholder back in, so the test can see which key name each log
    // line carries.
    const auto translate = [](const std::string& key) {
        return key == "Rask_TEXT_REGISTRY_EDITOR_LOG_DELETE_KEY_SUCCESS" ? std::string("Deleted #KEYNAME#")
               : key == "Rask_TEXT_REGISTRY_EDITOR_ERROR_UNABLE_TO_DELETE_KEY" ? std::string("Cannot delete #KEYNAME#")
                                                                                : key;
    };
    auto own = std::make_shared<RegEditController>(model, view, translate, session, main.executor());
    own->show();
    main.drain();
    own->treeViewClick(own->treeSource()->entityForRootKey("HKLM", {"SOFTWARE"}));
    main.drain();
    // The next request of type 32, the delete, is failed with this code.
    registry.failNext(32, 0x80000006);
    const size_t rows = view.log.size();
    own->deleteKey();
    main.drain();
    // Exactly one row is added: the error, with no success row before or after it.
    ASSERT_EQ(view.log.size(), rows + 1);
    EXPECT_EQ(view.log.back().message, "Cannot delete SOFTWARE") << "error lines name the path below the root";
    EXPECT_EQ(view.log.back().type, YelmRegEditLogItem::Error);
    // The last request is a type 18 load, the reload of the parent that follows even a failed
    // delete.
    EXPECT_EQ(registry.requestTypes().back(), 18u);
    EXPECT_EQ(own->selectedKey()->key.rootKey, "HKLM");
    EXPECT_TRUE(own->selectedKey()->key.keyPath.empty()) << "the parent, HKLM, was reloaded";

    own->treeViewClick(own->treeSource()->entityForRootKey("HKLM", {"HARDWARE"}));
    main.drain();
    own->deleteKey();
    main.drain();
    // Compare the error line, "Cannot delete SOFTWARE": the success line puts the root before the
    // path.
    EXPECT_EQ(view.log.back().message, "Deleted HKLM\\HARDWARE") << "success lines name the root too";
}

TEST_F(RegEditControllerTest, ValuesOfEveryTypeAreCreatedEditedRenamedAndDeleted) {
    const std::vector<std::string> farlink{"HKLM", "SOFTWARE", "Farlink"};
    click("HKLM", {"SOFTWARE"});
    click("HKLM", {"SOFTWARE", "Farlink"});
    // Each of the six codes 64 to 69 adds one value. 66 is the new-DWORD request in the service
    // test. The key's 9 values become 15.
    for (uint32_t type = 64; type <= 69; ++type) {
        controller->addNewValue(type);
        main.drain();
        EXPECT_EQ(lastLog(), "Rask_TEXT_REGISTRY_EDITOR_LOG_CREATE_VALUE_SUCCESS");
    }
    EXPECT_EQ(controller->selectedKey()->values.size(), 15u);

    struct Edit {
        std::string name;
        std::string title;
        std::string newText;
        std::function<void(const SimulatedRegistry::Value&)> check;
    };
    // Each edit gives the value's name, the editor title its type selects, the text the editor
    // returns and a check on what the registry stores. The binary text is already raw bytes,
    // parsed from hex as the binary editor would return them.
    const std::vector<Edit> edits = {
        {"InstallPath", "String", "D:\\Farlink", [](const auto& v) { EXPECT_EQ(v.text, "D:\\Farlink"); }},
        {"(Default)", "String", "Renamed agent", [](const auto& v) { EXPECT_EQ(v.text, "Renamed agent"); }},
        {"LogFolder", "Exp String", "%TEMP%", [](const auto& v) { EXPECT_EQ(v.text, "%TEMP%"); }},
        {"Port", "DWORD (32-bit number)", "-1", [](const auto& v) { EXPECT_EQ(v.text, "-1"); }},
        {"InstalledAt", "QWORD (64-bit number)", "3000000000",
         [](const auto& v) { EXPECT_EQ(v.text, "3000000000"); }},
        {"Signature", "Binary", *regEditBinaryDataFromHex("00 80 FF 7F"),
         [](const auto& v) { EXPECT_EQ(v.bytes, (noxa::Bytes{0x00, 0x80, 0xFF, 0x7F})); }},
        {"Greetings", "Multi String", "Hej\nΓειά",
         [](const auto& v) { EXPECT_EQ(v.bytes, SimulatedRegistry::multiStringBytes({"Hej", "Γειά"})); }},
    };
    // Every successful save reloads the key and clears the value selection, so each round clicks
    // its value again.
    for (const auto& edit : edits) {
        clickValue(edit.name);
        controller->modifyValue();
        ASSERT_TRUE(view.edited.has_value()) << edit.name;
        EXPECT_EQ(view.editorTitle, edit.title);
        view.editor.trySetValue(edit.newText);
        main.drain();
        EXPECT_EQ(lastLog(), "Rask_TEXT_REGISTRY_EDITOR_LOG_MODIFY_VALUE_SUCCESS") << edit.name;
        // "(Default)" is only how the unnamed value is shown; the registry stores it under the
        // empty name.
        const auto stored = registry.value(farlink, edit.name == "(Default)" ? "" : edit.name);
        ASSERT_TRUE(stored.has_value()) << edit.name;
        edit.check(*stored);
        EXPECT_FALSE(controller->selectedValue().has_value()) << "cleared by the reload";
        // Resetting makes the next round's assertion prove that a new editor opened.
        view.edited.reset();
    }

    // Cancelling an editor sends nothing; a REG_NONE value opens none.
    clickValue("Port");
    controller->modifyValue();
    size_t sent = session->requestCount();
    // A cancelled editor ends the edit, and the count taken before cancelling stays the same.
    view.editor.trySetCancelled();
    main.drain();
    EXPECT_EQ(session->requestCount(), sent);
    clickValue("Legacy");
    view.edited.reset();
    // No editor exists for this value's type, so only an error row is logged and the count still
    // matches the earlier sent.
    controller->modifyValue();
    main.drain();
    EXPECT_FALSE(view.edited.has_value());
    EXPECT_EQ(view.log.back().type, YelmRegEditLogItem::Error);
    EXPECT_EQ(session->requestCount(), sent);

    clickValue("Port");
    controller->renameValue();
    ASSERT_EQ(view.renameTable, RegEditView::Table::Values);
    view.rename("Port", "ListenPort");
    main.drain();
    EXPECT_TRUE(registry.value(farlink, "ListenPort").has_value());
    EXPECT_FALSE(registry.value(farlink, "Port").has_value());

    clickValue("ListenPort");
    sent = session->requestCount();
    // The request goes out in the call itself, before any drain, because removal opens no dialog.
    controller->removeValue();
    EXPECT_EQ(session->requestCount(), sent + 1) << "deleting asks no question";
    main.drain();
    EXPECT_FALSE(registry.value(farlink, "ListenPort").has_value());
    EXPECT_EQ(lastLog(), "Rask_TEXT_REGISTRY_EDITOR_LOG_DELETE_VALUE_SUCCESS");
}

TEST_F(RegEditControllerTest, AMultiStringSavedUnchangedKeepsItsBytes) {
    const std::vector<std::string> farlink{"HKLM", "SOFTWARE", "Farlink"};
    // The cases are two strings, a list whose last string is empty, and an empty list.
    for (const std::vector<std::string>& strings :
         {std::vector<std::string>{"Hello", "Grüße"}, {"ends empty", ""}, {}}) {
        const auto bytes = SimulatedRegistry::multiStringBytes(strings);
        // "ms" is the multi-string type letter, the same letter the answers in the service test
        // carry in their t element.
        registry.setValue(farlink, "Greetings", {"ms", bytes, {}});
        // Both clicks run in every round, so the key is loaded again and the new data is read.
        click("HKLM", {"SOFTWARE"});
        click("HKLM", {"SOFTWARE", "Farlink"});
        clickValue("Greetings");
        controller->modifyValue();
        ASSERT_TRUE(view.edited.has_value());
        // The technician presses OK without touching the text.
        view.editor.trySetValue(view.edited->data);
        main.drain();
        EXPECT_EQ(lastLog(), "Rask_TEXT_REGISTRY_EDITOR_LOG_MODIFY_VALUE_SUCCESS");
        // The stored bytes must match the originals byte for byte, including empty strings and an
        // empty list.
        EXPECT_EQ(registry.value(farlink, "Greetings")->bytes, bytes) << strings.size() << " strings";
        view.edited.reset();
    }
}

// This test uses no fixture because it needs session->queued set before the controller sends
// anything.
TEST(RegEditStrayAnswerTest, AnAnswerNobodyAskedForReachesNoRequest) {
    SimulatedRegistry registry;
    // The agent answers the opening's first key load twice.
    registry.sendStrayAfterNext(16);
    auto session = std::make_shared<admintest::RegistrySession>();
    auto model = std::make_shared<YelmRegistryModel>(session, admintest::sameText);
    session->registry = &registry;
    session->receiver = model.get();
    // While queued is set, answers stay in the session until deliverOne passes them on one at a
    // time.
    session->queued = true;
    ManualMain main;
    FakeView view;
    auto controller = std::make_shared<RegEditController>(model, view, admintest::sameText, session, main.executor());
    // The network is slower than the window: answers arrive one at a time,
    // and the window takes each before the next comes in.
    const auto arrive = [&] {
        // arrive returns false once nothing was waiting, which ends settle and the opening loop.
        const bool any = session->deliverOne();
        main.drain();
        return any;
    };
    const auto settle = [&] {
        while (arrive()) {
        }
    };
    const auto childNames = [](const RegEditNode& node) {
        std::vector<std::string> names;
        for (const auto& child : node->childs) names.push_back(child->key.keyName);
        return names;
    };
    controller->show();
    // Answers are delivered until the opening finishes. The stray answer may still be queued
    // afterwards.
    while (controller->busy() && arrive()) {
    }
    ASSERT_FALSE(controller->busy());
    const auto tree = [&] { return controller->treeSource(); };
    ASSERT_NE(tree(), nullptr);
    // HKU must hold only its own subkeys. The stray HKLM listing must not have been taken as the
    // HKU answer.
    ASSERT_NE(tree()->entityForRootKey("HKU", {}), nullptr);
    EXPECT_EQ(childNames(tree()->entityForRootKey("HKU", {})),
              (std::vector<std::string>{".DEFAULT", "S-1-5-21-1004336348-1177238915-682003330-1001"}));
    EXPECT_EQ(childNames(tree()->entityForRootKey("HKLM", {})),
              (std::vector<std::string>{"HARDWARE", "SOFTWARE", "SYSTEM"}));

    // The technician acts at once, while answers may still be on their way.
    controller->treeViewClick(tree()->entityForRootKey("HKLM", {"SOFTWARE"}));
    settle();
    ASSERT_NE(controller->selectedKey(), nullptr);
    EXPECT_EQ(controller->selectedKey()->key.rootKey, "HKLM");
    EXPECT_EQ(childNames(controller->selectedKey()), (std::vector<std::string>{"Farlink", "Microsoft"}));

    // A deletion chosen on a key of one hive reaches that hive.
    controller->treeViewClick(tree()->entityForRootKey("HKU", {".DEFAULT"}));
    settle();
    controller->deleteKey();
    settle();
    EXPECT_FALSE(registry.hasKey({"HKU", ".DEFAULT"}));
    EXPECT_TRUE(registry.hasKey({"HKLM", "HARDWARE"}));
    EXPECT_EQ(childNames(tree()->entityForRootKey("HKU", {})),
              (std::vector<std::string>{"S-1-5-21-1004336348-1177238915-682003330-1001"}));
}

TEST_F(RegEditControllerTest, TheValueMenuFollowsTheSelection) {
    // With false and no key selected, only the new item is offered. With true after a key is
    // selected, the value items and their separator are offered and new is not.
    auto state = controller->valueMenuState(false);
    EXPECT_TRUE(state.newItem);
    EXPECT_FALSE(state.modify || state.remove || state.rename || state.secondSeparator);
    click("HKLM", {"SOFTWARE"});
    state = controller->valueMenuState(true);
    EXPECT_FALSE(state.newItem);
    EXPECT_TRUE(state.modify && state.remove && state.rename && state.secondSeparator);
}

TEST(RegistryModelTest, AFailedLocalMachineLoadEndsTheOpen) {
    SimulatedRegistry registry;
    // The first type 16 request, the HKLM load, fails with this code.
    registry.failNext(16, 0x80000005);
    auto session = std::make_shared<admintest::RegistrySession>();
    auto model = std::make_shared<YelmRegistryModel>(session, admintest::sameText);
    session->registry = &registry;
    session->receiver = model.get();
    const auto opened = model->open();
    ASSERT_TRUE(opened.ended());
    EXPECT_EQ(opened.outcome()->error.code, 0x80000005);
    // HKU is loaded only after HKLM succeeds, so one failure stops the open after a single
    // request.
    EXPECT_EQ(registry.requestTypes(), std::vector<uint32_t>{16}) << "no request for HKU";
}

TEST(RegistryModelTest, ChangesMapTheValueTypeToTheirRequest) {
    struct Case {
        uint64_t type;
        std::optional<uint32_t> request;
    };
    // The type number 9 gets the same request as REG_SZ. REG_NONE and REG_UNKNOWN get none.
    const std::vector<Case> cases = {{REG_SZ, 98},     {REG_MULTI_SZ, 102}, {REG_EXPAND_SZ, 103},
                                     {REG_DWORD, 100}, {REG_BINARY, 99},    {REG_QWORD, 101},
                                     {REG_NONE, {}},   {REG_UNKNOWN, {}},   {9, 98}};
    for (const auto& c : cases) {
        auto session = std::make_shared<admintest::RegistrySession>();
        YelmRegistryModel model(session, admintest::sameText);
        const auto task = model.modifyValue("1", {"(Default)", "", c.type},
                                            YelmRegistryKey::createWithRootKey("HKLM", "", {}));
        // An unsupported type fails the task at once, before anything is sent, with the model's
        // own error domain.
        if (!c.request) {
            EXPECT_EQ(session->requestCount(), 0u) << c.type;
            ASSERT_TRUE(task.ended());
            EXPECT_EQ(task.outcome()->error.description, "RegEdit error: unsupported value type");
            EXPECT_EQ(task.outcome()->error.domain, "YelmRegistryModel");
            continue;
        }
        EXPECT_EQ(session->lastRequestType(), *c.request) << c.type;
        EXPECT_NE(session->lastRequestText().find("<valuename>(Default)</valuename>"), std::string::npos);
    }
}

}  // namespace
