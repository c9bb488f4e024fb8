/*
 * Declares the new-session form widget: the methods its own connections drive, accessors for its
 * parts, and the state shared between sending a call and handling its answer. commObject_ doubles
 * as the in-flight flag that gates onCreateButton and the create button. callingCardCall_ and the
 * e-mail template fields carry data from a call's send to its answer and on to the e-mail button.
 */
#pragma once

#include <QWidget>

#include <memory>
#include <optional>
#include <string>

#include "console/backend/ComServerCallLink.h"
#include "console/backend/VuComServerComm.h"
#include "console/requests/NewSessionModel.h"

class QComboBox;
class QDateEdit;
class QLabel;
class QRadioButton;

namespace console {

class NoxaButton;
class NoxaTextField;
class RequestsTabHost;

// The new-session form: the customer's fields, the queue, and the
// calling-card options; one "0x00000030" call creates a support session
// (answered with a PIN and a link) or a calling card (a code and a link),
// shown in a result panel with copy, open and e-mail buttons.
//
// Threads: main thread only.
class NoxaCreateRequestController final : public QWidget {
public:
    // host_ is held by reference, so the host must outlive this widget.
    explicit NoxaCreateRequestController(RequestsTabHost& host, QWidget* parent = nullptr);
    ~NoxaCreateRequestController() override;

    // Owns "noxa://CreateRequest" and does nothing more with it.
    static bool checkAppPathOwnershipAndProcessIfCan(const std::string& path);

    // Recomputes every label and state that depends on the mode, the queue or the call from the
    // current fields; it can be called repeatedly.
    void updateControls();
    void onQueueButton();
    void onCreateButton();
    void onPincodeCopyButton();
    void onUrlCopyButton();
    void onOpenLink();
    void onEmailButton();
    // The queue popup's answer.
    void confirmQueue(unsigned type, const std::optional<std::string>& identifier, const std::string& name);
    // The calling-card options; none in support-session mode.
    std::optional<CallingCardOptions> expirationOptions() const;
    void showOutcome(const NewSessionOutcome& outcome);

    // The parts, for tests and screenshots.
    QRadioButton* supportSessionRadio() const { return supportSessionRadio_; }
    QRadioButton* callingCardRadio() const { return callingCardRadio_; }
    NoxaTextField* nameTextField() const { return nameTextField_; }
    NoxaTextField* emailTextField() const { return emailTextField_; }
    NoxaTextField* customerTextField() const { return customerTextField_; }
    NoxaTextField* descriptionTextField() const { return descriptionTextField_; }
    NoxaButton* queueSelectButton() const { return queueSelectButton_; }
    NoxaButton* createButton() const { return createButton_; }
    QWidget* sessionInfoView() const { return sessionInfoView_; }
    NoxaButton* pinCodeButton() const { return pinCodeButton_; }
    NoxaButton* instalationLinkButton() const { return instalationLinkButton_; }
    QLabel* lblPinCopied() const { return lblPinCopied_; }
    QLabel* lblLinkCopied() const { return lblLinkCopied_; }
    // True from sending a request until that call's answer or failure arrives.
    bool callInFlight() const { return commObject_ != nullptr; }

private:
    void answerReceived(VuComServerComm& call, const std::string& answer);
    void callFailed(VuComServerComm& call, const ComServerError& error);
    void showGenericError();

    RequestsTabHost& host_;
    // Handed to each call; its two callbacks route to answerReceived and callFailed.
    std::shared_ptr<ComServerCallLink> link_;
    // None until the queue popup confirms. No queue and a choice of type 0 both show as the global
    // queue.
    std::optional<QueueChoice> queue_;
    // Set when a request is sent and cleared by that request's answer or failure.
    std::shared_ptr<VuComServerComm> commObject_;
    // The mode in effect when the current or last call was sent.
    bool callingCardCall_ = false;
    // The last template received, used by onEmailButton; empty until an answer brings one.
    std::string emailTemplateTo_;
    std::string emailTemplateSubject_;
    std::string emailTemplateBody_;

    QRadioButton* supportSessionRadio_ = nullptr;
    QRadioButton* callingCardRadio_ = nullptr;
    NoxaTextField* nameTextField_ = nullptr;
    NoxaTextField* emailTextField_ = nullptr;
    NoxaTextField* customerTextField_ = nullptr;
    NoxaTextField* descriptionTextField_ = nullptr;
    NoxaButton* queueSelectButton_ = nullptr;
    NoxaButton* showAdditionalInformationButton_ = nullptr;
    QWidget* additionalInformationContaner_ = nullptr;
    QWidget* groupLimitSupportTime_ = nullptr;
    // Checked means unlimited support time.
    QRadioButton* radioSupportTime_ = nullptr;
    NoxaTextField* supportTimeValue_ = nullptr;
    // Index 0 minutes, 1 hours, 2 days.
    QComboBox* popupTimeUnits_ = nullptr;
    QWidget* groupExpireTime_ = nullptr;
    // Checked means never expires.
    QRadioButton* radioWillExpire_ = nullptr;
    QDateEdit* expireTimeSelector_ = nullptr;
    // Set by the first date change; until then no expiration day is sent.
    bool expireDayChosen_ = false;
    NoxaButton* createButton_ = nullptr;
    QWidget* sessionInfoView_ = nullptr;
    QLabel* lblSessionInfoTitle_ = nullptr;
    QLabel* lblOption1Title_ = nullptr;
    QLabel* lblOption1Description_ = nullptr;
    QLabel* lblOption1Result_ = nullptr;
    QLabel* lblOption2Title_ = nullptr;
    QLabel* lblOption2Description_ = nullptr;
    QLabel* lblOption2Result_ = nullptr;
    NoxaButton* pinCodeButton_ = nullptr;
    NoxaButton* instalationLinkButton_ = nullptr;
    QLabel* lblPinCopied_ = nullptr;
    QLabel* lblLinkCopied_ = nullptr;
};

}  // namespace console
