// The command line and the terminal sessions in a real session window
// (offscreen) against the simulated agent: the window's command-line tab
// opens a shell, runs a command, toggles PowerShell and exports its
// output; the session menu lists the agent's sessions and a switch shows
// its notice until the agent confirms.

#include <gtest/gtest.h>

#include <QDir>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "support/UserInput.h"
#include "fixtures/FakeAgentAdminTools.h"
#include "viewer/adminui/CommandLineFeature.h"
#include "viewer/adminui/CommandLineViewController.h"
#include "viewer/app/sessionwindow/MainMenuHost.h"
#include "viewer/appui/SessionWindowFixture.h"

namespace {

using viewertest::SessionWindowFixture;

// A save sheet with no UI. begin stores the proposed name and answers at once with the file given
// at construction, so an export writes straight to that path.
class RecordingSheet final : public viewer::TxtExportSheet {
public:
    explicit RecordingSheet(std::filesystem::path file) : file_(std::move(file)) {}
    void begin(const viewer::TxtExportSheetRequest& request,
               std::function<void(std::optional<std::filesystem::path>)> answer) override {
        proposed = request.proposedName;
        answer(file_);
    }
    // Static because the sheet is made and owned inside the feature, out of the test's reach. The
    // value carries over from one test to the next.
    static inline std::string proposed;

private:
    std::filesystem::path file_;
};

class CommandLineSessionTest : public SessionWindowFixture {
protected:
    void start() {
        Session session;
        // Packets the login does not handle go to the admin-tools fixture, and each of its replies
        // goes back through the agent, except replies of type 91.
        session.login.otherPackets = [this](const viewer::VuPacket& packet) {
            for (const auto& [type, body] : tools_.answer(packet.type, packet.data)) {
                // The switch's confirmation waits for the test.
                if (type == 91) {
                    // Locked because holdsConfirmation and releaseConfirmation read and clear the
                    // same vector from the test's side.
                    std::lock_guard lock(heldMutex_);
                    held_.push_back(body);
                } else {
                    agent->send(type, body);
                }
            }
        };
        startSession(session);
        // A fatal assertion inside startSession only returns from that helper. This check stops
        // start before it uses a window that never came up.
        if (HasFatalFailure()) return;
        // The feature's callbacks keep only a weak pointer, so once the controller is gone the
        // shell-session lookup yields null instead of keeping it alive.
        const std::weak_ptr<viewer::ViewerController> weak = controller;
        const auto hub = [weak] {
            const auto held = weak.lock();
            return held ? held->viewer() : nullptr;
        };
        // The feature reaches everything through these services: the live viewer's shell session,
        // the theme stored in theme_, request id "77", and sheets that write to exported_. That id
        // is why the proposed export name must begin with command_line_output_77_.
        feature_ = std::make_shared<viewer::CommandLineFeature>(viewer::CommandLineFeature::Services{
            .shellSession = [hub] {
                const auto session = hub();
                return session ? session->shellSession() : nullptr;
            },
            .themeSetting = {.read = [this] { return theme_; }, .write = [this](const std::string& v) { theme_ = v; }},
            .view = {.requestId = [] { return std::string("77"); },
                     .makeSaveSheet = [this](QWidget*) -> std::unique_ptr<viewer::TxtExportSheet> {
                         return std::make_unique<RecordingSheet>(exported_);
                     }}});
        controller->windowFeatures().add(feature_);
        ASSERT_TRUE(showing(window->sessionPage()));
        // The agent lists its sessions once the session runs.
        for (const auto& [type, body] : tools_.sessionList()) agent->send(type, body);
    }
    // The agent's answer to a switch, held until the test lets it go; the
    // agent holds it on its own thread, maybe after the switch was seen.
    bool holdsConfirmation() {
        std::lock_guard lock(heldMutex_);
        return !held_.empty();
    }
    // Sends every held reply as type 91, then empties the queue, so each reply is released exactly
    // once.
    void releaseConfirmation() {
        std::lock_guard lock(heldMutex_);
        for (const auto& body : held_) agent->send(91, body);
        held_.clear();
    }
    // Null unless the command-line tab's page is a CommandLineViewController. The first test
    // asserts this before anything else.
    viewer::CommandLineViewController* page() const {
        return dynamic_cast<viewer::CommandLineViewController*>(window->featureBar().tabPage("commandline"));
    }
    // Polls through running until the text appears anywhere in the page's output, so callers can
    // wait for output the agent sends later.
    bool outputHas(const std::string& text) {
        return running([&] { return page()->output()->toPlainText().toStdString().find(text) != std::string::npos; });
    }

    fixtures::FakeAgentAdminTools tools_;
    std::mutex heldMutex_;
    std::vector<noxa::Bytes> held_;
    std::shared_ptr<viewer::CommandLineFeature> feature_;
    std::string theme_;
    // Includes the process id, so concurrent test processes write to separate files. The first
    // test deletes it after the export check.
    std::filesystem::path exported_ =
        std::filesystem::temp_directory_path() / ("farlink-cmd-export-" + std::to_string(::getpid()) + ".txt");
};

TEST_F(CommandLineSessionTest, TheCommandLineTabRunsAShellOnTheAgent) {
    start();
    if (HasFatalFailure()) return;
    ASSERT_NE(page(), nullptr) << "the window's own command-line tab shows the feature's page";
    EXPECT_EQ(window->featureBar().tabButton("commandline"), nullptr) << "no second tab";

    controller->selectTab(viewer::ViewerController::Tab::CommandLine);
    ASSERT_TRUE(agentReceived(272, 1));
    ASSERT_TRUE(outputHas("C:\\Users\\Dana>"));
    std::string welcome = viewer::VuLanguage::get("viewer_sys_shell_welcome_normal_shell_line1");
    // Replaces the product placeholder in the localized welcome line. 13 is the length of
    // "#productname#", the text found at position at.
    if (const size_t at = welcome.find("#productname#"); at != std::string::npos) welcome.replace(at, 13, "Steerwell");
    EXPECT_TRUE(outputHas(welcome)) << page()->output()->toPlainText().toStdString();
    ASSERT_TRUE(running([&] { return page()->powerShellButton()->isEnabled(); })) << "the agent has PowerShell 7.2";

    // The title stands apart from the input line.
    EXPECT_GE(page()->input()->geometry().left() - page()->prompt()->geometry().right(), 6);
    farlink::test::clickAndType(*page()->input(), "dir");
    // Sending must also clear the input line, which is checked once the command's output has
    // arrived.
    page()->tfCommandLineSendEnter();
    ASSERT_TRUE(outputHas("printer-log.txt"));
    EXPECT_TRUE(page()->input()->text().isEmpty());

    page()->powerShellButton()->click();
    ASSERT_TRUE(running([&] { return page()->prompt()->text().toStdString() == viewer::VuLanguage::get("powershell"); }));
    EXPECT_FALSE(page()->warningStrip()->isVisible()) << "PowerShell 7.2 needs no warning";
    farlink::test::clickAndType(*page()->input(), "dir");
    page()->tfCommandLineSendEnter();
    // In PowerShell mode the output must keep the agent's blank lines and end on a new PowerShell
    // prompt.
    ASSERT_TRUE(outputHas("printer-log.txt\n\n\nPS C:\\Users\\Dana> "));
    EXPECT_EQ(page()->output()->toPlainText().toStdString().find('\x1b'), std::string::npos)
        << "colour sequences are not shown";

    // The export goes through RecordingSheet, so the file appears without a dialog. Requiring a
    // size above zero waits for the write itself, not just for the file to be created.
    page()->exportButtonClicked();
    ASSERT_TRUE(running([&] { return std::filesystem::exists(exported_) && std::filesystem::file_size(exported_) > 0; }));
    // rfind with start position 0 checks only a prefix: the export name, then request id 77.
    EXPECT_EQ(RecordingSheet::proposed.rfind("command_line_output_77_", 0), 0u);
    std::filesystem::remove(exported_);

    // Runs only when the artefacts folder can be made. Besides the pictures, it exercises a theme
    // change and the warning strip.
    if (const char* folder = FARLINK_ARTEFACTS_DIR; QDir().mkpath(folder)) {
        window->resize(1000, 640);
        window->grab().save(QString::fromStdString(std::string(folder) + "/command-line-tab.png"));
        // The green theme, and the warning as an old PowerShell gives it.
        feature_->model()->HandleThemeChange(2);
        // After the model's flag changes, the two clicks leave PowerShell and enter it again, and
        // this time the warning strip must show.
        feature_->model()->setIsPowerShell5(false);
        page()->powerShellButton()->click();
        ASSERT_TRUE(running([&] { return feature_->model()->normalShell(); }));
        page()->powerShellButton()->click();
        ASSERT_TRUE(running([&] { return page()->warningStrip()->isVisibleTo(window); }));
        window->grab().save(QString::fromStdString(std::string(folder) + "/command-line-warning.png"));
    }
}

TEST_F(CommandLineSessionTest, TheSessionMenuListsTheAgentsSessionsAndSwitches) {
    start();
    if (HasFatalFailure()) return;
    const auto host = controller->mainMenuHost();
    // The fixture agent reports three sessions. The list arrives after the session starts, hence
    // the wait.
    ASSERT_TRUE(running([&] { return host->wtsSessions().size() == 3; }));
    const auto sessions = host->wtsSessions();
    EXPECT_EQ(sessions[1].prettyName, "#1 - dana [ Console ] - Active");
    ASSERT_TRUE(running([&] { return host->wtsLastSelectedId(std::nullopt) == 1u; }));

    // Selecting session 2 sends the agent one packet of type 88 and shows the warning. The tick
    // stays on 1 while the type-91 reply is held, and moves to 2 only after release.
    host->wtsSessionSelected(2);
    ASSERT_TRUE(agentReceived(88, 1));
    ASSERT_TRUE(running([&] { return window->switchingSessionWarning()->isVisibleTo(window); }));
    EXPECT_EQ(host->wtsLastSelectedId(std::nullopt), 1u) << "the tick waits for the agent";
    ASSERT_TRUE(running([&] { return holdsConfirmation(); }));
    releaseConfirmation();
    ASSERT_TRUE(running([&] { return !window->switchingSessionWarning()->isVisibleTo(window); }));
    EXPECT_EQ(host->wtsLastSelectedId(std::nullopt), 2u);

    if (const char* folder = FARLINK_ARTEFACTS_DIR; QDir().mkpath(folder)) {
        // Switching back to 1 leaves its confirmation held, so the warning is still showing when
        // the picture is taken.
        host->wtsSessionSelected(1);
        ASSERT_TRUE(running([&] { return window->switchingSessionWarning()->isVisibleTo(window); }));
        window->resize(1000, 640);
        window->grab().save(QString::fromStdString(std::string(folder) + "/switching-session.png"));
    }
}

}  // namespace
