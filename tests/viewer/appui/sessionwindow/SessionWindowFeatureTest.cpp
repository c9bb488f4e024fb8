// A feature plugs into the session window through its feature interface
// alone: in a real session (offscreen) its tab and toolbar button appear
// once the session interface is built, and it hears of the window's focus
// and of the connection's flush.

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

#include <memory>
#include <string>
#include <vector>

#include "viewer/app/config/ConfigFileModel.h"
#include "viewer/app/sessionwindow/SessionWindowFeature.h"
#include "viewer/appui/SessionWindowFixture.h"
#include "viewer/widgets/NoxaButton.h"

namespace {

using viewertest::SessionWindowFixture;

class FakeTabFeature final : public viewer::SessionWindowFeature {
public:
    void sessionInterfaceBuilt(const viewer::SessionWindowContext& context) override {
        ++built;
        builtContext = context;
    }
    void connectionFlushed() override { ++flushed; }
    void windowDidBecomeKey() override { ++becameKey; }
    void windowDidBecomeMain() override { ++becameMain; }
    std::vector<viewer::SessionTabEntry> tabEntries() const override {
        // Offered only once the interface is built: the entries are asked
        // for after the feature heard of it.
        if (built == 0) return {};
        return {{.identifier = "fake-tab", .title = "Fake", .makePage = [this](QWidget* parent) {
                     ++pagesMade;
                     return new QLabel("fake page", parent);
                 }}};
    }
    bool popoverOperation(std::string_view operation, std::string_view /*argument*/) override {
        operations.emplace_back(operation);
        return true;
    }
    std::vector<viewer::SessionToolbarEntry> toolbarEntries() const override {
        return {{.identifier = "fake-tool", .title = "Fake tool", .onClick = [this] { ++toolClicks; }}};
    }

    int built = 0;
    viewer::SessionWindowContext builtContext;
    int flushed = 0;
    int becameKey = 0;
    int becameMain = 0;
    mutable int pagesMade = 0;
    mutable int toolClicks = 0;
    std::vector<std::string> operations;
};

class SessionWindowFeatureTest : public SessionWindowFixture {};

TEST_F(SessionWindowFeatureTest, AFeatureIsBuiltOfferedFocusedAndFlushed) {
    startSession(Session{});
    if (HasFatalFailure()) return;
    const auto feature = std::make_shared<FakeTabFeature>();
    controller->windowFeatures().add(feature);
    controller->windowFeatures().add(feature);
    ASSERT_TRUE(showing(window->sessionPage()));

    EXPECT_EQ(feature->built, 1);
    EXPECT_EQ(feature->builtContext.flavour, viewer::CommunicationManager::kStandalone);
    EXPECT_FALSE(feature->builtContext.sender.expired()) << "the live connection sends the feature's packets";

    viewer::SessionFeatureBar& bar = window->featureBar();
    QPushButton* tab = bar.tabButton("fake-tab");
    QWidget* page = bar.tabPage("fake-tab");
    QPushButton* tool = bar.toolbarButton("fake-tool");
    ASSERT_NE(tab, nullptr);
    ASSERT_NE(page, nullptr);
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(feature->pagesMade, 1);
    EXPECT_EQ(tab->text(), "Fake");
    EXPECT_EQ(tool->text(), "Fake tool");
    EXPECT_NE(window->tabView()->indexOf(page), -1);

    // The feature's tab shows its page and takes the check from the
    // built-in tabs; choosing a built-in tab gives it back.
    tab->click();
    EXPECT_EQ(window->tabView()->currentWidget(), page);
    EXPECT_TRUE(tab->isChecked());
    auto* desktop = dynamic_cast<viewer::NoxaButton*>(window->tabButton(viewer::ViewerController::Tab::RemoteDesktop));
    ASSERT_NE(desktop, nullptr);
    EXPECT_FALSE(desktop->selected());
    controller->selectTab(viewer::ViewerController::Tab::RemoteDesktop);
    EXPECT_FALSE(tab->isChecked());
    EXPECT_TRUE(desktop->selected());

    tool->click();
    EXPECT_EQ(feature->toolClicks, 1);

    controller->windowDidBecomeKey();
    controller->windowDidBecomeMain();
    EXPECT_EQ(feature->becameKey, 1);
    EXPECT_EQ(feature->becameMain, 1);

    EXPECT_EQ(feature->flushed, 0);
    agent->close();
    ASSERT_TRUE(showing(window->reconnectPage()));
    EXPECT_EQ(feature->flushed, 1);
    // The entries were offered once: the window still has one of each.
    EXPECT_EQ(feature->pagesMade, 1);
}

// Choosing a feature's tab leaves the remote desktop as choosing a built-in
// tab other than it does: the agent is told to pause the remote screen (85,
// which toggles), and choosing the remote desktop again resumes it.
TEST_F(SessionWindowFeatureTest, TheSavedSystemDetailsChoiceOpensTheSystemInformationAtTheStart) {
    startSession(Session{});
    if (HasFatalFailure()) return;
    settings->setKey(viewer::ConfigFileModel::kOpenSystemDetails, "1", false);
    const auto feature = std::make_shared<FakeTabFeature>();
    controller->windowFeatures().add(feature);
    ASSERT_TRUE(showing(window->sessionPage()));
    EXPECT_EQ(feature->operations, std::vector<std::string>{std::string(viewer::kSystemInfoButtonOperation)});
}

TEST_F(SessionWindowFeatureTest, AFeatureTabPausesTheRemoteScreenUntilTheDesktopIsChosenAgain) {
    constexpr uint32_t kPauseToggle = 85;
    startSession(Session{});
    if (HasFatalFailure()) return;
    controller->windowFeatures().add(std::make_shared<FakeTabFeature>());
    ASSERT_TRUE(showing(window->sessionPage()));
    QPushButton* tab = window->featureBar().tabButton("fake-tab");
    ASSERT_NE(tab, nullptr);
    ASSERT_TRUE(controller->isRemoteDesktopActive());
    // The first showing of the remote desktop resumed it once.
    ASSERT_TRUE(agentReceived(kPauseToggle, 1));
    const size_t before = agent->receivedOfType(kPauseToggle).size();

    tab->click();
    EXPECT_FALSE(controller->isRemoteDesktopActive());
    EXPECT_EQ(controller->previous_tab(), viewer::SessionWindowRules::kFeatureTabItem);
    EXPECT_TRUE(agentReceived(kPauseToggle, before + 1)) << "the remote screen pauses";

    controller->selectTab(viewer::ViewerController::Tab::RemoteDesktop);
    EXPECT_TRUE(controller->isRemoteDesktopActive());
    EXPECT_TRUE(agentReceived(kPauseToggle, before + 2)) << "the remote screen resumes";
}

}  // namespace
