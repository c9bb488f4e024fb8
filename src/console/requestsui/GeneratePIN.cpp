/*
 * Builds the new-session form and its result page as two pages of a stacked widget, sends the
 * customer's fields to the console web service and shows the returned PIN and link. The
 * constructor lays out both pages, wires each button to its handler and runs load, which sets the
 * button texts, enables the queue button by permission and applies the default queue. A click on
 * generate checks the e-mail, disables the button and keeps the single call in flight in
 * genNewSessionHttpClient_. answerReceived and callFailed, reached through the ComServerCallLink,
 * ignore any other call, re-enable the button and then show the result page, a server alert or the
 * generic error. The queue picker is made on first use and reports its choice through
 * HandleSelectedQueueElement.
 */
#include "console/requestsui/GeneratePIN.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QUrl>
#include <QVBoxLayout>

#include "console/backend/VornRequestCommunicationRoutines.h"
#include "console/common/NoxaLanguage.h"
#include "console/requestsui/SessionQueueController.h"
#include "console/signin/UserData.h"
#include "console/widgets/LimitedNSTextField.h"
#include "console/widgets/NoxaSheetAlert.h"
#include "noxautils/endpoints/NoxaEndpointsManager.h"
#include "noxautils/log/Log.h"

namespace console {

namespace {

// Localized text for a key, converted for Qt widgets.
QString pinFormText(const std::string& key) { return QString::fromStdString(NoxaLocalizedString(key)); }

// The filled blue style shared by the form's action buttons, greyed when disabled.
QPushButton* blueButton() {
    auto* button = new QPushButton;
    button->setStyleSheet(QStringLiteral("QPushButton { background: #1e90ff; color: white; border: none; border-radius: 3px;"
                                         " padding: 6px 14px; font-weight: bold; }"
                                         " QPushButton:disabled { background: #b8c4cf; }"));
    return button;
}

// A large, flat, bold link-style button; the PIN is shown on one and copied when it is clicked.
QPushButton* linkButton() {
    auto* button = new QPushButton;
    button->setFlat(true);
    button->setStyleSheet(QStringLiteral("QPushButton { color: #1e90ff; font-size: 16pt; font-weight: bold;"
                                         " text-align: left; border: none; }"));
    return button;
}

// The result's link button: opens only on a double click.
class DoubleClickButton final : public QPushButton {
public:
    // Called only from the double-click handler below, and always with true.
    std::function<void(bool doubleClick)> onClick;

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        // The base handler runs first so the usual press handling still happens.
        QPushButton::mouseDoubleClickEvent(event);
        if (onClick) onClick(true);
    }
};

}  // namespace

GeneratePIN::GeneratePIN(std::shared_ptr<UserData> userData, std::string webServiceURL, QWidget* parent)
    : QWidget(parent),
      userData_(std::move(userData)),
      webServiceURL_(std::move(webServiceURL)),
      link_(std::make_shared<ComServerCallLink>(
          [this](VuComServerComm& call, const std::string& answer) { answerReceived(call, answer); },
          [this](VuComServerComm& call, const ComServerError& error) { callFailed(call, error); })) {
    // The default opener accepts only http, https and mailto, compared case-insensitively, so the
    // e-mail link passes; anything else is logged and dropped, and a failed launch is logged with
    // the address.
    openAddress = [](const std::string& url) {
        const QUrl address(QString::fromStdString(url));
        const QString scheme = address.scheme().toLower();
        if (scheme != QLatin1String("http") && scheme != QLatin1String("https") && scheme != QLatin1String("mailto")) {
            noxa::log::warning("Not a web or mail address; not opened");
            return;
        }
        if (!QDesktopServices::openUrl(address)) noxa::log::error("Failed to launch mail to -> {}", url);
    };
    auto* outer = new QVBoxLayout(this);
    // Two pages: pinView_ holds the form and pinDetailsView_ the result; the current page is the
    // state HidePinViewDetails sets and showsPinDetails reads.
    views_ = new QStackedWidget;
    outer->addWidget(views_);

    pinView_ = new QWidget;
    auto* form = new QVBoxLayout(pinView_);
    auto* title = new QLabel(pinFormText("new_session"));
    QFont heading = title->font();
    heading.setBold(true);
    // The heading is three points larger than the default font and is reused for the result page's
    // title.
    heading.setPointSize(heading.pointSize() + 3);
    title->setFont(heading);
    form->addWidget(title);
    auto* fields = new QFormLayout;
    tfName = new LimitedNSTextField;
    tfEmail = new LimitedNSTextField;
    tfClient = new LimitedNSTextField;
    tvProblemDescription = new QPlainTextEdit;
    tvProblemDescription->setFixedHeight(80);
    fields->addRow(pinFormText("name"), tfName);
    fields->addRow(pinFormText("email"), tfEmail);
    fields->addRow(pinFormText("customer"), tfClient);
    fields->addRow(pinFormText("problem_description"), tvProblemDescription);
    form->addLayout(fields);
    auto* queueRow = new QHBoxLayout;
    lblSessionQueue = new QLabel;
    btnSessionQueue = blueButton();
    queueRow->addWidget(lblSessionQueue, 1);
    queueRow->addWidget(btnSessionQueue);
    form->addLayout(queueRow);
    btnGeneratePin = blueButton();
    form->addWidget(btnGeneratePin, 0, Qt::AlignRight);
    form->addStretch(1);
    views_->addWidget(pinView_);

    pinDetailsView_ = new QWidget;
    auto* result = new QVBoxLayout(pinDetailsView_);
    auto* resultTitle = new QLabel(pinFormText("new_session"));
    resultTitle->setFont(heading);
    result->addWidget(resultTitle);
    result->addWidget(new QLabel(pinFormText("option_1")));
    result->addWidget(new QLabel(pinFormText("tfOption1Desc1")));
    result->addWidget(new QLabel(pinFormText("pin_number")));
    btnPin = linkButton();
    result->addWidget(btnPin);
    result->addWidget(new QLabel(pinFormText("tfOption1Desc2")));
    result->addWidget(new QLabel(pinFormText("option_2")));
    result->addWidget(new QLabel(pinFormText("tfOption2Desc1")));
    result->addWidget(new QLabel(pinFormText("direct_url")));
    // No clicked connection is made for this button, so a single click does nothing and only a
    // double click reaches btnDirectUrlClick.
    auto* direct = new DoubleClickButton;
    direct->setFlat(true);
    direct->setStyleSheet(QStringLiteral("QPushButton { color: #1e90ff; text-align: left; border: none; }"));
    direct->onClick = [this](bool doubleClick) { btnDirectUrlClick(doubleClick); };
    btnDirectUrl = direct;
    result->addWidget(btnDirectUrl);
    result->addWidget(new QLabel(pinFormText("tfOption2Desc2")));
    auto* resultButtons = new QHBoxLayout;
    btnCopyUrlButton = blueButton();
    btnEmailUrlButton = blueButton();
    btnBack = blueButton();
    resultButtons->addWidget(btnCopyUrlButton);
    resultButtons->addWidget(btnEmailUrlButton);
    resultButtons->addStretch(1);
    resultButtons->addWidget(btnBack);
    result->addLayout(resultButtons);
    result->addWidget(new QLabel(pinFormText("aditional_info")));
    result->addStretch(1);
    views_->addWidget(pinDetailsView_);

    // Each connection uses this as its context, so it is dropped when the widget is destroyed.
    connect(btnGeneratePin, &QPushButton::clicked, this, [this] { btnGeneratePinClick(); });
    connect(btnSessionQueue, &QPushButton::clicked, this, [this] { btnSessionQueueClick(); });
    connect(btnPin, &QPushButton::clicked, this, [this] { btnCopyPin(); });
    connect(btnCopyUrlButton, &QPushButton::clicked, this, [this] { btnCopyUrl(); });
    connect(btnEmailUrlButton, &QPushButton::clicked, this, [this] { btnEmailUrl(); });
    connect(btnBack, &QPushButton::clicked, this, [this] { btnBackClick(); });
    // Runs last because it sets texts and state on the widgets created above.
    load();
}

GeneratePIN::~GeneratePIN() { link_->forget(); }

void GeneratePIN::load() {
    btnGeneratePin->setText(pinFormText("generate_pin"));
    btnCopyUrlButton->setText(pinFormText("copy").toUpper());
    btnEmailUrlButton->setText(pinFormText("email").toUpper());
    btnBack->setText(pinFormText("back_new_session"));
    btnSessionQueue->setText((pinFormText("change") + QStringLiteral("...")).toUpper());
    // No user data or no permissions: the queue button is disabled and the defaults come from an
    // empty TechPermission.
    const auto permissions = userData_ ? userData_->Permissions : nullptr;
    btnSessionQueue->setEnabled(permissions && permissions->isQueueSelectionAllowed());
    // The localized queue name is set only on the first load; later loads keep queue_.queueName
    // before the default policy runs.
    if (!queueNamed_) {
        queue_.queueName = NoxaLocalizedString("queue");
        queueNamed_ = true;
    }
    // Every load, and so every ResetView, returns to the form page.
    views_->setCurrentWidget(pinView_);
    for (LimitedNSTextField* field : {tfName, tfEmail, tfClient}) {
        // Each customer field is capped at 60 characters.
        field->setMaxLength(60);
        field->setTextFieldType(1);
    }
    const TechPermission none;
    const TechPermission& granted = permissions ? *permissions : none;
    GeneratePINModel::applyDefaultPolicy(queue_, granted);
    lblSessionQueue->setText(QString::fromStdString(GeneratePINModel::defaultQueueLabel(queue_, granted)));
}

void GeneratePIN::ResetView() {
    // load restores the default queue and the form page; the fields are emptied afterwards.
    load();
    tfName->clear();
    tfEmail->clear();
    tfClient->clear();
    tvProblemDescription->clear();
}

void GeneratePIN::HidePinViewDetails() { views_->setCurrentWidget(pinView_); }

bool GeneratePIN::showsPinDetails() const { return views_->currentWidget() == pinDetailsView_; }

void GeneratePIN::btnGeneratePinClick() {
    // An unacceptable e-mail shows an alert and sends nothing; the button stays enabled.
    if (!GeneratePINModel::isAcceptableEmail(tfEmail->text().toStdString())) {
        NoxaSheetAlert::showAlertWithType(1, QString(), QStringLiteral("\n") + pinFormText("please_enter_a_valid_email_adress_"),
                                          {pinFormText("ok")}, window(), nullptr);
        return;
    }
    // The button stays disabled until answerReceived or callFailed, so only one call runs at a
    // time.
    btnGeneratePin->setEnabled(false);
    const NewSessionCustomer customer{tfName->text().toStdString(), tfEmail->text().toStdString(),
                                      tfClient->text().toStdString(), tvProblemDescription->toPlainText().toStdString()};
    auto call = VuComServerComm::create(link_, userData_);
    call->addParamsDict(GeneratePINModel::requestFields(customer, queue_, NoxaLanguage::getCurrentLanguage()));
    // Holding the call keeps it alive and marks it as the current one; the handlers ignore any
    // call that is not this one.
    genNewSessionHttpClient_ = call;
    std::string url = webServiceURL_;
    // An empty page falls back to the endpoints manager's console address, or to an empty address
    // when it has none.
    if (url.empty()) url = noxa::NoxaEndpointsManager::sharedInstance().consoleWSURL().value_or("");
    call->callComServerURL(url);
}

void GeneratePIN::answerReceived(VuComServerComm& call, const std::string& answer) {
    // An answer from a call that is no longer current is ignored, and the button is left as it is.
    if (&call != genNewSessionHttpClient_.get()) return;
    genNewSessionHttpClient_.reset();
    btnGeneratePin->setEnabled(true);
    // A whitespace-only body counts as empty: "\r\n" leads to the generic error.
    if (answer.find_first_not_of(" \t\r\n") == std::string::npos) {
        noxa::log::error("Invalid response - empty body...");
        showGenericError();
        return;
    }
    const NewSessionOutcome outcome = NewSessionModel::readAnswer(answer, false, NewSessionModel::pinEntryAddress());
    using Kind = NewSessionOutcome::Kind;
    if (outcome.kind == Kind::Result) {
        // A result without a code leaves the form page showing, though a template it carries is
        // still stored.
        if (outcome.code) {
            btnPin->setText(QString::fromStdString(*outcome.code));
            btnDirectUrl->setText(QString::fromStdString(outcome.link.value_or("")));
            views_->setCurrentWidget(pinDetailsView_);
        }
        // The template is replaced only when the answer has one; otherwise the previous one stays
        // for the e-mail button.
        if (outcome.hasTemplate) {
            emailTemplateTo_ = outcome.templateTo;
            emailTemplateBody_ = outcome.templateBody;
            emailTemplateSubject_ = outcome.templateSubject;
        }
    } else if (outcome.kind == Kind::ErrorWithDetails) {
        // A question gets Yes and No; anything else gets a single OK. The first button opens
        // yesURL and any other opens noURL, so a lone OK opens yesURL.
        const QStringList buttons = outcome.choice ? QStringList{pinFormText("yes"), pinFormText("no")} : QStringList{pinFormText("ok")};
        // The guard keeps the sheet's answer from reaching a widget destroyed while the sheet was
        // open.
        QPointer<GeneratePIN> self(this);
        NoxaSheetAlert::showAlertWithType(1, pinFormText("error_"), QString::fromStdString(outcome.errorMessage), buttons,
                                          window(), [self, outcome](int response) {
                                              if (!self) return;
                                              const bool first = response == NoxaSheetAlert::kAlertFirstButtonReturn;
                                              const std::string& url = first ? outcome.yesURL : outcome.noURL;
                                              if (!url.empty()) self->open(url);
                                          });
    } else {
        // Any other outcome kind gets the generic error.
        showGenericError();
    }
}

void GeneratePIN::callFailed(VuComServerComm& call, const ComServerError& error) {
    if (&call != genNewSessionHttpClient_.get()) return;
    genNewSessionHttpClient_.reset();
    btnGeneratePin->setEnabled(true);
    // The failure is logged with its description, then handled like an unreadable answer.
    noxa::log::error("Generate new session failed - Error: {}", error.description);
    showGenericError();
}

void GeneratePIN::showGenericError() {
    NoxaSheetAlert::showAlertWithType(1, pinFormText("generate_pin"), pinFormText("error_generating_pin_please_try_again"),
                                      {pinFormText("ok")}, window(), nullptr);
}

void GeneratePIN::open(const std::string& url) {
    // With no opener set, the address is dropped silently.
    if (openAddress) openAddress(url);
}

// Copies the PIN as currently shown on its button.
void GeneratePIN::btnCopyPin() { QApplication::clipboard()->setText(btnPin->text()); }

void GeneratePIN::btnCopyUrl() { QApplication::clipboard()->setText(btnDirectUrl->text()); }

void GeneratePIN::btnEmailUrl() {
    // Uses the template from the last answer that carried one; before any such answer, all three
    // parts are empty.
    open(NewSessionModel::mailLink(emailTemplateTo_, emailTemplateSubject_, emailTemplateBody_));
}

void GeneratePIN::btnDirectUrlClick(bool doubleClick) {
    if (!doubleClick) return;
    const std::string url = btnDirectUrl->text().toStdString();
    // The link text comes from the server, so it is checked again before opening.
    if (!isBrowsableURL(url)) {
        noxa::log::warning("The session link is not a web address; not opened");
        return;
    }
    open(url);
}

void GeneratePIN::btnSessionQueueClick() {
    // The picker is created once, parented to the top-level window, and reused on later clicks.
    if (!sessionQueueController_) {
        sessionQueueController_ = new SessionQueueController(userData_, userData_ ? userData_->TechName : std::string(),
                                                             webServiceURL_, window());
        // The guard drops a choice that arrives after this widget is gone.
        QPointer<GeneratePIN> self(this);
        sessionQueueController_->onChoose = [self](const SessionQueueController::Choice& choice) {
            if (self) self->HandleSelectedQueueElement(choice.kind, choice.member);
        };
    }
    sessionQueueController_->Show();
}

void GeneratePIN::HandleSelectedQueueElement(ClassicQueueEntry::Kind kind,
                                             const std::optional<std::pair<std::string, std::string>>& member) {
    // The label is rebuilt from the queue after the choice has been applied.
    GeneratePINModel::applyChoice(queue_, kind, member);
    lblSessionQueue->setText(QString::fromStdString(GeneratePINModel::queueLabel(queue_)));
}

}  // namespace console
