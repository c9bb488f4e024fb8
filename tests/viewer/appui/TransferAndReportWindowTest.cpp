// The session window's hand-overs to the back end, offscreen against the
// simulated session: the transfer of the session to a colleague, the save
// of the request details and the problem report with its upload and its
// message to the agent.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "noxautils/ByteOrder.h"
#include "noxautils/config/Configuration.h"
#include "noxautils/faultsweep/Faultsweep.h"
#include "platform/Paths.h"
#include "support/FormFields.h"
#include "viewer/app/sessionwindow/MainMenuHost.h"
#include "viewer/app/dialogs/NoxaRequestDetailsView.h"
#include "viewer/app/dialogs/NoxaSubmitFeedbackWindow.h"
#include "viewer/app/dialogs/NoxaTransferSessionWindowController.h"
#include "viewer/app/dialogs/TransferSessionWindow.h"
#include "viewer/widgets/NoxaButton.h"
#include "viewer/widgets/NoxaCustomMessageController.h"
#include "viewer/app/launch/BriefSystemInfo.h"
#include "viewer/appui/SessionWindowFixture.h"
#include "viewer/backend/NoxaLogUploader.h"
#include "viewer/screenui/MappingWindowsWarningController.h"
#include "viewer/sysinfoui/BriefSystemInfoFeature.h"

namespace {

using namespace std::chrono_literals;
using namespace viewertest;
using Fields = std::vector<std::pair<std::string, std::string>>;
namespace fs = std::filesystem;

// Action codes given to mainMenuViewControllerDidSelectAction: one opens the session transfer
// window, the other the problem report.
constexpr int64_t kTransferAction = 625;
constexpr int64_t kProblemReportAction = 64;

// One answer that serves every page the session posts to: the lookup, the
// events, the transfer pages (success, the global queue, one department,
// one technician) and the request details' save.
const std::string kBackEnd =
    "<session_unique_identifier>UNIQUE-9</session_unique_identifier>"
    "<customername>Bob</customername><customeremail>bob@example.com</customeremail>"
    "<customernumber>C-7</customernumber><problemdescription>No sound</problemdescription>"
    "<retcode>0x00000001</retcode><result>1</result><global>1</global>"
    "<departments><department><id>11</id><name>Support</name></department></departments>"
    "<techs><tech><id>42</id><name>Ann</name></tech></techs>";

class TransferAndReportWindowTest : public SessionWindowFixture {
protected:
    // The brief system-information feature is added to the window before the session page is
    // awaited, so its button has a panel to show.
    void SetUp() override {
        Session session;
        session.lookupExtra = kBackEnd;
        startSession(session);
        briefPanel = viewer::addBriefSystemInfo(*controller, window);
        ASSERT_TRUE(showing(window->sessionPage()));
    }

    // The request-details form of the system-information button's panel,
    // after a click on the button.
    viewer::NoxaRequestDetailsView* clickSystemInfoButton() {
        // Returns null when the panel is missing or hidden, so the test hides the panel before
        // each new opening.
        controller->mainMenuHost()->didSystemInfoButtonClick();
        main->drain();
        auto* panel = briefPanel->panel();
        if (!panel || !panel->isVisible()) return nullptr;
        return panel->requestDetailsView();
    }

    // The server's requests to `page`, their fields in order.
    std::vector<Fields> postsTo(const std::string& page) const {
        std::vector<Fields> posts;
        for (const auto& request : server.requests()) {
            // Any target containing "/" plus the page name matches; bodies are parsed as form
            // fields in Windows-1252.
            if (request.target.find("/" + page) != std::string::npos) {
                posts.push_back(test::formFields(request.body, noxa::TextEncoding::WindowsCP1252));
            }
        }
        return posts;
    }
    static bool holds(const Fields& fields, const std::string& name, const std::string& value) {
        // Exact match of one name and value pair; other fields with the same name do not matter.
        return std::find(fields.begin(), fields.end(), std::pair{name, value}) != fields.end();
    }
    // The problem reports the agent received: each command-22 record's text.
    std::vector<std::string> reportsToAgent() const {
        std::vector<std::string> texts;
        for (const auto& packet : agent->receivedOfType(kSystemCommandPacket)) {
            // Skips packets shorter than the 16-byte head and those whose first little-endian
            // 32-bit word is not 22; the text is everything after the head.
            if (packet.data.size() < 16 || noxa::loadLE32(packet.data.data()) != 22) continue;
            texts.emplace_back(packet.data.begin() + 16, packet.data.end());
        }
        return texts;
    }
    std::shared_ptr<viewer::BriefSystemInfoFeature> briefPanel;

    static QAbstractButton* buttonTitled(QMessageBox* box, const char* title) {
        // The first button whose text is exactly the title, or null if none.
        for (auto* button : box->buttons()) {
            if (button->text() == title) return button;
        }
        return nullptr;
    }
};

TEST_F(TransferAndReportWindowTest, TheSessionGoesToATechnicianAndTheWindowCloses) {
    controller->mainMenuHost()->mainMenuViewControllerDidSelectAction(kTransferAction);
    auto* transfer = window->transferSession();
    ASSERT_NE(transfer, nullptr);
    EXPECT_TRUE(transfer->isVisible());
    // One child controller owns the transfer tree while the window is open.
    ASSERT_EQ(controller->childControllers().size(), 1u);
    const auto owner = controller->childControllers().front();
    // The tree appears only once the back end's answer has come in.
    ASSERT_TRUE(running([&] { return owner->rootNode() != nullptr; }));
    // Nothing is selected yet, so neither hand-over button is active.
    EXPECT_FALSE(transfer->transferToButton()->isEnabled());
    EXPECT_FALSE(transfer->inviteToJoinButton()->isEnabled());

    // Every item shown and expanded; the departments heading offers nothing.
    const auto& root = *owner->rootNode();
    ASSERT_EQ(root.children.size(), 3u);
    EXPECT_TRUE(transfer->itemFor(&root)->isExpanded());
    // The second top-level entry is a heading: choosing it still leaves the transfer button off.
    transfer->treeView()->setCurrentItem(transfer->itemFor(root.children[1].get()));
    EXPECT_FALSE(transfer->transferToButton()->isEnabled());
    // The third entry's first child, the technician Ann with id 42.
    auto* ann = transfer->itemFor(root.children[2]->children[0].get());
    ASSERT_NE(ann, nullptr);
    transfer->treeView()->setCurrentItem(ann);
    EXPECT_TRUE(transfer->transferToButton()->isEnabled());
    EXPECT_TRUE(transfer->inviteToJoinButton()->isEnabled());

    // QPointer, because the window may be deleted when the session ends.
    QPointer<viewer::TransferSessionWindow> shown = transfer;
    transfer->commentTextField()->setText("over to you");
    transfer->transferToButton()->click();
    // Waits for the session to be terminated after the transfer.
    ASSERT_TRUE(running([&] { return terminated > 0; }));
    const auto posts = postsTo("transfer_session.php");
    ASSERT_EQ(posts.size(), 1u);
    // The technician's id from the back end's answer, and the typed comment.
    EXPECT_TRUE(holds(posts[0], "idtechto", "42"));
    EXPECT_TRUE(holds(posts[0], "tcomment", "over to you"));
    EXPECT_TRUE(holds(posts[0], "loginkey", "login-key"));
    // Once the session is handed over, the child controller is gone and the window closed.
    EXPECT_TRUE(controller->childControllers().empty());
    EXPECT_TRUE(shown.isNull() || !shown->isVisible());
    // The session's end is reported once.
    EXPECT_EQ(postsTo("viewer_closed.php").size(), 1u);
}

TEST_F(TransferAndReportWindowTest, ClosingTheTransferWindowKeepsTheSession) {
    controller->mainMenuHost()->mainMenuViewControllerDidSelectAction(kTransferAction);
    QPointer<viewer::TransferSessionWindow> transfer = window->transferSession();
    ASSERT_FALSE(transfer.isNull());
    ASSERT_TRUE(running([&] { return controller->childControllers().front()->rootNode() != nullptr; }));
    // The window's own close button: a cancel, told once.
    transfer->close();
    // The cancel removes the child controller at once, without waiting for the queue.
    EXPECT_TRUE(controller->childControllers().empty());
    EXPECT_TRUE(transfer.isNull() || !transfer->isVisible());
    main->drain();
    // The session stays open and nothing is posted for it.
    EXPECT_EQ(terminated, 0);
    EXPECT_TRUE(postsTo("viewer_closed.php").empty());
    EXPECT_TRUE(postsTo("transfer_session.php").empty());
}

TEST_F(TransferAndReportWindowTest, TheRequestDetailsAreShownEditedAndSaved) {
    // The start-up notice (a Windows computer's keyboard-mapping warning
    // and the option-key notice in one sheet) holds the window until
    // answered.
    ASSERT_TRUE(running([&] { return controller->warningType() >= viewer::ViewerController::kOptionKeyInfo; }));
    main->drain();
    ASSERT_NE(window->warningMessage(), nullptr);
    window->warningMessage()->affirmativeBtn()->click();
    main->drain();
    auto* details = clickSystemInfoButton();
    ASSERT_NE(details, nullptr);
    // The standalone session's panel: the quick dashboard, then the details.
    EXPECT_EQ(briefPanel->panel()->tabView()->count(), 2);
    // The form is filled from the back end's answer.
    EXPECT_EQ(details->tfInputName()->text(), "Bob");
    EXPECT_EQ(details->tfInputEmail()->text(), "bob@example.com");
    EXPECT_EQ(details->tfInputProblemDescription()->text(), "No sound");
    EXPECT_TRUE(details->tfInputNotes()->text().isEmpty());

    // An e-mail that is no address stops the save with a message; the
    // edited details are kept as the session's all the same.
    details->tfInputEmail()->setText("bob at example");
    details->tfInputNotes()->setText("Call back");
    details->btnSave()->click();
    ASSERT_NE(window->openAlert(), nullptr);
    EXPECT_EQ(window->openAlert()->text().toStdString(), "save_viewer_details_failed");
    window->endAlert();
    main->drain();
    // Nothing was posted for the refused save.
    EXPECT_TRUE(postsTo("save_session_info.php").empty());
    ASSERT_TRUE(controller->requestDetailsModel());
    EXPECT_EQ(controller->requestDetailsModel()->Email, "bob at example");
    EXPECT_EQ(controller->requestDetailsModel()->Notes, "Call back");
    // The panel is hidden so the next click reopens it and fills the form again.
    briefPanel->panel()->hide();
    details = clickSystemInfoButton();
    ASSERT_NE(details, nullptr);
    EXPECT_EQ(details->tfInputEmail()->text(), "bob at example");

    // Surrounding spaces do not stop the save, and the address is posted with them as typed.
    details->tfInputEmail()->setText(" bob@example.com ");
    details->tfInputNotes()->setText("Called twice");
    details->btnSave()->click();
    ASSERT_TRUE(running([&] { return window->openAlert() != nullptr; }));
    EXPECT_EQ(window->openAlert()->text().toStdString(), "saved_viewer_details");
    const auto posts = postsTo("save_session_info.php");
    // The save post is the one whose action field is save_request.
    const auto save = std::find_if(posts.begin(), posts.end(),
                                   [](const Fields& fields) { return holds(fields, "action", "save_request"); });
    ASSERT_NE(save, posts.end());
    EXPECT_EQ(posts.size(), 1u) << "the refused save posted nothing";
    EXPECT_TRUE(holds(*save, "customername", "Bob"));
    EXPECT_TRUE(holds(*save, "customeremail", " bob@example.com "));
    EXPECT_TRUE(holds(*save, "notes", "Called twice"));
    EXPECT_TRUE(holds(*save, "idrequest", "77"));

    // The next opening shows what was saved.
    window->endAlert();
    // Hidden again so the next click shows a freshly filled form.
    briefPanel->panel()->hide();
    details = clickSystemInfoButton();
    ASSERT_NE(details, nullptr);
    EXPECT_EQ(details->tfInputNotes()->text(), "Called twice");
}

class ProblemReportWindowTest : public TransferAndReportWindowTest {
protected:
    void SetUp() override {
        TransferAndReportWindowTest::SetUp();
        // The crash-report service is the same loopback server.
        noxa::Configuration::setShared(noxa::Configuration::fromText(
            "tls.ca_file = " + authority.caFile().string() + "\nendpoints.legacy_comserver_host = " + kHost +
            "\nendpoints.hubfold_global_comserver_host = " + kHost + "\nfaultsweep.host_us = " + kHost));
        // One log file in a folder of its own, for the uploader to send.
        const fs::path logs = platform::Paths::home() / "report-logs";
        fs::create_directories(logs);
        std::ofstream(logs / "viewer.log") << "a viewer log line\n";
        uploader->setLogFolders({logs});
        // The shared Faultsweep uploads through this uploader; reset in TearDown before the base
        // fixture's.
        noxa::Faultsweep::setSharedInstance(std::make_shared<noxa::Faultsweep>(4, "TestViewer", uploader));
    }
    void TearDown() override {
        noxa::Faultsweep::setSharedInstance(nullptr);
        TransferAndReportWindowTest::TearDown();
    }

    // Pumps the main queue without moving the clock, so that no timer of
    // the session posts meanwhile and the scripted answer goes to the
    // upload.
    bool pumped(const std::function<bool()>& done) { return main->runUntil(done, std::chrono::seconds(20)); }
    // Counts only requests whose target is exactly /api/reportCrash.
    size_t uploads() const {
        size_t count = 0;
        for (const auto& request : server.requests()) count += request.target == "/api/reportCrash";
        return count;
    }

    std::shared_ptr<viewer::NoxaLogUploader> uploader = std::make_shared<viewer::NoxaLogUploader>();
};

TEST_F(ProblemReportWindowTest, TheReportIsUploadedThenHandedToTheAgent) {
    controller->mainMenuHost()->mainMenuViewControllerDidSelectAction(kProblemReportAction);
    auto* report = window->submitFeedback();
    ASSERT_NE(report, nullptr);
    EXPECT_TRUE(report->isVisible());
    // Three characters leave OK off; the ten characters of "No <sound>" turn it on.
    report->descriptionField()->setPlainText("abc");
    EXPECT_FALSE(report->okButton()->isEnabled());
    report->descriptionField()->setPlainText("No <sound>");
    ASSERT_TRUE(report->okButton()->isEnabled());

    auto success = fixtures::answer(R"({"result":"SUCCESS","details":{"id":555}})");
    // The 300 ms delay keeps the upload pending, so the in-progress state can be checked.
    success.delay = 300ms;
    server.enqueue(success);
    report->okButton()->click();
    // While uploading, the form is locked: OK and the description are disabled.
    EXPECT_TRUE(report->isInProgress());
    EXPECT_FALSE(report->okButton()->isEnabled());
    EXPECT_FALSE(report->descriptionField()->isEnabled());
    ASSERT_TRUE(pumped([&] { return uploads() == 1; }));
    // Nothing reaches the agent before the upload has succeeded.
    EXPECT_TRUE(reportsToAgent().empty());

    ASSERT_TRUE(pumped([&] { return report->openAlert() != nullptr; }));
    EXPECT_FALSE(report->isInProgress());
    EXPECT_EQ(report->openAlert()->text().toStdString(), "Rask_TEXT_VIEWER_REPORT_PROBLEM_FORM_TITLE");
    // Only after the success alert does the report reach the agent.
    ASSERT_TRUE(running([&] { return !reportsToAgent().empty(); }));
    const auto texts = reportsToAgent();
    ASSERT_EQ(texts.size(), 1u);
    const std::string& text = texts.front();
    // The report's text begins with the request id, the server's unique id and local time,
    // separated by CRLF.
    EXPECT_EQ(text.rfind("<description>RequestID: 77\r\nServerUniqueID: UNIQUE-9\r\nLocalTime: ", 0), 0u) << text;
    // The description is escaped, "<" and ">" becoming entities, and the report id from the
    // upload's answer follows it.
    EXPECT_NE(text.find("\r\nNo &lt;sound&gt;</description><reportid>555</reportid>"), std::string::npos) << text;

    // The success alert's button closes the report window.
    QPointer<viewer::NoxaSubmitFeedbackWindow> shown = report;
    report->openAlert()->buttons().front()->click();
    ASSERT_TRUE(running([&] { return shown.isNull() || !shown->isVisible(); }));
}

TEST_F(ProblemReportWindowTest, AFailedUploadAsksToTryAgainAndSendsNothingToTheAgent) {
    // submitReview opens the same report window as the menu action.
    controller->submitReview();
    auto* report = window->submitFeedback();
    ASSERT_NE(report, nullptr);
    report->descriptionField()->setPlainText("It froze");
    // A connection lost without an answer, then a report the service refuses.
    server.enqueue(fixtures::droppedAnswer());
    report->okButton()->click();
    ASSERT_TRUE(pumped([&] { return report->openAlert() != nullptr; }));
    EXPECT_EQ(report->openAlert()->informativeText().toStdString(),
              "Rask_TEXT_VIEWER_REPORT_PROBLEM_FORM_SUBMIT_FAILED");
    // "yes" keeps the window with its description.
    buttonTitled(report->openAlert(), "yes")->click();
    // Lets the alert's close be handled before the window is checked.
    QCoreApplication::processEvents();
    EXPECT_TRUE(report->isVisible());
    EXPECT_EQ(report->descriptionField()->toPlainText(), "It froze");
    EXPECT_TRUE(report->okButton()->isEnabled());

    // "no" closes it.
    server.enqueue(fixtures::answer(R"({"result":"ERROR","details":"storage full"})"));
    report->okButton()->click();
    // The second upload is refused by the service and leads to the same failure alert.
    ASSERT_TRUE(pumped([&] { return uploads() == 2 && report->openAlert() != nullptr; }));
    EXPECT_EQ(report->openAlert()->informativeText().toStdString(),
              "Rask_TEXT_VIEWER_REPORT_PROBLEM_FORM_SUBMIT_FAILED");
    QPointer<viewer::NoxaSubmitFeedbackWindow> shown = report;
    buttonTitled(report->openAlert(), "no")->click();
    ASSERT_TRUE(running([&] { return shown.isNull() || !shown->isVisible(); }));
    // No failed upload sent any report to the agent.
    EXPECT_TRUE(reportsToAgent().empty());
}

}  // namespace
