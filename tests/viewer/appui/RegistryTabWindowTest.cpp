// The registry tab in a real session (offscreen) against the simulated
// agent's registry: the built-in tab's button opens the editor, which
// loads the two root keys over the session and changes what the agent
// holds.

#include <gtest/gtest.h>

#include <QDir>
#include <QPushButton>
#include <QTableView>
#include <QTreeView>

#include <memory>
#include <string>

#include "fixtures/admin/SimulatedRegistry.h"
#include "viewer/adminui/RegEditItemModels.h"
#include "viewer/adminui/RegistryTabFeature.h"
#include "viewer/adminui/YelmRegEditViewController.h"
#include "viewer/appui/SessionWindowFixture.h"

namespace {

using viewertest::SessionWindowFixture;

class RegistryTabWindowTest : public SessionWindowFixture {
protected:
    void SetUp() override {
        Session session;
        // Each packet the login script does not handle goes to the simulated registry, and the
        // agent sends back every reply it yields; this is how the editor's queries get answered.
        session.login.otherPackets = [this](const viewer::VuPacket& packet) {
            for (const auto& [type, body] : registry.answer(packet.type, packet.data)) agent->send(type, body);
        };
        startSession(session);
        // A fatal failure inside startSession does not end SetUp by itself, so it stops here
        // before the window is used.
        if (HasFatalFailure()) return;
        controller->windowFeatures().add(feature);
        ASSERT_TRUE(showing(window->sessionPage()));
    }

    fixtures::SimulatedRegistry registry;
    // The feature looks up its texts through VuLanguage.
    std::shared_ptr<viewer::RegistryTabFeature> feature =
        std::make_shared<viewer::RegistryTabFeature>([](const std::string& key) { return viewer::VuLanguage::get(key); });
};

TEST_F(RegistryTabWindowTest, TheRegistryTabOpensTheEditorOnTheSession) {
    EXPECT_EQ(feature->editor(), nullptr) << "made on first use";
    EXPECT_EQ(window->featureBar().tabButton("remote-registry"), nullptr)
        << "the built-in button leads to the page: no second entry";
    QPushButton* button = window->tabButton(viewer::ViewerController::Tab::RemoteRegistry);
    ASSERT_TRUE(button->isEnabled());
    button->click();
    // The editor is made on the click; this waits until it has a controller with a loaded tree and
    // nothing in flight.
    ASSERT_TRUE(running([&] {
        const auto* editor = feature->editor();
        return editor && editor->controller() && editor->controller()->treeSource() && !editor->controller()->busy();
    }));
    viewer::YelmRegEditViewController* editor = feature->editor();
    EXPECT_TRUE(editor->isVisible());
    EXPECT_TRUE(window->tabView()->currentWidget()->isAncestorOf(editor)) << "the built-in tab's page shows the editor";
    auto* controller = editor->controller();
    const auto* tree = controller->treeSource();
    ASSERT_NE(tree->entityForRootKey("HKU", {}), nullptr);

    // Each click is followed by a wait until the controller is idle, so the next step sees the
    // keys that click loaded.
    controller->treeViewClick(tree->entityForRootKey("HKLM", {"SOFTWARE"}));
    ASSERT_TRUE(running([&] { return !controller->busy(); }));
    controller->treeViewClick(tree->entityForRootKey("HKLM", {"SOFTWARE", "Farlink"}));
    ASSERT_TRUE(running([&] { return !controller->busy(); }));
    controller->addNewValue(66);
    // The new value counts once the key lists ten values, and the check after it reads the agent's
    // side.
    ASSERT_TRUE(running([&] { return !controller->busy() && controller->selectedKey()->values.size() == 10; }));
    EXPECT_TRUE(registry.value({"HKLM", "SOFTWARE", "Farlink"}, "New Value #1").has_value());
    editor->regEditListView()->selectRow(1);

    // The window picture goes to a folder under the temporary directory, which is made if missing.
    const QString folder = QDir::temp().filePath("farlink-screenshots");
    QDir().mkpath(folder);
    EXPECT_TRUE(window->grab().save(folder + "/registry-session-window.png"));
}

}  // namespace
