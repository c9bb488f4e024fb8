// The requests tab as a window over the development back end's request
// queue, new sessions and transfers: the list with its ticking waiting
// times, details, accept, the urgent flag, the transfer popup, and the
// new-session form with a support session and a calling card; pictures go
// to the artefacts folder.

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTreeView>

#include <filesystem>

#include "../backend/BackendTest.h"
#include "PeerRequestQueue.h"
#include "PeerSupportSessions.h"
#include "console/common/NoxaLanguage.h"
#include "console/requests/NoxaRequestsController.h"
#include "console/requestsui/NoxaCreateRequestController.h"
#include "console/requestsui/NoxaQueueSessionPopup.h"
#include "console/requestsui/NoxaRequestTabView.h"
#include "console/requestsui/NoxaRequestsListController.h"
#include "console/requestsui/RequestsTabHost.h"
#include "console/requestsui/SessionQueueController.h"
#include "console/widgets/NoxaAlert.h"
#include "console/widgets/NoxaButton.h"
#include "console/widgets/NoxaCheckBox.h"
#include "console/widgets/NoxaTableView.h"
#include "console/widgets/NoxaTextField.h"
#include "console/widgets/KitAppearance.h"
#include "console/widgets/NoxaPopUpMenu.h"
#include "support/QtApplication.h"
#include "support/UserInput.h"

namespace {

using namespace test::console;
using namespace console;
using fixtures::answer;

// Puts NoxaRequestTabView in a window over an AppHost. The host plays both the application and the
// tab's host, and records launches, shown paths and opened addresses. The requests controller is
// built with a feed factory that returns NoFeed, so nothing fetches by itself; feed() pushes the
// peer queue's answer in and drains the main queue. The host keeps only a weak pointer back to the
// controller while the controller is given the host as a shared pointer, so neither keeps the
// other alive. The tests cover the list, accepting, flagging, rejecting and transferring requests,
// the new-session form with a PIN and a calling card, the back end's error answers, and the
// classic queue picker.
const std::string kOk = "<?xml version=\"1.0\" encoding=\"windows-1252\"?><response><retcode>0x00000001</retcode>";

// The application as the requests controller and the tab see it.
struct AppHost final : NoxaRequestsControllerHost, RequestsTabHost {
    std::shared_ptr<UserData> sessionData() override { return session; }
    void setRequestsCount(int64_t) override {}
    void fireKeepAlive() override {}
    void startLogoutTimer() override {}
    void cancelLogoutTimer() override {}
    void launchApplicationWithRequest(const LaunchRequest& request) override { launches.push_back(request); }
    bool showWindowForPath(const std::string& path) override { return showPath(path); }
    // Alerts asked of the host are dropped. The tests find the tab's own NoxaAlert dialogs among
    // its children instead.
    void showAlert(int, const std::string&, const std::string&, const std::vector<std::string>&,
                   std::function<void(int)>) override {}
    void openWebAddress(const std::string& url) override { opened.push_back(url); }

    // Returns null once the controller is gone, since the host holds it only weakly.
    std::shared_ptr<NoxaRequestsController> requestsController() override { return controller.lock(); }
    bool showPath(const std::string& path) override {
        paths.push_back(path);
        return true;
    }
    std::string webServiceURL() override { return kTechURL; }
    void openAddress(const std::string& url) override { opened.push_back(url); }
    // No technician id of the technician's own is reported.
    std::optional<std::string> myTechId() override { return std::nullopt; }

    std::shared_ptr<UserData> session;
    std::weak_ptr<NoxaRequestsController> controller;
    std::vector<LaunchRequest> launches;
    std::vector<std::string> paths;
    std::vector<std::string> opened;
};

struct NoFeed : NoxaRequestsController::Feed {
    // Cancelling is the only thing this feed does, so the controller's list changes only through
    // feed().
    void cancelFetch() override {}
};

class RequestsTabWindowTest : public BackendTest {
protected:
    RequestsTabWindowTest() {
        farlink::test::qtApplication();
        NoxaLanguage::setLanguage("en");
        // The technician's name shows up later as the "Just me (Developer)" row of the transfer
        // popup.
        userData->TechID = "12";
        userData->TechName = "Developer";
        host->session = userData;
        host->controller = controller;
        techServer.addResponder([this](const fixtures::ReceivedRequest& request) { return queue.respond(request); });
        techServer.addResponder([this](const fixtures::ReceivedRequest& request) { return sessions.respond(request); });
        service.setDefault("0x00000012", answer(kOk + "<details><id>1</id><customername>Dana</customername>"
                                                      "<requestdescription>Blank pages</requestdescription>"
                                                      "</details></response>"));
        service.setDefault("0x00000042", answer(kOk + "<requestKey>K</requestKey><serverid>S</serverid></response>"));
        service.setDefault("0x000000A0",
                           answer(kOk + "<global>1</global><departments><department><name>First line</name><id>1</id>"
                                        "</department></departments><techs><tech><name>Sam Support</name><id>2</id>"
                                        "</tech></techs></response>"));
        // The tab is made last, after the host knows the session and the controller it will ask
        // for.
        tab = std::make_unique<NoxaRequestTabView>(*host);
    }

    // The peer's queue as the feed brings it.
    void feed() {
        // The answer goes in as a received list, then the drain and the event pass let the table
        // show it.
        controller->requestsListReceived(queue.requestListAnswer());
        main->drain();
        QApplication::processEvents();
    }
    // Reads one column's display text from every row of the table's model.
    QStringList column(int index) {
        QStringList texts;
        auto* model = tab->requestListController()->requestsTable()->model();
        for (int row = 0; row < model->rowCount(); ++row) texts << model->index(row, index).data().toString();
        return texts;
    }
    void save(QWidget& view, const std::string& name) {
        const std::filesystem::path folder = FARLINK_ARTEFACTS_DIR;
        std::filesystem::create_directories(folder);
        EXPECT_TRUE(view.grab().save(QString::fromStdString((folder / name).string())));
    }
    ~RequestsTabWindowTest() override {
        // The server outlives the services it answers from: a request
        // still arriving on its thread must not reach them.
        techServer.setResponder({});
    }

    void waitFor(const std::function<bool()>& done) {
        EXPECT_TRUE(runUntil([&] {
            QApplication::processEvents();
            return done();
        }));
    }

    // The queue reads the test clock, so advancing it moves the waiting times.
    devpeer::PeerRequestQueue queue{[this] { return clock->wallNow(); }};
    devpeer::PeerSupportSessions sessions{"127.0.0.1", nullptr};
    std::shared_ptr<AppHost> host = std::make_shared<AppHost>();
    // host is declared above controller, so it already exists when the controller is built with
    // it.
    std::shared_ptr<NoxaRequestsController> controller = NoxaRequestsController::initWithAppController(
        host, {kTechURL, [](std::weak_ptr<GetRequestsDelegate>, const UserData&) { return std::make_shared<NoFeed>(); },
               nullptr});
    std::unique_ptr<NoxaRequestTabView> tab;
};

TEST_F(RequestsTabWindowTest, ListTicksAcceptsFlagsAndTransfers) {
    // The console's own look, as its main window gives it.
    tab->setPalette(consoleDarkPalette());
    tab->resize(1100, 560);
    tab->show();
    // The tab opens on the new-session form, so the list tab is chosen before the list is checked.
    EXPECT_EQ(tab->selectedTag(), NoxaRequestTabView::kNewSessionTag);
    auto* list = tab->requestListController();
    tab->selectTabWithTag(NoxaRequestTabView::kListTag);
    EXPECT_TRUE(list->emptyListContaner()->isVisible());
    feed();
    // Three rows, and the empty-list placeholder is hidden once they arrive.
    ASSERT_EQ(column(0).size(), 3);
    EXPECT_FALSE(list->emptyListContaner()->isVisible());
    const QStringList before = column(1);
    advance(std::chrono::seconds(1));
    QApplication::processEvents();
    // Column 1 holds the waiting times, which tick on the test clock with no new feed.
    EXPECT_NE(column(1), before) << "the waiting times tick without a feed answer";

    // Details, then accept.
    list->requestsTable()->selectRow(0);
    QApplication::processEvents();
    ASSERT_TRUE(list->currentRequest());
    EXPECT_TRUE(list->requestInfoView()->isVisible());
    save(*tab, "requests-list.png");

    // A row's menu says what its buttons say, in the window's own look.
    for (int row = 0; row < 3; ++row) {
        const auto request = list->requestDataForRowIndex(row);
        list->showRequestMenuForComputer(request, tab->mapToGlobal(QPoint(700, 120)));
        QApplication::processEvents();
        auto* shown = QApplication::activePopupWidget();
        ASSERT_NE(shown, nullptr);
        QStringList titles;
        for (auto* item : shown->findChildren<NoxaPopUpButtonItem*>()) titles << item->text();
        const QStringList expected = request->sessionPaused ? QStringList{"Resume", "Close", "Transfer"}
                                                            : QStringList{"Accept", "Reject", "Transfer"};
        EXPECT_EQ(titles, expected);
        // Drawn in the tab's dark look: the rows' background is dark.
        const QImage picture = shown->grab().toImage();
        // A pixel near the right edge, halfway down, must be dark (lightness under 0.4), which
        // shows the menu was drawn in the tab's dark palette.
        EXPECT_LT(picture.pixelColor(picture.width() - 6, picture.height() / 2).lightnessF(), 0.4);
        if (request->sessionPaused) save(*shown, "requests-row-menu.png");
        shown->close();
        QApplication::processEvents();
    }

    list->acceptRequest(list->currentRequest());
    waitFor([&] { return !host->launches.empty(); });

    // Rejecting asks first; "no" sends nothing, "yes" declines.
    service.setDefault("0x00000043", answer(kOk + "</response>"));
    // Rejects the third row and presses the given button of the visible alert; 1 is "no" and 0 is
    // "yes".
    const auto confirmReject = [&](int button) {
        list->rejectRequest(list->requestDataForRowIndex(2));
        QApplication::processEvents();
        NoxaAlert* alert = nullptr;
        for (auto* dialog : tab->findChildren<QDialog*>()) {
            if (auto* found = dynamic_cast<NoxaAlert*>(dialog); found && found->isVisible()) alert = found;
        }
        ASSERT_NE(alert, nullptr);
        alert->buttonAction(button);
    };
    confirmReject(1);
    main->drain();
    EXPECT_TRUE(service.calls("0x00000043").empty());
    confirmReject(0);
    // Only the "yes" press sends the reject action, and it sends it once.
    waitFor([&] { return service.calls("0x00000043").size() == 1; });

    // The flag goes to the back end; the mark follows its answer.
    const auto flagged = list->requestDataForRowIndex(1);
    const bool wasUrgent = flagged->important;
    list->onFlagedButtonForRowData(flagged);
    waitFor([&] { return flagged->important != wasUrgent; });
    bool peerUrgent = false;
    // The peer keeps numeric ids, so each is turned into a string before it is compared with the
    // row's identifier.
    for (const auto& request : queue.requests()) {
        if (std::to_string(request.id) == *flagged->identifier) peerUrgent = request.urgent;
    }
    EXPECT_EQ(peerUrgent, !wasUrgent);

    // Transfer to a technician with a comment and the urgent flag.
    list->transferRequest(list->requestDataForRowIndex(0));
    auto* popup = list->transferPopup();
    ASSERT_NE(popup, nullptr);
    // The tree shows one top-level row once the destinations have arrived. The walk below then
    // lists all seven rows.
    waitFor([&] { return popup->outlineView()->model()->rowCount() == 1; });
    auto* tree = popup->outlineView();
    QStringList rows;
    std::map<QString, QModelIndex> byText;
    for (QModelIndex index = tree->model()->index(0, 0); index.isValid(); index = tree->indexBelow(index)) {
        rows << index.data().toString();
        byText[index.data().toString()] = index;
    }
    EXPECT_EQ(rows, (QStringList{"Queues", "All departments and technicians", "Just me (Developer)", "Departments",
                                 "First line", "Technicians", "Sam Support"}));
    // Transfer stays disabled until a technician row is chosen; the Technicians heading does not
    // count.
    EXPECT_FALSE(popup->transferButton()->isControlEnabled());
    tree->setCurrentIndex(byText["Technicians"]);
    EXPECT_FALSE(popup->transferButton()->isControlEnabled());
    tree->setCurrentIndex(byText["Sam Support"]);
    EXPECT_TRUE(popup->transferButton()->isControlEnabled());
    farlink::test::clickAndType(*popup->commentField(), "Needs a printer expert");
    popup->urgentCheck()->setChecked(true);
    save(*popup, "requests-transfer.png");
    popup->onChoseButton();
    waitFor([&] { return !sessions.transfers().empty(); });
    const auto transfer = sessions.transfers().front();
    EXPECT_EQ(transfer.requestId, *list->requestDataForRowIndex(0)->identifier);
    EXPECT_EQ(transfer.technicianId, "2");
    EXPECT_EQ(transfer.comment, "Needs a printer expert");
    // The urgent box reaches the back end as "1".
    EXPECT_EQ(transfer.urgent, "1");
}

TEST_F(RequestsTabWindowTest, NewSessionShowsThePinAndACallingCardItsCode) {
    tab->resize(1100, 560);
    tab->show();
    auto* form = tab->createRequestController();
    tab->setPalette(consoleDarkPalette());
    farlink::test::clickAndType(*form->nameTextField(), "Dana");
    farlink::test::clickAndType(*form->emailTextField(), "dana@example.com");
    form->onCreateButton();
    // While the first call is in flight the button is disabled. The second press is ignored, as
    // the single created session shows.
    EXPECT_FALSE(form->createButton()->isControlEnabled()) << "one call at a time";
    form->onCreateButton();
    waitFor([&] { return form->sessionInfoView()->isVisible(); });
    EXPECT_EQ(sessions.sessionsCreated(), 1);
    EXPECT_TRUE(form->createButton()->isControlEnabled());
    EXPECT_EQ(form->pinCodeButton()->text(), "482001");
    EXPECT_EQ(form->instalationLinkButton()->text(), "https://127.0.0.1/join/482001");
    save(*tab, "requests-new-session.png");

    form->onPincodeCopyButton();
    EXPECT_EQ(QApplication::clipboard()->text(), "482001");
    // Copying the PIN puts it on the clipboard and shows the copied label.
    EXPECT_FALSE(form->lblPinCopied()->isHidden());
    form->onEmailButton();
    ASSERT_EQ(host->opened.size(), 1u);
    EXPECT_TRUE(host->opened[0].starts_with("mailto:dana%40example.com?subject=Your%20support%20session&body=Hello%2C%0A"))
        << host->opened[0];

    // With the calling card chosen, the next session's code comes back with a "CC-" prefix.
    form->callingCardRadio()->setChecked(true);
    form->onCreateButton();
    waitFor([&] { return form->sessionInfoView()->isVisible() && sessions.sessionsCreated() == 2; });
    EXPECT_EQ(form->pinCodeButton()->text(), "CC-482002");

    // The back end's own error: "yes" opens its web address, a
    // non-web one is never handed to the opener.
    const auto pressOnAlert = [&](int button) {
        QApplication::processEvents();
        for (auto* dialog : tab->findChildren<QDialog*>()) {
            if (auto* alert = dynamic_cast<NoxaAlert*>(dialog); alert && alert->isVisible()) alert->buttonAction(button);
        }
    };
    // A refusal that carries both a yes address and a no address; the no address is a javascript
    // one.
    const std::string refusal = "<response><retcode>0x8FFFFFFE</retcode><errormsg>Over quota</errormsg><errortype>2"
                                "</errortype><erroryesurl>https://shop.example.com/</erroryesurl><errornourl>"
                                "javascript:alert(1)</errornourl></response>";
    form->showOutcome(NewSessionModel::readAnswer(refusal, false, "https://join.example.com"));
    pressOnAlert(0);
    form->showOutcome(NewSessionModel::readAnswer(refusal, false, "https://join.example.com"));
    // Only one of the two presses adds an address. opened goes from one entry, the e-mail, to two,
    // and the new one is the yes address.
    pressOnAlert(1);
    EXPECT_EQ(host->opened.back(), "https://shop.example.com/");
    EXPECT_EQ(host->opened.size(), 2u);

    // Paths: the list owns its own, the form "CreateRequest".
    EXPECT_TRUE(tab->checkAppPathOwnershipAndProcessIfCan("noxa://RequestList?request_id=42"));
    EXPECT_EQ(tab->selectedTag(), NoxaRequestTabView::kListTag);
    EXPECT_TRUE(tab->checkAppPathOwnershipAndProcessIfCan("noxa://CreateRequest"));
    EXPECT_EQ(tab->selectedTag(), NoxaRequestTabView::kNewSessionTag);
    EXPECT_FALSE(tab->checkAppPathOwnershipAndProcessIfCan("noxa://Devices"));
}

// An empty answer to "new session" created nothing: the form tells the
// technician so, and shows no result panel.
TEST_F(RequestsTabWindowTest, EmptyNewSessionAnswerTellsTheTechnician) {
    tab->resize(1100, 560);
    tab->show();
    // An empty answer for the new-session action is queued ahead of any default answer.
    service.enqueue(NewSessionModel::kAction, answer(""));
    auto* form = tab->createRequestController();
    form->onCreateButton();
    NoxaAlert* alert = nullptr;
    waitFor([&] {
        for (auto* dialog : tab->findChildren<QDialog*>()) {
            if (auto* found = dynamic_cast<NoxaAlert*>(dialog); found && found->isVisible()) alert = found;
        }
        return alert != nullptr;
    });
    ASSERT_NE(alert, nullptr);
    QStringList texts;
    for (auto* label : alert->findChildren<QLabel*>()) texts << label->text();
    EXPECT_TRUE(texts.contains(QString::fromStdString(NoxaLocalizedString("error_generating_pin_please_try_again"))))
        << texts.join(" | ").toStdString();
    EXPECT_FALSE(form->sessionInfoView()->isVisible());
    // After the failure the result panel stays hidden and the create button is enabled again.
    EXPECT_TRUE(form->createButton()->isControlEnabled());
    alert->buttonAction(0);
}

TEST_F(RequestsTabWindowTest, ClassicPickerShowsTheLastGoodListAndHandsOnTheChoice) {
    // Two answers in order: a good list for the first Show and a refusal for the second.
    service.enqueue("0x000000B0", answer(kOk + "<tech_name>Ana</tech_name><global>1</global><techs><tech><name>Sam"
                                               "</name><id>2</id></tech></techs></response>"));
    service.enqueue("0x000000B0", answer("<response><retcode>0x80000001</retcode></response>"));
    SessionQueueController picker(userData, "Developer", kTechURL, tab.get());
    std::vector<SessionQueueController::Choice> chosen;
    picker.onChoose = [&](const SessionQueueController::Choice& choice) { chosen.push_back(choice); };
    picker.Show();
    waitFor([&] { return picker.sessionQueuesData().size() == 3; });
    // A refused answer leaves the list as it was.
    picker.Show(picker.sessionQueuesData());
    waitFor([&] { return picker.lastCode() == "0x80000001"; });
    ASSERT_EQ(picker.sessionQueuesData().size(), 3u);
    auto* tree = picker.sessionQueueOv();
    tree->expandAll();
    QModelIndex sam;
    for (QModelIndex index = tree->model()->index(0, 0); index.isValid(); index = tree->indexBelow(index)) {
        if (index.data().toString() == "Sam") sam = index;
    }
    ASSERT_TRUE(sam.isValid());
    tree->setCurrentIndex(sam);
    picker.okClick();
    ASSERT_EQ(chosen.size(), 1u);
    // Choosing Sam hands on a technician entry holding his name and id.
    EXPECT_EQ(chosen[0].kind, ClassicQueueEntry::Kind::Techs);
    EXPECT_EQ(chosen[0].member, (std::pair<std::string, std::string>("Sam", "2")));
}

}  // namespace
