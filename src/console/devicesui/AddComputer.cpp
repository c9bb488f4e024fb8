/*
 * A Qt form for adding a computer. The technician fills in the computer and customer details,
 * group, device type, expiry dates and number of installations; Generate Link then sends one
 * request to the console web service and shows the returned PIN, installation link and mail texts.
 * Values are gathered by form(), checked by classicAddDeviceError and turned into parameters by
 * classicAddDeviceParameters. Answers return through Link, which forwards only calls for the
 * current addPc_, so the answer to a replaced request is ignored. ClearForm sets the defaults and
 * runs once at construction.
 */
#include "console/devicesui/AddComputer.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "console/backend/VuComServerComm.h"
#include "console/common/NoxaLanguage.h"
#include "console/devices/DeviceActionRules.h"
#include "console/devices/MyComputersModel.h"
#include "console/devicesui/ClassicDeviceWindows.h"
#include "console/devicesui/ClassicWindowPlacement.h"
#include "console/signin/UserData.h"
#include "console/widgets/LimitedNSTextField.h"
#include "console/widgets/NoxaSheetAlert.h"
#include "noxautils/endpoints/NoxaEndpointsManager.h"
#include "noxautils/log/Log.h"
#include "noxautils/strings/TextUtils.h"
#include "platform/Clock.h"
#include "platform/URLOpener.h"

namespace console {

namespace {

// Default link expiry: ClearForm sets the link picker to now plus 7 days, for example the 1st of a
// month gives the 8th.
constexpr int kLinkLifetimeDays = 7;

// Each text field limits its input to maxLength characters.
LimitedNSTextField* addFormField(int maxLength) {
    auto* field = new LimitedNSTextField;
    field->setTextFieldType(1);
    field->setMaxLength(maxLength);
    return field;
}

// Reads the time from platform::Clock, the same clock btnGenerateLinkClick passes to
// classicAddDeviceError, at millisecond precision.
QDateTime wallNowAsQt() {
    const auto now = platform::Clock::shared()->wallNow();
    return QDateTime::fromMSecsSinceEpoch(
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count());
}

// The inverse of wallNowAsQt; precision below a millisecond is lost.
std::chrono::system_clock::time_point fromQt(const QDateTime& when) {
    return std::chrono::system_clock::time_point(std::chrono::milliseconds(when.toMSecsSinceEpoch()));
}

void copyToPasteboard(const QString& text) {
    auto* clipboard = QGuiApplication::clipboard();
    // Without a clipboard the copy is skipped silently.
    if (!clipboard) return;
    clipboard->clear();
    clipboard->setText(text);
}

}  // namespace

// The request's delegate, held weakly by the request.
class AddComputer::Link final : public VuComServerCommDelegate {
public:
    explicit Link(AddComputer& form) : form_(form) {}
    // Matching the call against addPc_ drops answers from requests that a later click has
    // replaced.
    void VuComServerCommResponseReceived(VuComServerComm& call, const std::string& response) override {
        if (&call == form_.addPc_.get()) form_.responseReceived(response);
    }
    void VuComServerCommRequestFailed(VuComServerComm& call, const ComServerError&) override {
        if (&call == form_.addPc_.get()) form_.requestFailed();
    }

private:
    AddComputer& form_;
};

AddComputer::AddComputer(QWidget* parent)
    : QWidget(parent),
      link_(std::make_shared<Link>(*this)),
      tbComputerName_(addFormField(50)),
      tbClientName_(addFormField(50)),
      tbClientEmail_(addFormField(60)),
      tbClientNumber_(addFormField(50)),
      dpExpirationLink_(new QDateTimeEdit),
      dpExpirationPc_(new QDateTimeEdit),
      cbLinkNeverExpires_(new QCheckBox(classicKeyText("never_expires"))),
      cbPcNeverExpires_(new QCheckBox(classicKeyText("computer_never_expires"))),
      cbInstallationsNumber_(new QComboBox),
      cbDeviceType_(new QComboBox),
      btnGroup_(new QPushButton(classicKeyText("root"))),
      btnGenerateLink_(new QPushButton(classicKeyText("generate_link"))),
      generatedLinkView_(new QWidget),
      btnPin_(new QPushButton),
      btnLink_(new QPushButton) {
    auto* column = new QVBoxLayout(this);
    auto* title = new QLabel(classicKeyText("add_new_computer"));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    column->addWidget(title);
    column->addWidget(new QLabel(classicKeyText("new_computer_insert_info")));

    // Both pickers show only the date, though the full date and time is kept and sent.
    for (auto* picker : {dpExpirationLink_, dpExpirationPc_}) {
        picker->setCalendarPopup(true);
        picker->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    }
    // Offers 1 to kClassicMaxInstallations. The box is editable, so other text can be typed; it is
    // checked later by classicAddDeviceError.
    for (int count = 1; count <= kClassicMaxInstallations; ++count) cbInstallationsNumber_->addItem(QString::number(count));
    cbInstallationsNumber_->setEditable(true);
    cbDeviceType_->setEditable(true);
    // Items follow kDeviceTypeKeys, and form() uses the item's index as the device type.
    for (const char* key : kDeviceTypeKeys) cbDeviceType_->addItem(classicKeyText(key));
    cbDeviceType_->setCurrentIndex(0);
    const auto pickerRow = [](QDateTimeEdit* picker, QCheckBox* box) {
        auto* row = new QHBoxLayout;
        row->addWidget(picker);
        row->addSpacing(20);
        row->addWidget(box);
        row->addStretch(1);
        return row;
    };
    auto* form = new QFormLayout;
    form->addRow(classicKeyText("computer_name"), tbComputerName_);
    form->addRow(classicKeyText("customer_name"), tbClientName_);
    form->addRow(classicKeyText("customer_email"), tbClientEmail_);
    form->addRow(classicKeyText("customer_number"), tbClientNumber_);
    form->addRow(classicKeyText("group"), btnGroup_);
    form->addRow(classicKeyText("device_type"), cbDeviceType_);
    form->addRow(classicKeyText("link_expiration_date"), pickerRow(dpExpirationLink_, cbLinkNeverExpires_));
    form->addRow(classicKeyText("computer_expiration"), pickerRow(dpExpirationPc_, cbPcNeverExpires_));
    form->addRow(classicKeyText("number_of_installations"), cbInstallationsNumber_);
    column->addLayout(form);
    btnGenerateLink_->setStyleSheet(QStringLiteral("color: white; background-color: #0079aa; padding: 4px 12px;"));
    column->addWidget(btnGenerateLink_, 0, Qt::AlignRight);

    auto* results = new QFormLayout(generatedLinkView_);
    auto* copyLink = new QPushButton(classicKeyText("copy").toUpper());
    auto* emailLink = new QPushButton(classicKeyText("email").toUpper());
    for (auto* button : {copyLink, emailLink}) {
        button->setStyleSheet(QStringLiteral("color: white; background-color: #0079aa; padding: 4px 12px;"));
    }
    results->addRow(new QLabel(classicKeyText("computer_pin_code")));
    results->addRow(classicKeyText("pin_code"), btnPin_);
    results->addRow(classicKeyText("installation_link"), btnLink_);
    results->addRow(new QLabel(classicKeyText("take_this_link_")));
    auto* mailRow = new QHBoxLayout;
    mailRow->addWidget(new QLabel(classicKeyText("copy_to_clioboard_")));
    mailRow->addWidget(copyLink);
    mailRow->addWidget(emailLink);
    results->addRow(mailRow);
    // The results panel stays hidden until an answer brings at least one value.
    generatedLinkView_->hide();
    column->addWidget(generatedLinkView_);
    column->addStretch(1);

    connect(btnGroup_, &QAbstractButton::clicked, this, [this] { btnChooseGroupClick(); });
    connect(btnGenerateLink_, &QAbstractButton::clicked, this, [this] { btnGenerateLinkClick(); });
    connect(cbLinkNeverExpires_, &QAbstractButton::clicked, this, [this] { cbLinkNeverExpiresClick(); });
    connect(cbPcNeverExpires_, &QAbstractButton::clicked, this, [this] { cbPcNeverExpiresClick(); });
    connect(btnPin_, &QAbstractButton::clicked, this, [this] { btnPinClick(); });
    connect(btnLink_, &QAbstractButton::clicked, this, [this] { btnCopyLinkClick(); });
    connect(copyLink, &QAbstractButton::clicked, this, [this] { btnCopyLinkClick(); });
    connect(emailLink, &QAbstractButton::clicked, this, [this] { btnEmailLinkClick(); });
    ClearForm();
}

AddComputer::~AddComputer() = default;

void AddComputer::ClearForm() {
    for (auto* field : {tbComputerName_, tbClientName_, tbClientEmail_, tbClientNumber_}) field->clear();
    cbInstallationsNumber_->setCurrentIndex(0);
    const QDateTime now = wallNowAsQt();
    // Link expiry starts enabled. Computer expiry starts at now but disabled, because "never
    // expires" starts checked.
    dpExpirationLink_->setDateTime(now.addDays(kLinkLifetimeDays));
    dpExpirationPc_->setDateTime(now);
    cbLinkNeverExpires_->setChecked(false);
    dpExpirationLink_->setEnabled(true);
    cbPcNeverExpires_->setChecked(true);
    dpExpirationPc_->setEnabled(false);
}

void AddComputer::btnChooseGroupClick() {
    // The group chooser is created once and reused. Its data model and callback are set again on
    // each click, so it always sees the current computersModel_.
    if (!addToGroupController_) addToGroupController_ = std::make_unique<AddToGroupController>();
    addToGroupController_->setDataModel(
        computersModel_, [this](const std::shared_ptr<ComputerGroup>& group, const std::string& path) {
            updateDestinationGroupLbl(group ? group->ID : std::nullopt, path);
        });
    addToGroupController_->showView(mainWindow_);
}

void AddComputer::updateDestinationGroupLbl(const OptionalText& groupId, const std::string& path) {
    // Only a confirmed group is sent, so the button and the request agree.
    confirmedGroupId_ = groupId;
    // An empty path leaves the button text as it was. The id may be empty, and it is stored either
    // way.
    if (noxa::hasContent(path)) btnGroup_->setText(QString::fromStdString(path));
}

// Expiry dates are included only when their "never expires" box is unchecked.
ClassicAddDeviceForm AddComputer::form() const {
    ClassicAddDeviceForm values;
    values.computerName = tbComputerName_->text().toStdString();
    values.clientName = tbClientName_->text().toStdString();
    values.clientEmail = tbClientEmail_->text().toStdString();
    values.clientNumber = tbClientNumber_->text().toStdString();
    if (!cbLinkNeverExpires_->isChecked()) values.linkExpiration = fromQt(dpExpirationLink_->dateTime());
    if (!cbPcNeverExpires_->isChecked()) values.pcExpiration = fromQt(dpExpirationPc_->dateTime());
    values.installations = cbInstallationsNumber_->currentText().toStdString();
    const int type = cbDeviceType_->currentIndex();
    // The device type is set only while the editable box's text still equals the item at its
    // index. Example: index 2 with typed text that differs from item 2 leaves deviceType unset.
    if (type >= 0 && cbDeviceType_->currentText() == cbDeviceType_->itemText(type)) values.deviceType = type;
    values.groupId = confirmedGroupId_;
    return values;
}

// The checks run in order: form errors first, then a missing web service URL. Only then is addPc_
// replaced with a new request, which drops any earlier one's answer.
void AddComputer::btnGenerateLinkClick() {
    const ClassicAddDeviceForm values = form();
    if (const auto error = classicAddDeviceError(values, platform::Clock::shared()->wallNow())) {
        showMessage(NoxaLocalizedString(*error));
        return;
    }
    const auto url = noxa::NoxaEndpointsManager::sharedInstance().consoleWSURL();
    if (!url) {
        noxa::log::error("AddPcs - no console web service");
        showMessage(NoxaLocalizedString("error_adding_computer"));
        return;
    }
    addPc_ = VuComServerComm::create(link_, userData_);
    for (const auto& [name, value] : classicAddDeviceParameters(values, NoxaLanguage::getCurrentLanguage())) {
        addPc_->addParam(name, value);
    }
    addPc_->callComServerURL(*url);
}

void AddComputer::responseReceived(const std::string& answer) {
    const auto read = readClassicAddDeviceAnswer(answer);
    // An answer that cannot be read shows nothing and leaves the form unchanged.
    if (!read) return;
    if (!read->success) {
        noxa::log::info("Error Adding PC - {}", answer);
        showMessage(noxa::hasContent(read->errorMessage) ? read->errorMessage
                                                         : NoxaLocalizedString("error_adding_computer"));
        return;
    }
    // Only non-empty values overwrite earlier ones, so the PIN, link and mail texts from a
    // previous success can remain.
    if (!read->pin.empty()) btnPin_->setText(QString::fromStdString(read->pin));
    if (!read->link.empty()) btnLink_->setText(QString::fromStdString(read->link));
    if (!read->subject.empty()) mailToSubject_ = read->subject;
    if (!read->body.empty()) mailToBody_ = read->body;
    generatedLinkView_->setVisible(!read->pin.empty() || !read->link.empty() || !read->subject.empty() ||
                                   !read->body.empty());
}

void AddComputer::requestFailed() {
    noxa::log::info("AddPcs - VuComServerCommRequestFailed");
    showMessage(NoxaLocalizedString("error_adding_computer"));
}

void AddComputer::showMessage(const std::string& text) {
    // The alert is attached to mainWindow_ when set, otherwise to this widget's own top-level
    // window.
    NoxaSheetAlert::showAlertWithType(1, QString(), QStringLiteral("\n") + QString::fromStdString(text),
                                      {classicKeyText("ok")}, mainWindow_ ? mainWindow_ : window(), nullptr);
}

// The picker stays enabled exactly while its "never expires" box is unchecked.
void AddComputer::cbLinkNeverExpiresClick() { dpExpirationLink_->setEnabled(!cbLinkNeverExpires_->isChecked()); }

void AddComputer::cbPcNeverExpiresClick() { dpExpirationPc_->setEnabled(!cbPcNeverExpires_->isChecked()); }

void AddComputer::btnPinClick() { copyToPasteboard(btnPin_->text()); }

void AddComputer::btnCopyLinkClick() { copyToPasteboard(btnLink_->text()); }

// Uses the subject and body from the last successful answer, which are empty before any answer
// arrives.
void AddComputer::btnEmailLinkClick() { platform::URLOpener::open(classicMailLink(mailToSubject_, mailToBody_)); }

}  // namespace console
