/*
 * Builds two sheets for adding a device. The first collects a device name, group, customer texts,
 * device type, number of installations and two expiry days, then checks the name and the e-mail.
 * It turns the form into ordered parameters with `addDeviceParameters` and passes them to the
 * caller's callback exactly once. The second shows the PIN and link it is given, copies either one
 * to the clipboard when clicked, and can open a new mail with the given subject and body. Both
 * sheets paint their own backdrop and close themselves through `dismissFromParentVC`.
 */
#include "console/devicesui/NoxaAddDeviceViewController.h"

#include <QClipboard>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include <ctime>

#include "console/common/NoxaLanguage.h"
#include "console/devices/DeviceActionRules.h"
#include "console/devicesui/NoxaSelectGroupViewController.h"
#include "console/widgets/KitAppearance.h"
#include "console/widgets/NamedColors.h"
#include "console/widgets/NoxaButton.h"
#include "console/widgets/NoxaCheckBox.h"
#include "console/widgets/NoxaDatePicker.h"
#include "console/widgets/NoxaPopUpButton.h"
#include "console/widgets/NoxaTextField.h"
#include "console/widgets/UnopenedAlert.h"
#include "noxautils/log/Log.h"
#include "noxautils/uiqt/IconSource.h"

namespace console {

namespace {

// Localises the key and converts the result to a `QString` for labels and titles.
QString addDeviceText(const std::string& key) { return QString::fromStdString(NoxaLocalizedString(key)); }

// Lets "no error" stay absent while an error key becomes its localised text, which is the shape
// the text fields' validate blocks return.
std::optional<std::string> translatedKey(const std::optional<std::string>& key) {
    if (!key) return std::nullopt;
    return NoxaLocalizedString(*key);
}

// The picker's day in the form the back end reads.
std::optional<std::string> pickedDay(const NoxaDatePicker& picker, const NoxaCheckBox& neverExpires) {
    // A ticked "never expires" box wins over whatever day the picker holds, so no expiry day is
    // sent; a picker with no date also sends none.
    if (neverExpires.isChecked() || !picker.date()) return std::nullopt;
    // Gives a zero-padded year-month-day text, the same form that `localDay` parses back.
    return picker.date()->date().toString(QStringLiteral("yyyy-MM-dd")).toStdString();
}

// The sheet's backdrop is see-through, and black on a desktop without a
// compositor: each sheet paints its own panel in the alerts' colour, so its
// title and labels read on either.
void paintOwnPanel(QWidget& sheet) {
    // Without auto-fill the widget does not paint its palette's Window colour, so the colour set
    // below would have no effect.
    sheet.setAutoFillBackground(true);
    QPalette panel = sheet.palette();
    // The palette's current Window colour is passed as the last argument, so that colour is used
    // when no alert colour can be resolved.
    panel.setColor(QPalette::Window, namedColor("alert_background", appearanceOf(sheet), panel.color(QPalette::Window)));
    sheet.setPalette(panel);
}

QDateTime localDay(const std::string& day) {
    // Turns a year-month-day text into that day at local midnight; text that does not parse gives
    // an invalid date and so an invalid `QDateTime`.
    return QDateTime(QDate::fromString(QString::fromStdString(day), QStringLiteral("yyyy-MM-dd")), QTime(0, 0));
}

}  // namespace

// The child widgets are created without parents and are reparented to the sheet when the layouts
// below, installed on `this`, take them in.
NoxaAddDeviceViewController::NoxaAddDeviceViewController(std::shared_ptr<ComputerGroup> rootDevicesGroup,
                                                         std::shared_ptr<ComputerGroup> selectedGroup,
                                                         OnSuccess onSuccess, QWidget* parent)
    : NoxaViewController(parent),
      rootDevicesGroup_(std::move(rootDevicesGroup)),
      onSuccess_(std::move(onSuccess)),
      computerNameTextField_(new NoxaTextField),
      customerNameTextField_(new NoxaTextField),
      customerEmailTextField_(new NoxaTextField),
      customerNumberTextField_(new NoxaTextField),
      groupsButton_(new NoxaPopUpStyleButton),
      deviceTypeButton_(new NoxaPopUpButton),
      numberOfInstallationsButton_(new NoxaPopUpButton),
      linkExpirationDatePicker_(new NoxaDatePicker),
      computerExpirationDatePicker_(new NoxaDatePicker),
      linkNeverExpiresCheckBox_(new NoxaCheckBox(addDeviceText("add_device_never_expires"))),
      computerNeverExpiresCheckBox_(new NoxaCheckBox(addDeviceText("add_device_never_expires"))),
      generateLinkButton_(new NoxaButton(addDeviceText("add_device_generate_link"))) {
    paintOwnPanel(*this);
    setMinimumWidth(460);
    auto* column = new QVBoxLayout(this);
    auto* title = new QLabel(addDeviceText("devices_add_device"));
    QFont bold = title->font();
    bold.setBold(true);
    // Makes the title 1.2 times the label's normal point size, for example 12 pt becomes 14.4 pt.
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    title->setFont(bold);
    column->addWidget(title);

    auto* form = new QFormLayout;
    form->addRow(addDeviceText("add_device_device_name"), computerNameTextField_);
    form->addRow(addDeviceText("computer_group"), groupsButton_);
    form->addRow(addDeviceText("add_device_customer_name"), customerNameTextField_);
    form->addRow(addDeviceText("add_device_customer_email"), customerEmailTextField_);
    form->addRow(addDeviceText("customer"), customerNumberTextField_);
    form->addRow(addDeviceText("add_device_type"), deviceTypeButton_);
    form->addRow(addDeviceText("add_device_installations"), numberOfInstallationsButton_);
    // The picker gets stretch factor 1 so it takes the row's spare width, and the check box keeps
    // its natural width beside it.
    const auto datesRow = [](NoxaDatePicker* picker, NoxaCheckBox* box) {
        auto* row = new QHBoxLayout;
        row->addWidget(picker, 1);
        row->addWidget(box);
        return row;
    };
    form->addRow(addDeviceText("add_device_link_expires"), datesRow(linkExpirationDatePicker_, linkNeverExpiresCheckBox_));
    form->addRow(addDeviceText("add_device_device_expires"),
                 datesRow(computerExpirationDatePicker_, computerNeverExpiresCheckBox_));
    column->addLayout(form);

    // The name field reports the localised error from `deviceNameError`, or nothing when the name
    // passes.
    computerNameTextField_->setValidateBlock(
        [](const std::string& text) { return translatedKey(deviceNameError(text, true)); });
    customerEmailTextField_->setValidateBlock(
        [](const std::string& text) { return translatedKey(emailError(text)); });

    // The order of `kDeviceTypeKeys` fixes the item indices, and `generateLinkAction` sends the
    // selected index, so the list and `addDeviceParameters` must agree on that order.
    for (const char* key : kDeviceTypeKeys) deviceTypeButton_->addItemWithTitle(addDeviceText(key));
    deviceTypeButton_->setSelectedItemIndex(0);
    // Item i shows the count i+1, so index 0 is one installation and the last index is
    // `kMaxInstallations` minus one.
    for (int count = 1; count <= kMaxInstallations; ++count) {
        numberOfInstallationsButton_->addItemWithTitle(QString::number(count));
    }
    numberOfInstallationsButton_->setSelectedItemIndex(0);
    // A null starting group falls back to the root group, so the button starts with a path
    // whenever a root is given.
    setSelectedGroup(selectedGroup ? std::move(selectedGroup) : rootDevicesGroup_);

    // One reading of the clock serves the minimum and both defaults.
    const std::time_t now = std::time(nullptr);
    // Offset 0 gives today's local day; both pickers use it as their minimum, and the two defaults
    // are computed from the same `now`.
    const QDateTime today = localDay(localDayAfter(now, 0));
    for (auto* picker : {linkExpirationDatePicker_, computerExpirationDatePicker_}) picker->setMinDate(today);
    // The link's default day is the local day `kLinkLifetimeSeconds` after now; the device's
    // default below uses `kDeviceLifetimeSeconds` the same way.
    linkExpirationDatePicker_->setDate(localDay(localDayAfter(now, kLinkLifetimeSeconds)));
    computerExpirationDatePicker_->setDate(localDay(localDayAfter(now, kDeviceLifetimeSeconds)));

    auto* buttons = new QHBoxLayout;
    auto* cancel = new NoxaButton(addDeviceText("cancel"));
    cancel->setIsSecondary(true);
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(generateLinkButton_);
    column->addLayout(buttons);

    // Resizes the sheet to its finished layout before it is shown.
    adjustSize();
    // Each connection uses the sheet as its context object, so the lambdas capturing `this` are
    // disconnected when the sheet is destroyed.
    QObject::connect(groupsButton_, &QAbstractButton::clicked, this, [this] { groupsAction(); });
    QObject::connect(linkNeverExpiresCheckBox_, &QAbstractButton::clicked, this, [this] { linkNeverExpiresAction(); });
    QObject::connect(computerNeverExpiresCheckBox_, &QAbstractButton::clicked, this,
                     [this] { computerNeverExpiresAction(); });
    QObject::connect(cancel, &QAbstractButton::clicked, this, [this] { cancelAction(); });
    QObject::connect(generateLinkButton_, &QAbstractButton::clicked, this, [this] { generateLinkAction(); });
    // Marks the device name field as the sheet's default control.
    setDefaultControl(computerNameTextField_);
}

NoxaAddDeviceViewController::~NoxaAddDeviceViewController() = default;

void NoxaAddDeviceViewController::setSelectedGroup(std::shared_ptr<ComputerGroup> group) {
    selectedGroup_ = std::move(group);
    // A null group shows an empty button title instead of a path.
    groupsButton_->setText(QString::fromStdString(selectedGroup_ ? selectedGroup_->shownNamePath() : ""));
}

void NoxaAddDeviceViewController::groupsAction() {
    // The picker's callback can run after this sheet is gone; the `QPointer` becomes null then, so
    // the callback skips the update.
    QPointer<NoxaAddDeviceViewController> self(this);
    // An earlier picker is handed to Qt's deferred deletion instead of being destroyed at once,
    // because it may still be inside its own event handling.
    if (picker_) picker_.release()->deleteLater();
    picker_ = std::make_unique<NoxaSelectGroupViewController>(rootDevicesGroup_, selectedGroup_, false,
                                                              [self](const std::shared_ptr<ComputerGroup>& group) {
                                                                  if (self) self->setSelectedGroup(group);
                                                              });
    // The new picker stays owned by `picker_` until the next click replaces it or this sheet is
    // destroyed.
    picker_->presentFromParentVC(this);
}

void NoxaAddDeviceViewController::linkNeverExpiresAction() {
    // The date picker is enabled only while its "never expires" box is unticked; the same rule
    // applies to the device date below.
    linkExpirationDatePicker_->setPickerEnabled(!linkNeverExpiresCheckBox_->isChecked());
}

void NoxaAddDeviceViewController::computerNeverExpiresAction() {
    computerExpirationDatePicker_->setPickerEnabled(!computerNeverExpiresCheckBox_->isChecked());
}

void NoxaAddDeviceViewController::cancelAction() { dismissFromParentVC(); }

void NoxaAddDeviceViewController::generateLinkAction() {
    // The e-mail is checked only once the name passes.
    if (!computerNameTextField_->validate()) return;
    // A failed check returns before anything is read, so the sheet stays open for correction.
    if (!customerEmailTextField_->validate()) return;
    AddDeviceForm form;
    form.name = computerNameTextField_->text().toStdString();
    // With no selected group the form carries no group ID.
    form.groupId = selectedGroup_ ? selectedGroup_->ID : std::nullopt;
    form.customerName = customerNameTextField_->text().toStdString();
    form.customerEmail = customerEmailTextField_->text().toStdString();
    form.customerNumber = customerNumberTextField_->text().toStdString();
    form.linkExpiryDay = pickedDay(*linkExpirationDatePicker_, *linkNeverExpiresCheckBox_);
    form.deviceExpiryDay = pickedDay(*computerExpirationDatePicker_, *computerNeverExpiresCheckBox_);
    // A negative index, meaning no item is selected, is clamped to 0, so -1 becomes the first
    // item.
    form.installationsIndex = int(std::max<int64_t>(0, numberOfInstallationsButton_->selectedItemIndex()));
    form.deviceTypeIndex = int(std::max<int64_t>(0, deviceTypeButton_->selectedItemIndex()));
    // Builds the ordered parameter list the callback receives.
    const auto params = addDeviceParameters(form);
    // The handler may end the sheet's owner; keep what is needed first.
    const auto onSuccess = onSuccess_;
    // Clearing the stored callback means a second click can never deliver the parameters again.
    onSuccess_ = nullptr;
    // The sheet is closed before the callback runs, and the callback works only on the local
    // copies made above.
    dismissFromParentVC();
    if (onSuccess) onSuccess(params);
}

// The PIN and link buttons use the texts themselves as their titles, so clicking the visible value
// copies it.
NoxaAddDeviceResultsViewController::NoxaAddDeviceResultsViewController(std::string pin, std::string link,
                                                                       std::string emailSubject, std::string emailBody,
                                                                       QWidget* parent)
    : NoxaViewController(parent),
      pin_(std::move(pin)),
      link_(std::move(link)),
      emailSubject_(std::move(emailSubject)),
      emailBody_(std::move(emailBody)),
      pinButton_(new NoxaButton(QString::fromStdString(pin_))),
      linkButton_(new NoxaButton(QString::fromStdString(link_))),
      emailButton_(new NoxaButton) {
    paintOwnPanel(*this);
    setMinimumWidth(460);
    auto* column = new QVBoxLayout(this);
    auto* title = new QLabel(addDeviceText("add_device_link_ready"));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    column->addWidget(title);
    auto* hint = new QLabel(addDeviceText("add_device_click_to_copy"));
    hint->setWordWrap(true);
    column->addWidget(hint);
    auto* form = new QFormLayout;
    form->addRow(addDeviceText("add_device_pin"), pinButton_);
    form->addRow(addDeviceText("add_device_link"), linkButton_);
    for (auto* button : {pinButton_, linkButton_}) button->setIsSecondary(true);
    column->addLayout(form);

    // The mail icon uses the borderless button text colour of the current appearance, with a fixed
    // blue as the fallback.
    const QColor mailColor = namedColor("borderless_button_text", appearanceOf(*this), QColor(0x2f, 0x7d, 0xe1));
    emailButton_->setIcon(QPixmap::fromImage(noxa::ui::iconImage("section_mail_outgoing", 20, mailColor)));
    emailButton_->setText(addDeviceText("add_device_send_email"));
    emailButton_->setIsSecondary(true);
    auto* ok = new NoxaButton(addDeviceText("ok"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(emailButton_);
    buttons->addStretch(1);
    buttons->addWidget(ok);
    column->addLayout(buttons);

    QObject::connect(pinButton_, &QAbstractButton::clicked, this, [this] { pinButtonPressed(); });
    QObject::connect(linkButton_, &QAbstractButton::clicked, this, [this] { linkButtonPressed(); });
    QObject::connect(emailButton_, &QAbstractButton::clicked, this, [this] { sendEmailButtonPressed(); });
    QObject::connect(ok, &QAbstractButton::clicked, this, [this] { okButtonPressed(); });
    // The OK button is the default control, and the sheet is resized only after every layout has
    // been added.
    setDefaultControl(ok);
    adjustSize();
}

void NoxaAddDeviceResultsViewController::sendEmailButtonPressed() {
    // The failure callback owns the alert function captured by value; it logs the failure and then
    // shows the notice over this sheet.
    openOnDesktop(DesktopItem::mailMessage, installMailLink(emailSubject_, emailBody_),
                  [tell = unopenedAlertOver(this)](const UnopenedNotice& notice) {
                      noxa::log::error("Can't open email");
                      tell(notice);
                  });
}

void NoxaAddDeviceResultsViewController::copyTextToClipboard(const std::string& text) {
    auto* clipboard = QGuiApplication::clipboard();
    // Without an application clipboard the copy is logged and dropped, and nothing else happens.
    if (!clipboard) {
        noxa::log::error("Can't copy text to the general pasteboard");
        return;
    }
    // Clearing first means no earlier content of another type remains next to the new text.
    clipboard->clear();
    clipboard->setText(QString::fromStdString(text));
}

}  // namespace console
