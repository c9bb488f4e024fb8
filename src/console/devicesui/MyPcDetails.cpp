/*
 * Builds and fills the details pane for one device: a heading with a status icon, read-only facts,
 * connect, Wake-on-LAN and chat buttons, a warning strip, and editable customer fields.
 * showDetails takes all its text and flags from classicDeviceDetails and keeps the device's UID.
 * The connect and save buttons send that UID to the owner set as computersViewController_, while
 * the two icon buttons only ask the owner to act. Saving runs the four fields through
 * classicDetailsToSave, which either gives the map to save or leads to the invalid-email notice.
 */
#include "console/devicesui/MyPcDetails.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "console/devicesui/ClassicWindowPlacement.h"
#include "console/devicesui/NoxaDeviceDetailsViewController.h"
#include "console/widgets/LimitedNSTextField.h"
#include "console/widgets/NoxaButton.h"
#include "noxautils/dates/DateFormatter.h"
#include "noxautils/log/Log.h"

namespace console {

namespace {

// Makes the customer text fields. The length cap is set per field: 60 for the short fields and 500
// for the description.
LimitedNSTextField* detailsField(int maxLength) {
    auto* field = new LimitedNSTextField;
    field->setTextFieldType(1);
    field->setMaxLength(maxLength);
    return field;
}

// Makes a flat icon button whose icon is looked up by theme name, so it shows blank where the icon
// theme has no icon of that name.
QToolButton* detailsImage(const char* themeName, const QString& tip) {
    auto* button = new QToolButton;
    button->setIcon(QIcon::fromTheme(QString::fromLatin1(themeName)));
    button->setIconSize(QSize(24, 24));
    button->setAutoRaise(true);
    button->setToolTip(tip);
    return button;
}

}  // namespace

// The widgets are created in the initialiser list without parents; adding them to the layouts
// below reparents them to this widget, which then owns them.
MyPcDetails::MyPcDetails(QWidget* parent)
    : QWidget(parent),
      ivComputer_(new QLabel),
      lblPcDetailsName_(new QLabel),
      lblGroup_(new QLabel),
      lblName_(new QLabel),
      lblVersion_(new QLabel),
      lblNetwork_(new QLabel),
      lblLastConn_(new QLabel),
      lblLastAccess_(new QLabel),
      btnConnect_(new QPushButton(classicKeyText("connect"))),
      wolImage_(detailsImage("network-wireless", QStringLiteral("Wake-on-LAN"))),
      wolChatButton_(detailsImage("mail-message-new", QStringLiteral("Chat"))),
      lcWarningView_(new QWidget),
      lcWarningLabel_(new QLabel),
      tfClientName_(detailsField(60)),
      tfClientEmail_(detailsField(60)),
      tfClientNr_(detailsField(60)),
      tfClientComputerDesc_(detailsField(500)),
      btnClientSave_(new NoxaButton(classicKeyText("save"))) {
    auto* column = new QVBoxLayout(this);
    auto* heading = new QHBoxLayout;
    ivComputer_->setFixedSize(32, 32);
    heading->addWidget(ivComputer_);
    auto* title = new QLabel(classicKeyText("tab_pc_group_details").toUpper());
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    heading->addWidget(title);
    heading->addWidget(lblPcDetailsName_, 1);
    column->addLayout(heading);

    auto* facts = new QFormLayout;
    facts->addRow(classicKeyText("computer_group"), lblGroup_);
    facts->addRow(classicKeyText("computer_name"), lblName_);
    facts->addRow(classicKeyText("service_version"), lblVersion_);
    facts->addRow(classicKeyText("computer_network"), lblNetwork_);
    facts->addRow(classicKeyText("last_seen"), lblLastConn_);
    facts->addRow(classicKeyText("last_access"), lblLastAccess_);
    column->addLayout(facts);

    auto* actions = new QHBoxLayout;
    actions->addWidget(btnConnect_);
    actions->addWidget(wolImage_);
    actions->addWidget(wolChatButton_);
    actions->addStretch(1);
    column->addLayout(actions);

    // The warning strip has its own tinted background and wrapping label, and showDetails hides it
    // unless the device has a warning.
    auto* warning = new QVBoxLayout(lcWarningView_);
    lcWarningLabel_->setWordWrap(true);
    warning->addWidget(lcWarningLabel_);
    lcWarningView_->setStyleSheet(QStringLiteral("background: #fff4d6;"));
    column->addWidget(lcWarningView_);

    auto* block = new QLabel(classicKeyText("client_details"));
    block->setFont(bold);
    column->addWidget(block);
    auto* hint = new QLabel(classicKeyText("client_details_desc"));
    hint->setWordWrap(true);
    column->addWidget(hint);
    auto* customer = new QFormLayout;
    customer->addRow(classicKeyText("name"), tfClientName_);
    customer->addRow(classicKeyText("email"), tfClientEmail_);
    customer->addRow(classicKeyText("customer"), tfClientNr_);
    customer->addRow(classicKeyText("computer_description"), tfClientComputerDesc_);
    column->addLayout(customer);
    column->addWidget(btnClientSave_, 0, Qt::AlignRight);
    column->addStretch(1);

    // Every button does nothing while no owner is set.
    connect(btnConnect_, &QAbstractButton::clicked, this, [this] { btnConnectClick(); });
    connect(btnClientSave_, &QAbstractButton::clicked, this, [this] { btnClientSaveClick(); });
    connect(wolImage_, &QAbstractButton::clicked, this, [this] {
        if (computersViewController_) computersViewController_->handleWakeOnLanClick();
    });
    connect(wolChatButton_, &QAbstractButton::clicked, this, [this] {
        if (computersViewController_) computersViewController_->handleChatToServerClick();
    });
}

// Dates reach the details as human-readable text through the formatter callback. The stored UID is
// replaced first, so a later connect or save refers to this device.
void MyPcDetails::showDetails(const Computer& computer, bool canEdit) {
    const auto details = classicDeviceDetails(computer, canEdit, [](noxa::WallTime date) {
        return noxa::DateFormatter::humanReadableFormatter().format(date);
    });
    serverUid_ = details.serverUid;
    const auto q = [](const std::string& text) { return QString::fromStdString(text); };
    lblPcDetailsName_->setText(q(details.heading));
    lblGroup_->setText(q(details.group));
    lblName_->setText(q(details.name));
    lblVersion_->setText(q(details.version));
    lblNetwork_->setText(q(details.network));
    lblLastConn_->setText(q(details.lastConnection));
    lblLastAccess_->setText(q(details.lastAccess));
    ivComputer_->setPixmap(QPixmap::fromImage(deviceStatusImage(computer.status(), 32)));
    wolImage_->setVisible(details.wakeOnLanShown);
    btnConnect_->setEnabled(details.connectEnabled);
    // The colour arrives as hex digits without the hash, which is added here; for example,
    // "1a7f37" gives background-color: #1a7f37.
    btnConnect_->setStyleSheet(QStringLiteral("background-color: #%1; color: white; padding: 4px 16px; border: none;")
                                   .arg(q(details.connectColour)));
    const std::pair<LimitedNSTextField*, const std::string*> fields[] = {
        {tfClientName_, &details.customerName},
        {tfClientEmail_, &details.customerEmail},
        {tfClientNr_, &details.customerNumber},
        {tfClientComputerDesc_, &details.customerDescription}};
    // One editable flag governs all four customer fields together; when editing is not allowed,
    // they still show their values but cannot be changed.
    for (const auto& [field, value] : fields) {
        field->setText(q(*value));
        field->setReadOnly(!details.editable);
    }
    // Without a warning, the strip is hidden and its label is emptied.
    lcWarningView_->setVisible(details.warning.has_value());
    lcWarningLabel_->setText(q(details.warning.value_or("")));
}

void MyPcDetails::btnConnectClick() {
    if (computersViewController_) computersViewController_->connectToServer(serverUid_);
}

// The four fields are read and checked even when no owner is set. An empty result from
// classicDetailsToSave is treated as a bad email, so the owner shows the alert instead of saving.
void MyPcDetails::btnClientSaveClick() {
    const auto saved = classicDetailsToSave(tfClientName_->text().toStdString(), tfClientEmail_->text().toStdString(),
                                            tfClientNr_->text().toStdString(),
                                            tfClientComputerDesc_->text().toStdString());
    if (!computersViewController_) return;
    if (!saved) {
        computersViewController_->handleInvalidCustomerEmail();
        return;
    }
    computersViewController_->savePCDetails(*saved, serverUid_);
}

}  // namespace console
