// The classic console window's request panes as windows, built with a
// signed-in technician against the simulated technician web service: the
// list with its ticking waiting times and the details pane, accept,
// transfer through the classic transfer window, the online technicians,
// the urgent toggle and the classic new-session form; pictures go to the
// artefacts folder.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeView>
#include <QToolButton>
#include <QTreeWidget>

#include <filesystem>

#include "../backend/BackendTest.h"
#include "PeerRequestQueue.h"
#include "PeerSupportSessions.h"
#include "console/common/NoxaLanguage.h"
#include "console/requests/VornRequestsCoordinatorController.h"
#include "console/requestsui/ClassicRequestPanesUi.h"
#include "console/requestsui/ClassicRequestsCoordinatorPane.h"
#include "console/requestsui/GeneratePIN.h"
#include "console/requestsui/SessionQueueController.h"
#include "console/requestsui/VornRequestDetailsViewController.h"
#include "console/requestsui/VornRequestListViewController.h"
#include "console/requestsui/VornRequestTransferWindowController.h"
#include "console/widgets/LimitedNSTextField.h"
#include "noxautils/xml/NoxaXMLReader.h"
#include "support/QtApplication.h"
#include "support/RecordingNotificationCenter.h"

namespace {

using namespace test::console;
using namespace console;
using fixtures::answer;

// Builds the classic coordinator pane straight into a plain QWidget, with the request list and the
// technicians' sessions on the left and the details pane on the right. The pane's delegate is a
// recorder that stands in for the console window and keeps the refreshes, counts, launches and
// failures it is told of. The simulated server answers from a peer request queue and peer support
// sessions, and canned answers cover details, accept, transfer destinations and the technician
// poll. feed() pushes the queue's list answer straight into the coordinator, so the tests need not
// wait for a poll. The tests cover accept and transfer, rejecting with and without the permission,
// the urgent toggle, and the new-session form.
const std::string kPanesOk = "<?xml version=\"1.0\" encoding=\"windows-1252\"?><response><retcode>0x00000001</retcode>";

// The console window as the coordinator sees it.
struct ConsoleRecorder final : VornRequestsCoordinatorControllerDelegate {
    void requestsCoordinatorControllerDidSelectRequest(const std::shared_ptr<VornRequestData>&) override {}
    void requestsCoordinatorControllerDidRequestUnpauseSessionWithId(const std::string&) override {}
    void requestsCoordinatorControllerDidRequestRefresh() override { ++refreshes; }
    // Each refresh the coordinator reports adds its request count, so a single feed of three
    // leaves exactly {3}.
    void requestsCoordinatorControllerDidRefresh(int64_t count) override { counts.push_back(count); }
    void requestsCoordinatorControllerDidCommitConnectRequest(const LaunchRequest& request) override {
        launches.push_back(request);
    }
    // A failed fetch of the requests is counted as a sign-out.
    void requestsWithRequestsCoordinatorControllerDidFailedGetRequests() override { ++signOuts; }
    int refreshes = 0, signOuts = 0;
    std::vector<int64_t> counts;
    std::vector<LaunchRequest> launches;
};

// The application exists before the fixture's widgets.
struct QtApplicationFirst {
    QtApplicationFirst() { farlink::test::qtApplication(); }
};

// Bases are built in the order they are listed and before any member. QtApplicationFirst therefore
// makes the application before BackendTest and before the window member.
class ClassicRequestPanesWindowTest : public QtApplicationFirst, public BackendTest {
protected:
    ClassicRequestPanesWindowTest() {
        NoxaLanguage::setLanguage("en");
        // The technician as the login answer brings him.
        userData->fillFromLoginAnswer(noxa::NoxaXMLReader(
            fixtures::loginAnswer(fixtures::developmentTechnician("tech-channel", "sub-key"))));
        // Both the peer queue and the peer sessions answer the server's requests: the queue serves
        // the request list, and the sessions record the transfers.
        techServer.addResponder([this](const fixtures::ReceivedRequest& request) { return queue.respond(request); });
        techServer.addResponder([this](const fixtures::ReceivedRequest& request) { return sessions.respond(request); });
        // Three technicians, of whom Kim is offline. The first test expects only the two online
        // ones, Sam and Ana, in the sessions pane.
        service.setDefault("0x00000011", answer(kPanesOk + "<ntotalsessions>3</ntotalsessions><techs><tech><name>Sam Support"
                                                      "</name><id>2</id><online>True</online><total>2</total></tech>"
                                                      "<tech><name>Kim Offline</name><id>3</id><online>False</online>"
                                                      "<total>0</total></tech><tech><name>Ana Online</name><id>4</id>"
                                                      "<online>True</online><total>1</total></tech></techs></response>"));
        // The details name "First line" as the transfer department, and the first test waits for
        // that text in the queue row.
        service.setDefault("0x00000012", answer(kPanesOk + "<details><id>1</id><customername>Dana</customername>"
                                                      "<req_queue>2</req_queue><transfer_department_to_name>First line</transfer_department_to_name>"
                                                      "</details></response>"));
        service.setDefault("0x00000042",
                           answer(kPanesOk + "<requestKey>KEY</requestKey><serverid>S</serverid><suid>U</suid></response>"));
        // The transfer destinations: one department and one technician, Sam, with id 2. The
        // transfer check expects that id.
        service.setDefault("0x000000A0",
                           answer(kPanesOk + "<global>1</global><departments><department><name>First line</name><id>1</id>"
                                        "</department></departments><techs><tech><name>Sam Support</name><id>2</id>"
                                        "</tech></techs></response>"));

        // The console window's request panes, made after sign-in.
        panes = std::make_unique<ClassicRequestsCoordinatorPane>(
            userData, &window,
            ClassicRequestsCoordinatorPane::Services{kTechURL, std::make_shared<test::RecordingNotificationCenter>()});
        // The parts are kept as shared members, so the tests reach them directly and do not go
        // back through the pane each time.
        list = panes->list();
        details = panes->details();
        techs = panes->techs();
        transfer = panes->transfer();
        coordinator = panes->coordinator();
        window.setWindowTitle(QStringLiteral("Farlink"));
        window.resize(980, 560);
        // The layout is parented to the window, which then owns it. The stretch factors give the
        // list three parts to the sessions' one on the left, and the left column two parts to the
        // details' three.
        auto* layout = new QHBoxLayout(&window);
        auto* left = new QVBoxLayout;
        left->addWidget(panes->requestsList(), 3);
        left->addWidget(panes->techSessions(), 1);
        layout->addLayout(left, 2);
        layout->addWidget(panes->requestDetails(), 3);
        // The recorder is passed as a raw pointer. console is declared before panes, so it is
        // destroyed after the pane and stays valid for the pane's whole life.
        panes->setDelegate(console.get());
        panes->setUserData(userData);
    }
    ~ClassicRequestPanesWindowTest() override {
        // The server outlives the services it answers from: a request
        // still arriving on its thread must not reach them.
        techServer.setResponder({});
        // Closes any message box a test left open, so no modal alert carries over into the next
        // test.
        for (auto* box : QApplication::topLevelWidgets()) {
            if (auto* alert = qobject_cast<QMessageBox*>(box)) alert->done(0);
        }
    }

    // Hands the peer queue's list answer to the coordinator as if the feed had fetched it, then
    // delivers the resulting events.
    void feed() {
        coordinator->handleRawRequestsResponse(queue.requestListAnswer());
        QApplication::processEvents();
    }
    void waitFor(const std::function<bool()>& done) {
        EXPECT_TRUE(runUntil([&] {
            QApplication::processEvents();
            return done();
        }));
    }
    void save(QWidget& view, const std::string& name) {
        const std::filesystem::path folder = FARLINK_ARTEFACTS_DIR;
        std::filesystem::create_directories(folder);
        EXPECT_TRUE(view.grab().save(QString::fromStdString((folder / name).string())));
    }
    // Reads the title text of every row, in list order, so two moments can be compared.
    QStringList titles() const {
        QStringList texts;
        for (size_t row = 0; row < list->requests().size(); ++row) texts << list->cellAt(row)->titleTextField()->text();
        return texts;
    }
    // Returns the first visible QMessageBox among the top-level widgets, or null when none is
    // showing.
    QMessageBox* openAlert() const {
        for (auto* widget : QApplication::topLevelWidgets()) {
            if (auto* alert = qobject_cast<QMessageBox*>(widget); alert && alert->isVisible()) return alert;
        }
        return nullptr;
    }

    devpeer::PeerRequestQueue queue{[this] { return clock->wallNow(); }};
    // The address given here is the host that later shows up in the join links the tests compare.
    devpeer::PeerSupportSessions sessions{"127.0.0.1", nullptr};
    QWidget window;
    std::shared_ptr<ConsoleRecorder> console = std::make_shared<ConsoleRecorder>();
    std::unique_ptr<ClassicRequestsCoordinatorPane> panes;
    std::shared_ptr<VornRequestListViewController> list;
    std::shared_ptr<VornRequestDetailsViewController> details;
    std::shared_ptr<ClassicTechSessionsPane> techs;
    std::shared_ptr<VornRequestTransferWindowController> transfer;
    std::shared_ptr<VornRequestsCoordinatorController> coordinator;
};

TEST_F(ClassicRequestPanesWindowTest, ListDetailsAcceptTransferAndTechnicians) {
    window.show();
    // Before any feed the list shows its no-data label, and the details pane is hidden.
    EXPECT_TRUE(list->noDataLabel()->isVisible());
    EXPECT_FALSE(details->mainView()->isVisible());
    feed();
    ASSERT_EQ(list->requests().size(), 3u);
    EXPECT_EQ(console->counts, std::vector<int64_t>{3});
    EXPECT_TRUE(list->requestsTableView()->isVisible());
    // The list's own timer is what later changes the waiting times.
    EXPECT_TRUE(list->timerRunning());
    // The newest request waits shortest and comes first.
    const QStringList before = titles();
    EXPECT_TRUE(before[0].endsWith(QStringLiteral(" ]"))) << before[0].toStdString();
    // One second on the test clock, with no new feed answer, must change at least one title
    // through the timer alone.
    advance(std::chrono::seconds(1));
    QApplication::processEvents();
    EXPECT_NE(titles(), before) << "the waiting times tick without a feed answer";

    // Selecting fetches the details; they fill the queue row.
    list->selectRow(0);
    QApplication::processEvents();
    EXPECT_TRUE(details->mainView()->isVisible());
    waitFor([&] { return service.calls("0x00000012").size() == 1; });
    // The details call names the selected request by its identifier, so this must equal the first
    // row's id.
    EXPECT_EQ(service.calls("0x00000012")[0].params.at("id"), *list->requests()[0]->identifier);
    auto* queueText = details->mainView()->valueLabel(VornRequestDetailsView::RequestQueue);
    waitFor([&] { return queueText->text().contains("First line"); });
    EXPECT_TRUE(details->mainView()->isRowVisible(VornRequestDetailsView::RequestQueue));
    // A line with nothing after its caption is left out.
    int leftOut = 0;
    // Each of these rows is shown exactly when its value text is non-empty, which is checked row
    // by row.
    for (const auto row : {VornRequestDetailsView::CustomerNumber, VornRequestDetailsView::CustomerName,
                           VornRequestDetailsView::CustomerEmail, VornRequestDetailsView::ComputerDomain,
                           VornRequestDetailsView::ComputerName}) {
        const bool empty = details->mainView()->valueLabel(row)->text().isEmpty();
        EXPECT_EQ(details->mainView()->isRowVisible(row), !empty) << row;
        leftOut += empty ? 1 : 0;
    }
    // At least one row must be empty, or the left-out rule above would go untested.
    EXPECT_GT(leftOut, 0) << "the development queue's requests leave some of their customer fields empty";
    // The fetched queue shows in the row's picture too.
    const auto shown = list->requests()[0];
    // The row's picture follows the fetched request: the lock picture for a paused session, the
    // department picture otherwise.
    EXPECT_EQ(list->cellAt(0)->imageName(), shown->sessionPaused ? "lock_new" : "department_new");

    // The online technicians of the poll, and not the offline one.
    waitFor([&] { return techs->controller().techSessions().size() == 2; });
    QStringList names;
    for (const auto& session : techs->controller().techSessions()) names << QString::fromStdString(session->tech.name);
    EXPECT_TRUE(names.contains("Sam Support") && names.contains("Ana Online")) << names.join(",").toStdString();
    QApplication::processEvents();
    save(window, "classic-requests.png");
    // The three buttons are written alike.
    for (const auto* button : {details->mainView()->btnAccept, details->mainView()->btnCancel,
                               details->mainView()->btnTransfer}) {
        // Each button's text differs from its all-uppercase form, so none is written in capitals
        // only.
        EXPECT_NE(button->text(), button->text().toUpper()) << button->text().toStdString();
    }

    // Accept hands the console the accepted request's launch record.
    const std::string accepted = *list->requests()[0]->identifier;
    details->mainView()->btnAccept->click();
    waitFor([&] { return !console->launches.empty(); });
    EXPECT_EQ(console->launches[0]->_id, accepted);
    // The launch record carries the request key from the canned accept answer.
    EXPECT_EQ(console->launches[0]->requestkey, "KEY");

    // Transfer: destinations first, OK only once one is chosen, then the
    // choice goes to the back end.
    details->mainView()->btnTransfer->click();
    waitFor([&] { return transfer->transferWindow()->isVisible(); });
    // Opening the transfer window fetches the destinations once.
    EXPECT_EQ(service.calls("0x000000A0").size(), 1u);
    auto* okButton = transfer->transferWindow()->btnTransferOk;
    EXPECT_FALSE(okButton->isEnabled());
    const auto& rows = transfer->rows();
    // sam starts at rows.size() to mean not found. The assert below fails if no row named Sam
    // Support exists.
    size_t sam = rows.size();
    for (size_t index = 0; index < rows.size(); ++index) {
        if (rows[index].text == "Sam Support") sam = index;
    }
    ASSERT_LT(sam, rows.size());
    // Choosing a group heading must not enable OK; only a real destination does.
    transfer->selectRow(2);  // the departments group
    EXPECT_FALSE(okButton->isEnabled());
    transfer->selectRow(sam);
    EXPECT_TRUE(okButton->isEnabled());
    transfer->transferWindow()->tvComment->setPlainText(QStringLiteral("Printer expert"));
    save(*transfer->transferWindow(), "classic-transfer.png");
    okButton->click();
    waitFor([&] { return !sessions.transfers().empty(); });
    EXPECT_EQ(sessions.transfers()[0].requestId, accepted);
    // The technician id "2" is Sam's id from the canned destinations answer.
    EXPECT_EQ(sessions.transfers()[0].technicianId, "2");
    EXPECT_EQ(sessions.transfers()[0].comment, "Printer expert");
    // The transfer window closes once the transfer has gone to the back end.
    waitFor([&] { return !transfer->transferWindow()->isVisible(); });

    // The next transfer starts with an empty comment.
    details->mainView()->btnTransfer->click();
    waitFor([&] { return transfer->transferWindow()->isVisible(); });
    // The comment typed for the first transfer must not carry over into the second.
    EXPECT_TRUE(transfer->transferWindow()->tvComment->toPlainText().isEmpty());
    transfer->transferWindow()->btnTransferCancel->click();
    EXPECT_FALSE(transfer->transferWindow()->isVisible());
}

TEST_F(ClassicRequestPanesWindowTest, RejectAsksFirstAndNeedsThePermission) {
    window.show();
    feed();
    list->selectRow(0);
    QApplication::processEvents();
    // The answer for the reject action is set only now. Any call before this point would be
    // visible in the call log all the same.
    service.setDefault("0x00000043", answer(kPanesOk + "</response>"));
    // Clicks every button whose text matches the title. The ASSERT inside returns only from this
    // lambda, not from the test.
    const auto press = [&](const QString& title) {
        QApplication::processEvents();
        QMessageBox* alert = openAlert();
        ASSERT_NE(alert, nullptr);
        for (auto* button : alert->buttons()) {
            if (button->text() == title) button->click();
        }
        QApplication::processEvents();
    };
    // "No" keeps the pane and sends nothing. The question names the
    // information picture.
    details->mainView()->btnCancel->click();
    QApplication::processEvents();
    ASSERT_NE(openAlert(), nullptr);
    EXPECT_EQ(openAlert()->icon(), QMessageBox::Information);
    press(QString::fromStdString(NoxaLocalizedString("no")));
    // Draining first means that a call the "no" answer might have queued would already be recorded
    // before the empty check.
    main->drain();
    EXPECT_TRUE(service.calls("0x00000043").empty());
    EXPECT_TRUE(details->mainView()->isVisible());
    // "Yes" declines the request and hides the pane.
    details->mainView()->btnCancel->click();
    press(QString::fromStdString(NoxaLocalizedString("yes")));
    EXPECT_FALSE(details->mainView()->isVisible());
    // A confirmed decline asks the console for exactly one refresh.
    waitFor([&] { return console->refreshes == 1; });
    EXPECT_EQ(service.calls("0x00000043").size(), 1u);

    // Without the permission the refusal shows and nothing is sent.
    userData->Permissions->CanCancelRequests = false;
    list->selectRow(1);
    QApplication::processEvents();
    details->mainView()->btnCancel->click();
    QApplication::processEvents();
    ASSERT_NE(openAlert(), nullptr);
    EXPECT_EQ(openAlert()->informativeText(),
              QString::fromStdString(NoxaLocalizedString("cancel_sessions_not_allowed")));
    // It names no picture: the program's icon, no caution sign.
    EXPECT_EQ(openAlert()->icon(), QMessageBox::NoIcon);
    // The icon kind is NoIcon, yet a pixmap is set, so the alert still shows a picture.
    EXPECT_FALSE(openAlert()->iconPixmap().isNull());
    openAlert()->done(0);
    main->drain();
    // The count is still the one call from the "yes" above.
    EXPECT_EQ(service.calls("0x00000043").size(), 1u);
}

TEST_F(ClassicRequestPanesWindowTest, UrgentToggleFollowsTheBackEnd) {
    window.show();
    feed();
    auto* cell = list->cellAt(0);
    const auto request = cell->requestData();
    // The first click flips the mark. The image must be the grey one when the request was urgent
    // before, and the coloured one otherwise.
    const bool was = request->important;
    cell->urgentButton()->click();
    waitFor([&] { return request->important != was; });
    EXPECT_EQ(cell->urgentImageName(), was ? "urgent_request_grey" : "urgent_request");

    // Refused: the mark stays and an error is shown.
    service.enqueue("0x00000044", answer("<response><retcode>0x80000001</retcode></response>"));
    const bool now = request->important;
    cell->urgentButton()->click();
    waitFor([&] { return openAlert() != nullptr; });
    EXPECT_EQ(request->important, now);
    openAlert()->done(0);

    // Without the permission nothing is sent.
    userData->Permissions->CanMarkRequestAsUrgent = false;
    // The count before the click, so that a send made despite the missing permission would show up
    // as a difference.
    const size_t sent = service.calls("0x00000044").size();
    cell->urgentButton()->click();
    QApplication::processEvents();
    ASSERT_NE(openAlert(), nullptr);
    EXPECT_NE(openAlert()->informativeText().indexOf("urgent"), -1);
    main->drain();
    EXPECT_EQ(service.calls("0x00000044").size(), sent);
}

TEST_F(ClassicRequestPanesWindowTest, NewSessionFormShowsThePin) {
    service.enqueue("0x000000B0", answer(kPanesOk + "<tech_name>Developer</tech_name><global>1</global><departments>"
                                               "<department><name>First line</name><id>1</id></department></departments>"
                                               "<techs><tech><name>Sam</name><id>2</id></tech></techs></response>"));
    GeneratePIN& form = *panes->generatePIN();
    std::vector<std::string> opened;
    form.openAddress = [&](const std::string& url) { opened.push_back(url); };
    form.resize(520, 480);
    form.show();
    // The technician's default policy is his department.
    EXPECT_EQ(form.queue(), (ClassicSessionQueue{1, "Support", "1"}));
    EXPECT_TRUE(form.btnSessionQueue->isEnabled());

    form.btnSessionQueueClick();
    auto* picker = form.sessionQueueController();
    ASSERT_NE(picker, nullptr);
    // The answer carries a global flag, one department and one technician, and the picker is
    // expected to hold three entries.
    waitFor([&] { return picker->sessionQueuesData().size() == 3; });
    EXPECT_EQ(service.calls("0x000000B0").size(), 1u);
    auto* tree = picker->sessionQueueOv();
    tree->expandAll();
    // After expandAll, indexBelow walks every row in display order, nested ones included, so Sam
    // is found at any depth.
    for (QModelIndex index = tree->model()->index(0, 0); index.isValid(); index = tree->indexBelow(index)) {
        if (index.data().toString() == "Sam") tree->setCurrentIndex(index);
    }
    picker->okClick();
    // Choosing Sam puts his name and his id "2" into the form's queue.
    EXPECT_EQ(form.queue(), (ClassicSessionQueue{3, "Sam", "2"}));

    form.tfName->setText(QStringLiteral("Dana"));
    form.tfEmail->setText(QStringLiteral("dana@example.com"));
    form.btnGeneratePin->click();
    // The generate button stays disabled while the call is in flight, and is enabled again once
    // the PIN shows.
    EXPECT_FALSE(form.btnGeneratePin->isEnabled());
    waitFor([&] { return form.showsPinDetails(); });
    EXPECT_TRUE(form.btnGeneratePin->isEnabled());
    const auto call = service.calls("0x00000030");
    ASSERT_EQ(call.size(), 1u);
    // Sending to a technician uses the TOTECH action with Sam's id as the direct technician, and
    // sends no calling-card parameter at all.
    EXPECT_EQ(call[0].params.at("btaction"), "TOTECH");
    EXPECT_EQ(call[0].params.at("direct_tech"), "2");
    EXPECT_EQ(call[0].params.count("is_calling_card"), 0u);
    // The PIN and the join link come from the peer sessions, whose host is 127.0.0.1.
    EXPECT_EQ(form.btnPin->text(), QStringLiteral("482001"));
    EXPECT_EQ(form.btnDirectUrl->text(), QStringLiteral("https://127.0.0.1/join/482001"));
    save(form, "classic-new-session.png");

    // One click on the link does nothing; a double click opens it.
    form.btnDirectUrlClick(false);
    EXPECT_TRUE(opened.empty());
    form.btnDirectUrlClick(true);
    EXPECT_EQ(opened, std::vector<std::string>{"https://127.0.0.1/join/482001"});
    form.btnEmailUrl();
    ASSERT_EQ(opened.size(), 2u);
    // rfind with a start position of 0 matches only at the very beginning, so this is a
    // starts-with check on the percent-encoded mailto address.
    EXPECT_EQ(opened[1].rfind("mailto:dana%40example.com?subject=Your%20support%20session&body=Hello%2C%0AJoin", 0), 0u)
        << opened[1];
    form.btnCopyPin();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("482001"));

    // Back, and a blank e-mail is refused before anything is sent.
    form.btnBackClick();
    EXPECT_FALSE(form.showsPinDetails());
    // An e-mail made only of spaces is refused before any call. The alert shows, and the button
    // stays enabled.
    form.tfEmail->setText(QStringLiteral("   "));
    form.btnGeneratePin->click();
    QApplication::processEvents();
    ASSERT_NE(openAlert(), nullptr);
    openAlert()->done(0);
    EXPECT_TRUE(form.btnGeneratePin->isEnabled());

    // The console's home button: the default queue and empty fields.
    panes->clearNewSessionFields();
    EXPECT_EQ(form.queue(), (ClassicSessionQueue{1, "Support", "1"}));
    EXPECT_TRUE(form.tfName->text().isEmpty());
}

}  // namespace
