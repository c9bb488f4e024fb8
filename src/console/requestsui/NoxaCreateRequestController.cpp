/*
 * Builds the new-session form, sends one back-end call from it, and shows the answer. The
 * constructor lays out the widgets and routes every click to a member method: the mode radios, the
 * customer fields, the queue button, a collapsible block of calling-card options, the create
 * button and a hidden result panel. onCreateButton turns the fields and expirationOptions into a
 * request through NewSessionModel and sends it through a VuComServerComm kept in commObject_. The
 * shared link_ routes the answer or failure back to answerReceived or callFailed, which clear
 * commObject_ and pass the parsed outcome to showOutcome. updateControls runs again whenever the
 * mode, the queue or the in-flight state changes, and keeps the labels and the create button in
 * step with them.
 */
#include "console/requestsui/NoxaCreateRequestController.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QButtonGroup>
#include <QVBoxLayout>

#include "console/common/NoxaLanguage.h"
#include "console/requestsui/NoxaQueueSessionPopup.h"
#include "console/requestsui/RequestsTabHost.h"
#include "console/widgets/NoxaAlert.h"
#include "console/widgets/NoxaButton.h"
#include "console/widgets/NoxaTextField.h"
#include "noxautils/log/Log.h"

namespace console {

namespace {

// Passed to NoxaAlertType for both alerts this file shows: the generic error and the error with
// details.
constexpr int kWarningType = 2;

// Looks a key up with NoxaLocalizedString and converts it for Qt; every visible string in the form
// goes through here.
QString formText(const std::string& key) { return QString::fromStdString(NoxaLocalizedString(key)); }

// Returns a label in the default label font made bold. The result panel's title and its two option
// titles use it; they start empty and showOutcome fills them.
QLabel* heading(const QString& text) {
    auto* label = new QLabel(text);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    return label;
}

}  // namespace

// The link is made before any widget and captures this. The same shared link is handed to each
// VuComServerComm, and the destructor calls forget on it.
NoxaCreateRequestController::NoxaCreateRequestController(RequestsTabHost& host, QWidget* parent)
    : QWidget(parent), host_(host), link_(std::make_shared<ComServerCallLink>(
          [this](VuComServerComm& call, const std::string& answer) { answerReceived(call, answer); },
          [this](VuComServerComm& call, const ComServerError& error) { callFailed(call, error); })) {
    auto* outer = new QHBoxLayout(this);
    auto* column = new QVBoxLayout;
    outer->addLayout(column, 1);

    auto* modes = new QHBoxLayout;
    supportSessionRadio_ = new QRadioButton(formText("support_session"));
    callingCardRadio_ = new QRadioButton(formText("calling_card"));
    // The group makes the two mode radios exclusive, so the toggled signal of supportSessionRadio_
    // alone, connected below, fires on every switch between the modes.
    auto* modeGroup = new QButtonGroup(this);
    modeGroup->addButton(supportSessionRadio_);
    modeGroup->addButton(callingCardRadio_);
    supportSessionRadio_->setChecked(true);
    connect(supportSessionRadio_, &QAbstractButton::toggled, this, [this] { updateControls(); });
    modes->addWidget(supportSessionRadio_);
    modes->addWidget(callingCardRadio_);
    modes->addStretch(1);
    column->addLayout(modes);

    auto* form = new QFormLayout;
    // Each key serves as both the row's label and the field's placeholder, so the two always show
    // the same text.
    const auto field = [&](const char* key, NoxaTextField*& made) {
        made = new NoxaTextField;
        made->setPlaceholderText(formText(key));
        form->addRow(formText(key), made);
    };
    field("customer_name", nameTextField_);
    field("customer_email", emailTextField_);
    field("customer_number", customerTextField_);
    field("problem_description", descriptionTextField_);
    // updateControls sets its text, either from the chosen queue or from the global queue label.
    queueSelectButton_ = new NoxaButton;
    queueSelectButton_->setIsSecondary(true);
    connect(queueSelectButton_, &QAbstractButton::clicked, this, [this] { onQueueButton(); });
    form->addRow(formText("queue"), queueSelectButton_);
    column->addLayout(form);

    showAdditionalInformationButton_ = new NoxaButton;
    showAdditionalInformationButton_->setIsSecondary(true);
    // Flips the options block between shown and hidden; the block starts hidden further down.
    connect(showAdditionalInformationButton_, &QAbstractButton::clicked, this, [this] {
        additionalInformationContaner_->setVisible(additionalInformationContaner_->isHidden());
    });
    column->addWidget(showAdditionalInformationButton_, 0, Qt::AlignLeft);
    additionalInformationContaner_ = new QWidget;
    auto* advanced = new QVBoxLayout(additionalInformationContaner_);
    groupLimitSupportTime_ = new QWidget;
    auto* limit = new QHBoxLayout(groupLimitSupportTime_);
    limit->setContentsMargins(0, 0, 0, 0);
    radioSupportTime_ = new QRadioButton(formText("unlimited_support_time"));
    auto* limitedTime = new QRadioButton(formText("limit_support_time"));
    auto* limitGroup = new QButtonGroup(this);
    limitGroup->addButton(radioSupportTime_);
    limitGroup->addButton(limitedTime);
    // Unlimited support time is the default; expirationOptions sends this radio's state as
    // unlimitedSupportTime.
    radioSupportTime_->setChecked(true);
    supportTimeValue_ = new NoxaTextField;
    supportTimeValue_->setFixedWidth(70);
    popupTimeUnits_ = new QComboBox;
    // The order fixes the index that expirationOptions sends as supportTimeUnit: 0 minutes, 1
    // hours, 2 days.
    for (const char* key : {"EXPIRATION_MINUTES", "EXPIRATION_HOURS", "EXPIRATION_DAYS"}) popupTimeUnits_->addItem(formText(key));
    popupTimeUnits_->setCurrentIndex(0);
    for (QWidget* part : std::initializer_list<QWidget*>{radioSupportTime_, limitedTime, supportTimeValue_, popupTimeUnits_}) {
        limit->addWidget(part);
    }
    limit->addStretch(1);
    advanced->addWidget(groupLimitSupportTime_);
    groupExpireTime_ = new QWidget;
    auto* expire = new QHBoxLayout(groupExpireTime_);
    expire->setContentsMargins(0, 0, 0, 0);
    radioWillExpire_ = new QRadioButton(formText("never_expires"));
    auto* expires = new QRadioButton(formText("expires_on"));
    auto* expireGroup = new QButtonGroup(this);
    expireGroup->addButton(radioWillExpire_);
    expireGroup->addButton(expires);
    // Never expiring is the default; expirationOptions sends this radio's state as neverExpires.
    radioWillExpire_->setChecked(true);
    expireTimeSelector_ = new QDateEdit(QDate::currentDate());
    expireTimeSelector_->setCalendarPopup(true);
    expireTimeSelector_->setMinimumDate(QDate::currentDate());
    // This is connected after the date and the minimum are set, so only a change made after
    // construction marks the day as chosen. Until then expirationOptions sends no expiration day,
    // even with "expires on" checked.
    connect(expireTimeSelector_, &QDateEdit::dateChanged, this, [this] { expireDayChosen_ = true; });
    for (QWidget* part : std::initializer_list<QWidget*>{radioWillExpire_, expires, expireTimeSelector_}) expire->addWidget(part);
    expire->addStretch(1);
    advanced->addWidget(groupExpireTime_);
    // The block starts collapsed. In support-session mode updateControls also hides both of its
    // groups, so expanding it there shows no options.
    additionalInformationContaner_->hide();
    column->addWidget(additionalInformationContaner_);

    // Its text, tooltip and enabled state come from updateControls.
    createButton_ = new NoxaButton;
    connect(createButton_, &QAbstractButton::clicked, this, [this] { onCreateButton(); });
    column->addWidget(createButton_, 0, Qt::AlignLeft);
    column->addStretch(1);

    // The result panel.
    sessionInfoView_ = new QWidget;
    sessionInfoView_->setFixedWidth(380);
    auto* info = new QVBoxLayout(sessionInfoView_);
    auto* top = new QHBoxLayout;
    lblSessionInfoTitle_ = heading({});
    top->addWidget(lblSessionInfoTitle_, 1);
    auto* close = new NoxaButton(QStringLiteral("×"));
    close->setIsSecondary(true);
    // Closing only hides the panel; its labels keep the last result until showOutcome overwrites
    // them.
    connect(close, &QAbstractButton::clicked, sessionInfoView_, &QWidget::hide);
    top->addWidget(close);
    info->addLayout(top);
    // Builds one option of the result panel: a bold title, a wrapped description, a result label,
    // a button showing the value, a copy button wired to copy, and a "copied" label. They are
    // added to the panel in that order, and the widgets are handed back through the reference
    // parameters.
    const auto option = [&](QLabel*& title, QLabel*& description, QLabel*& result, NoxaButton*& value, QLabel*& copied,
                            std::function<void()> copy) {
        title = heading({});
        description = new QLabel;
        description->setWordWrap(true);
        result = new QLabel;
        value = new NoxaButton;
        value->setIsSecondary(true);
        auto* copyButton = new NoxaButton(formText("copy"));
        connect(copyButton, &QAbstractButton::clicked, this, copy);
        copied = new QLabel(formText("copied"));
        auto* row = new QHBoxLayout;
        row->addWidget(value, 1);
        row->addWidget(copyButton);
        for (QWidget* part : std::initializer_list<QWidget*>{title, description, result}) info->addWidget(part);
        info->addLayout(row);
        info->addWidget(copied);
    };
    // Option 1 holds the code and option 2 the link; clicking the link's value button also opens
    // it, as connected below.
    option(lblOption1Title_, lblOption1Description_, lblOption1Result_, pinCodeButton_, lblPinCopied_,
           [this] { onPincodeCopyButton(); });
    option(lblOption2Title_, lblOption2Description_, lblOption2Result_, instalationLinkButton_, lblLinkCopied_,
           [this] { onUrlCopyButton(); });
    connect(instalationLinkButton_, &QAbstractButton::clicked, this, [this] { onOpenLink(); });
    auto* email = new NoxaButton(formText("send_email"));
    connect(email, &QAbstractButton::clicked, this, [this] { onEmailButton(); });
    info->addWidget(email, 0, Qt::AlignLeft);
    info->addStretch(1);
    sessionInfoView_->hide();
    outer->addWidget(sessionInfoView_);

    // Fills in the texts of the buttons created empty above and applies the visibility that
    // depends on the mode.
    updateControls();
}

// Calls forget on the shared link first, then cancels the call still in flight, if there is one.
// With no call pending, only the link is touched.
NoxaCreateRequestController::~NoxaCreateRequestController() {
    link_->forget();
    if (commObject_) commObject_->cancel();
}

bool NoxaCreateRequestController::checkAppPathOwnershipAndProcessIfCan(const std::string& path) {
    const size_t scheme = path.find("://");
    if (scheme == std::string::npos) return false;
    const std::string rest = path.substr(scheme + 3);
    return rest.substr(0, rest.find_first_of("/?#")) == "CreateRequest";
}

void NoxaCreateRequestController::updateControls() {
    // Calling-card mode is read as "support session not checked", which relies on the exclusive
    // group.
    const bool card = !supportSessionRadio_->isChecked();
    showAdditionalInformationButton_->setText(formText(card ? "NEW_SESSION_ADVANCED_OPTIONS_PANEL_TITLE_NEW_CALLING_CARD"
                                                            : "NEW_SESSION_ADVANCED_OPTIONS_PANEL_TITLE_NEW_SESSION"));
    groupLimitSupportTime_->setVisible(card);
    groupExpireTime_->setVisible(card);
    createButton_->setText(formText(card ? "STEP1_BT_CALLING_CARD_LINK" : "STEP1_BT_START_NEW_SESSION"));
    createButton_->setToolTip(formText(card ? "STEP1_GEN_CALLING_CARD_MESSAGE" : "STEP1_CLICK_TO_START_NEW_SESSION"));
    // A queue whose destinationType is 0 shows the global queue label, and so does having no queue
    // at all.
    queueSelectButton_->setText(queue_ && queue_->destinationType != 0 ? QString::fromStdString(queue_->name)
                                                                        : formText("global_queue"));
    // Disabled while a call is in flight; answerReceived and callFailed clear commObject_ and call
    // this again, which enables it.
    createButton_->setControlEnabled(commObject_ == nullptr);
}

void NoxaCreateRequestController::onQueueButton() {
    // With no request id and transfer off, the popup is the plain queue picker, without the
    // comment or urgent fields.
    auto* popup = new NoxaQueueSessionPopup(host_.sessionData(), std::nullopt, false, host_.webServiceURL(), this);
    // The dialog deletes itself on close. The finished signal is tied to close, so accepting or
    // rejecting it also frees it.
    popup->setAttribute(Qt::WA_DeleteOnClose);
    // With this guard, a confirmation that arrives after this widget is destroyed does nothing.
    QPointer<NoxaCreateRequestController> self(this);
    popup->onConfirm = [self](unsigned type, const std::optional<std::string>&, const std::optional<std::string>& id,
                              const std::string& name) {
        if (self) self->confirmQueue(type, id, name);
    };
    connect(popup, &QDialog::finished, popup, &QWidget::close);
    // open() shows the window-modal dialog and returns at once; the choice arrives later through
    // onConfirm.
    popup->open();
}

void NoxaCreateRequestController::confirmQueue(unsigned type, const std::optional<std::string>& identifier,
                                               const std::string& name) {
    // Replaces any earlier choice; the request id the popup passes back is not kept.
    queue_ = QueueChoice{type, identifier, name};
    updateControls();
}

std::optional<CallingCardOptions> NoxaCreateRequestController::expirationOptions() const {
    // Support-session mode sends no options at all, not defaults.
    if (!callingCardRadio_->isChecked()) return std::nullopt;
    CallingCardOptions options;
    options.neverExpires = radioWillExpire_->isChecked();
    // The day is sent once the date editor has been changed, whichever expiry radio is checked;
    // neverExpires goes alongside it.
    if (expireDayChosen_) {
        const QDate day = expireTimeSelector_->date();
        // QDate's month 1 to 12 and day 1 to 31 map directly onto std::chrono::month and day, with
        // no offset.
        options.expirationDay = std::chrono::year_month_day{std::chrono::year(day.year()),
                                                            std::chrono::month(unsigned(day.month())),
                                                            std::chrono::day(unsigned(day.day()))};
    }
    options.unlimitedSupportTime = radioSupportTime_->isChecked();
    // The text is sent as typed, without parsing, even when unlimited time is checked.
    options.supportTimeText = supportTimeValue_->text().toStdString();
    options.supportTimeUnit = popupTimeUnits_->currentIndex();
    return options;
}

void NoxaCreateRequestController::onCreateButton() {
    // One call at a time: each one creates a session on the back end.
    if (commObject_) return;
    // Any earlier result is hidden before the new request goes out.
    sessionInfoView_->hide();
    const NewSessionCustomer customer{nameTextField_->text().toStdString(), emailTextField_->text().toStdString(),
                                      customerTextField_->text().toStdString(),
                                      descriptionTextField_->text().toStdString()};
    const unsigned queueType = NewSessionModel::requestQueueType(queue_);
    const auto options = expirationOptions();
    // The mode is stored for this call, so the answer is read in the mode it was sent in even if
    // the radios change meanwhile.
    callingCardCall_ = options.has_value();
    auto call = VuComServerComm::create(link_, host_.sessionData());
    call->addParamsDict(NewSessionModel::requestFields(customer, queueType, queue_ ? queue_->identifier : std::nullopt,
                                                       options, NoxaLanguage::getCurrentLanguage()));
    // commObject_ is set and the button disabled before sending. A callback that arrives during
    // callComServerURL therefore already matches the current call, and a second click is ignored.
    commObject_ = call;
    updateControls();
    std::string url = host_.webServiceURL();
    call->callComServerURL(url);
}

void NoxaCreateRequestController::answerReceived(VuComServerComm& call, const std::string& answer) {
    // Answers from any call other than the current one are dropped. The current call is cleared
    // before updateControls, so the create button is enabled again.
    if (&call != commObject_.get()) return;
    commObject_.reset();
    updateControls();
    // A blank body is only logged; it still goes to readAnswer, which decides the outcome.
    if (answer.find_first_not_of(" \t\r\n") == std::string::npos) noxa::log::error("Invalid response - empty body...");
    // callingCardCall_, fixed when the call was sent, picks how the answer is read.
    showOutcome(NewSessionModel::readAnswer(answer, callingCardCall_, NewSessionModel::pinEntryAddress()));
}

void NoxaCreateRequestController::callFailed(VuComServerComm& call, const ComServerError& error) {
    // Uses the same stale-call guard as answerReceived. A failure always shows the generic alert,
    // and the error description goes only to the log.
    if (&call != commObject_.get()) return;
    commObject_.reset();
    updateControls();
    showGenericError();
    noxa::log::error("Fail to create - {}", error.description);
}

void NoxaCreateRequestController::showGenericError() {
    // No completion handler is given, since the alert offers only OK.
    NoxaAlert::showAlertWithType(NoxaAlertType(kWarningType), formText("generate_pin"),
                                 formText("error_generating_pin_please_try_again"), {formText("ok")}, nullptr, window());
}

void NoxaCreateRequestController::showOutcome(const NewSessionOutcome& outcome) {
    using Kind = NewSessionOutcome::Kind;
    // A result shows the panel only when both the code and the link are present; otherwise the
    // panel is hidden.
    if (outcome.kind == Kind::Result) {
        if (outcome.code && outcome.link) {
            const auto texts = NewSessionModel::panelTexts(outcome.callingCard, NewSessionModel::pinEntryAddress());
            lblSessionInfoTitle_->setText(QString::fromStdString(texts.title));
            lblOption1Title_->setText(QString::fromStdString(texts.option1Title));
            lblOption1Description_->setText(QString::fromStdString(texts.option1Description));
            lblOption1Result_->setText(QString::fromStdString(texts.option1Result));
            lblOption2Title_->setText(QString::fromStdString(texts.option2Title));
            lblOption2Description_->setText(QString::fromStdString(texts.option2Description));
            lblOption2Result_->setText(QString::fromStdString(texts.option2Result));
            pinCodeButton_->setText(QString::fromStdString(*outcome.code));
            instalationLinkButton_->setText(QString::fromStdString(*outcome.link));
            // Both copied labels are reset, so a new result never shows an old "copied" note.
            lblPinCopied_->hide();
            lblLinkCopied_->hide();
            sessionInfoView_->show();
        } else {
            sessionInfoView_->hide();
        }
        // The e-mail template is replaced only when the answer brings one; otherwise the previous
        // one stays for onEmailButton.
        if (outcome.hasTemplate) {
            emailTemplateTo_ = outcome.templateTo;
            emailTemplateSubject_ = outcome.templateSubject;
            emailTemplateBody_ = outcome.templateBody;
        }
    } else if (outcome.kind == Kind::ErrorWithDetails) {
        // With a choice the alert offers yes and no; otherwise it offers a single OK.
        QStringList buttons = outcome.choice ? QStringList{formText("yes"), formText("no")} : QStringList{formText("ok")};
        QPointer<NoxaCreateRequestController> self(this);
        NoxaAlert::showAlertWithType(NoxaAlertType(kWarningType), formText("error_"),
                                     QString::fromStdString(outcome.errorMessage), buttons,
                                     [self, outcome](int index) {
                                         if (!self) return;
                                         const std::string& url = index == 0 ? outcome.yesURL : outcome.noURL;
                                         if (!url.empty()) self->host_.openAddress(url);
                                     },
                                     window());
    } else if (outcome.kind == Kind::GenericError) {
        // Any kind other than these three shows nothing.
        showGenericError();
    }
}

void NoxaCreateRequestController::onPincodeCopyButton() {
    noxa::log::info("Copy pincode");
    // Copies the text shown on the value button. Each copy shows its own copied label and hides
    // the other, so at most one is visible.
    QApplication::clipboard()->setText(pinCodeButton_->text());
    lblPinCopied_->show();
    lblLinkCopied_->hide();
}

void NoxaCreateRequestController::onUrlCopyButton() {
    noxa::log::info("Copy url");
    QApplication::clipboard()->setText(instalationLinkButton_->text());
    lblLinkCopied_->show();
    lblPinCopied_->hide();
}

void NoxaCreateRequestController::onOpenLink() {
    noxa::log::info("Opening download url");
    // Opens whatever text the link button shows, through the host.
    host_.openAddress(instalationLinkButton_->text().toStdString());
}

void NoxaCreateRequestController::onEmailButton() {
    // If no template has arrived yet, the three strings are empty and are passed to mailLink as
    // they are.
    host_.openAddress(NewSessionModel::mailLink(emailTemplateTo_, emailTemplateSubject_, emailTemplateBody_));
}

}  // namespace console
