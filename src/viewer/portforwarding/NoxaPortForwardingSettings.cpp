/*
 * Builds and runs the dialog that edits one port-forwarding rule. `setSettingItem` copies the rule
 * it is given and fills the fields from that copy through `PortForwardingFields::of`. OK reads the
 * fields back into the copy with `readInto`: on the first failed check it shows that error and
 * stays open, otherwise it tells the delegate, closes, and then shows the warnings one after
 * another over the parent window. Cancel and every other reject path tell the delegate to discard.
 * Every message comes from a language key, with "#viewer#" replaced by the application name.
 */
#include "viewer/portforwarding/NoxaPortForwardingSettings.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "noxautils/uiqt/AlertIcons.h"
#include "viewer/widgets/NoxaPopupTextField.h"

namespace viewer {

using noxa::ui::AlertIcon;
using noxa::ui::AlertStyle;
using noxa::ui::alertIcon;
using noxa::ui::setAlertIcon;

namespace {

// A field with the button that explains it.
QWidget* withInfo(QWidget* field, QPushButton* info) {
    auto* row = new QWidget();
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    // The field takes all spare width (stretch 1), so the "?" button keeps its own size.
    layout->addWidget(field, 1);
    layout->addWidget(info);
    return row;
}

QLineEdit* lineEdit(const char* name) {
    auto* field = new QLineEdit();
    field->setObjectName(name);
    return field;
}

}  // namespace

// Built once, on the first call; the reference stays valid for the rest of the process. The first
// string is what goes into the field, the second is what the popup shows.
const std::vector<std::pair<std::string, std::string>>& NoxaPortForwardingSettings::wellKnownPorts() {
    static const std::vector<std::pair<std::string, std::string>> ports = {
        {"21", "21 - FTP"},     {"22", "22 - SSH"},       {"23", "23 - Telnet"},
        {"25", "25 - SMTP"},    {"80", "80 - HTTP"},      {"110", "110 - POP3"},
        {"443", "443 - HTTPS"}, {"3306", "3306 - MySQL"}, {"3389", "3389 - Remote Desktop"},
        {"5900", "5900 - VNC"},
    };
    return ports;
}

NoxaPortForwardingSettings::NoxaPortForwardingSettings(WindowLanguage language,
                                                       NoxaPortForwardingSettingsDelegate& delegate, QWidget* parent)
    : NoxaPopowerWindowConttoller(language.get, parent), language_(std::move(language)), delegate_(delegate) {
    buildWindow();
    translateTexts();
}

void NoxaPortForwardingSettings::buildWindow() {
    setWindowTitle("Port Forwarding Settings");
    tfLocalPort_ = lineEdit("tfLocalPort");
    tfRemoteHost_ = lineEdit("tfRemoteHost");
    tfRunApplication_ = lineEdit("tfRunApplication");
    tfRunApplicationParams_ = lineEdit("tfRunApplicationParams");
    tfDescription_ = lineEdit("tfDescription");

    // Whole numbers only; the well-known ports put their number in the field.
    tfRemotePort_ = new NoxaPopupTextField();
    tfRemotePort_->setObjectName("tfRemotePort");
    // Accepts digits only, or nothing at all. An empty field passes here but reads as 0 in
    // `readInto` and fails the remote port check there. The validator is parented to the field, so
    // it goes away with the field.
    tfRemotePort_->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), tfRemotePort_));
    std::vector<NoxaPopupTextItem> ports;
    for (const auto& [value, caption] : wellKnownPorts()) ports.push_back(NoxaPopupTextItem::itemWithValue(value, caption));
    tfRemotePort_->setItems(std::move(ports));
    // Item captions are not language keys.
    tfRemotePort_->setProperty("Noxa_ignoreBatchTranslation", true);

    cbRemember_ = new QCheckBox("Restore tunnel on connect");
    cbRemember_->setObjectName("cbRemember");
    cbEnable_ = new QCheckBox("Tunnel enabled");
    cbEnable_->setObjectName("cbEnable");

    auto* selectApplication = new QPushButton("...");
    selectApplication->setObjectName("btnSelectApplication");
    connect(selectApplication, &QPushButton::clicked, this, &NoxaPortForwardingSettings::onSelectFolder);
    auto* application = new QWidget();
    auto* applicationRow = new QHBoxLayout(application);
    applicationRow->setContentsMargins(0, 0, 0, 0);
    applicationRow->addWidget(tfRunApplication_, 1);
    applicationRow->addWidget(selectApplication);

    auto* form = new QFormLayout();
    // Each "?" button carries its explanation key as its object name and shows that key's text
    // when clicked.
    form->addRow("Local port", withInfo(tfLocalPort_, infoButton("LOCAL_PORT_EXPLANATION")));
    form->addRow("Remote host", withInfo(tfRemoteHost_, infoButton("REMOTE_HOST_EXPLANATION")));
    form->addRow("Remote port", withInfo(tfRemotePort_, infoButton("REMOTE_PORT_EXPLANATION")));
    form->addRow("Run application", withInfo(application, infoButton("RUN_APPLICATION_EXPLANATION")));
    form->addRow("Application parameters",
                 withInfo(tfRunApplicationParams_, infoButton("RUN_APPLICATION_PARAMETERS_EXPLANATION")));
    // Checkbox rows have no label; the checkbox's own text stands in for one.
    form->addRow(withInfo(cbRemember_, infoButton("RESTORE_TUNNEL_ON_CONNECT_EXPLANATION")));
    form->addRow(withInfo(cbEnable_, infoButton("TUNNEL_ENABLED_EXPLANATION")));
    form->addRow("Description", tfDescription_);

    auto* cancel = new QPushButton("Cancel");
    cancel->setObjectName("btnCancel");
    connect(cancel, &QPushButton::clicked, this, &NoxaPortForwardingSettings::onClose);
    auto* ok = new QPushButton("OK");
    ok->setObjectName("btnOk");
    // Enter presses OK. The info buttons turn auto-default off so that they never take this role.
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &NoxaPortForwardingSettings::onOk);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(ok);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
}

QPushButton* NoxaPortForwardingSettings::infoButton(const char* key) {
    auto* button = new QPushButton("?");
    button->setObjectName(key);
    button->setProperty("Noxa_ignoreBatchTranslation", true);
    button->setAutoDefault(false);
    // `key` is captured as a raw pointer, so it must live as long as the button does. The string
    // literals passed from `buildWindow` do.
    connect(button, &QPushButton::clicked, this,
            [this, key] { showMessage(language_, key, alertIcon(AlertStyle::informational), this); });
    return button;
}

// A null rule (New) gives a default rule to edit, and `original_` keeps the pointer exactly as
// given, null included. Edits only ever touch the copy, never the list's rule.
void NoxaPortForwardingSettings::setSettingItem(const std::shared_ptr<NoxaTunelSettingItem>& rule) {
    original_ = rule;
    settingItem_ = std::make_shared<NoxaTunelSettingItem>(rule ? *rule : NoxaTunelSettingItem());
    updateFields();
}

PortForwardingFields NoxaPortForwardingSettings::fields() const {
    PortForwardingFields fields;
    fields.localPort = tfLocalPort_->text().toStdString();
    fields.remoteHost = tfRemoteHost_->text().toStdString();
    fields.remotePort = tfRemotePort_->text().toStdString();
    fields.runApplication = tfRunApplication_->text().toStdString();
    fields.runApplicationParams = tfRunApplicationParams_->text().toStdString();
    fields.remember = cbRemember_->isChecked();
    fields.enable = cbEnable_->isChecked();
    fields.description = tfDescription_->text().toStdString();
    return fields;
}

// Needs `setSettingItem` to have run first, because `settingItem_` is null until then.
void NoxaPortForwardingSettings::updateFields() {
    const PortForwardingFields fields = PortForwardingFields::of(*settingItem_);
    tfLocalPort_->setText(QString::fromStdString(fields.localPort));
    tfRemoteHost_->setText(QString::fromStdString(fields.remoteHost));
    tfRemotePort_->setText(QString::fromStdString(fields.remotePort));
    tfRunApplication_->setText(QString::fromStdString(fields.runApplication));
    tfRunApplicationParams_->setText(QString::fromStdString(fields.runApplicationParams));
    cbRemember_->setChecked(fields.remember);
    cbEnable_->setChecked(fields.enable);
    tfDescription_->setText(QString::fromStdString(fields.description));
}

void NoxaPortForwardingSettings::onOk() {
    // On an error `readInto` returns before writing anything, so the copy is unchanged and the
    // dialog stays open for another try.
    const auto outcome = fields().readInto(*settingItem_);
    if (outcome.error) {
        showMessage(language_, *outcome.error, alertIcon(AlertStyle::critical), this);
        return;
    }
    // The warnings stay over the list once the editor is gone.
    QWidget* listWindow = parentWidget();
    delegate_.forwardingSettingsWindowComplete(*this);
    // `accept` does not go through the `reject` override, so on success the delegate hears
    // Complete only.
    accept();
    // Warning-style alerts whose texts warn.
    showMessages(language_, outcome.warnings, alertIcon(AlertStyle::warning, {}, /*warns=*/true), listWindow);
}

// Goes through `reject`, so Cancel, Escape and the window's close button all end in Discard.
void NoxaPortForwardingSettings::onClose() { reject(); }

void NoxaPortForwardingSettings::reject() {
    // The delegate is told while the dialog is still open, before the base class closes it.
    delegate_.forwardingSettingsWindowDiscard(*this);
    QDialog::reject();
}

// Opens a window-modal file picker that deletes itself when closed. When the field already names a
// file, the picker starts in that file's folder with the file selected. A relative path is
// resolved against the working directory.
void NoxaPortForwardingSettings::onSelectFolder() {
    auto* panel = new QFileDialog(this);
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setFileMode(QFileDialog::ExistingFile);
    panel->setOption(QFileDialog::ReadOnly);
    const QString current = tfRunApplication_->text();
    if (!current.isEmpty()) {
        const QFileInfo application(current);
        panel->setDirectory(application.absolutePath());
        panel->selectFile(application.fileName());
    }
    // `fileSelected` fires only when a file is accepted, so cancelling the picker leaves the field
    // as it was.
    connect(panel, &QFileDialog::fileSelected, this,
            [this](const QString& path) { tfRunApplication_->setText(path); });
    panel->open();
}

// `open` returns at once, and the box deletes itself when closed, so the returned pointer is only
// good until the user closes the box. The icon is set after construction through `setAlertIcon`
// rather than as a standard icon.
QMessageBox* NoxaPortForwardingSettings::showMessage(const WindowLanguage& language, const std::string& key,
                                                     AlertIcon icon, QWidget* window) {
    QString message = QString::fromStdString(language.get(key));
    message.replace("#viewer#", QString::fromStdString(language.appName));
    auto* box = new QMessageBox(QMessageBox::NoIcon, QString::fromStdString(language.appName), message,
                                QMessageBox::NoButton, window);
    setAlertIcon(*box, icon);
    box->addButton(QString::fromStdString(language.get("BT_OK")), QMessageBox::AcceptRole);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->open();
    return box;
}

// Shows the first key, then calls itself with the rest when that box finishes. For example, keys
// {A, B}: A shows; closing it shows B; closing B calls again with {} and returns. `window` is the
// connection's context, so if it is destroyed, the remaining messages are dropped.
void NoxaPortForwardingSettings::showMessages(const WindowLanguage& language, std::vector<std::string> keys,
                                              AlertIcon icon, QWidget* window) {
    if (keys.empty()) return;
    const std::string first = keys.front();
    keys.erase(keys.begin());
    QMessageBox* box = showMessage(language, first, icon, window);
    connect(box, &QMessageBox::finished, window, [language, keys = std::move(keys), icon, window] {
        showMessages(language, keys, icon, window);
    });
}

}  // namespace viewer
