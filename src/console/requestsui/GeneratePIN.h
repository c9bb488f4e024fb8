#pragma once

#include <QWidget>

#include <functional>
#include <memory>
#include <string>

#include "console/backend/ComServerCallLink.h"
#include "console/backend/VuComServerComm.h"
#include "console/requests/GeneratePINModel.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;

namespace console {

class LimitedNSTextField;
class SessionQueueController;
struct UserData;

// The classic console window's new-session pane: the customer's fields and
// the queue (the technician's default, or one chosen in the classic
// picker) create a support session; its PIN and link are shown with copy,
// e-mail and back buttons.
//
// Threads: main thread only; the answer arrives on the main queue.
class GeneratePIN final : public QWidget {
public:
    // `webServiceURL` empty: the endpoints manager's page.
    GeneratePIN(std::shared_ptr<UserData> userData, std::string webServiceURL = {}, QWidget* parent = nullptr);
    ~GeneratePIN() override;

    // The loading steps again, and the customer's fields emptied.
    void ResetView();
    void HidePinViewDetails();
    void btnGeneratePinClick();
    void btnCopyPin();
    void btnCopyUrl();
    void btnEmailUrl();
    // Opens the link on a double click only.
    void btnDirectUrlClick(bool doubleClick);
    void btnBackClick() { HidePinViewDetails(); }
    void btnSessionQueueClick();
    void HandleSelectedQueueElement(ClassicQueueEntry::Kind kind,
                                    const std::optional<std::pair<std::string, std::string>>& member);

    // Opens an address from the back end or the mail link; by default the
    // desktop's handler (web addresses only as http or https).
    std::function<void(const std::string& url)> openAddress;

    const ClassicSessionQueue& queue() const { return queue_; }
    bool showsPinDetails() const;
    LimitedNSTextField* tfName;
    LimitedNSTextField* tfEmail;
    LimitedNSTextField* tfClient;
    QPlainTextEdit* tvProblemDescription;
    QPushButton* btnGeneratePin;
    QPushButton* btnSessionQueue;
    QLabel* lblSessionQueue;
    QPushButton* btnPin;
    QPushButton* btnDirectUrl;
    QPushButton* btnCopyUrlButton;
    QPushButton* btnEmailUrlButton;
    QPushButton* btnBack;
    SessionQueueController* sessionQueueController() const { return sessionQueueController_; }

private:
    void load();
    void answerReceived(VuComServerComm& call, const std::string& answer);
    void callFailed(VuComServerComm& call, const ComServerError& error);
    void showGenericError();
    void open(const std::string& url);

    std::shared_ptr<UserData> userData_;
    std::string webServiceURL_;
    std::shared_ptr<ComServerCallLink> link_;
    std::shared_ptr<VuComServerComm> genNewSessionHttpClient_;
    ClassicSessionQueue queue_;
    bool queueNamed_ = false;
    std::string emailTemplateTo_;
    std::string emailTemplateSubject_;
    std::string emailTemplateBody_;
    QStackedWidget* views_;
    QWidget* pinView_;
    QWidget* pinDetailsView_;
    SessionQueueController* sessionQueueController_ = nullptr;
};

}  // namespace console
