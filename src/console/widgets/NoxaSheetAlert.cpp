#include "console/widgets/NoxaSheetAlert.h"

#include <QAbstractButton>
#include <QPushButton>

#include <atomic>

#include "console/widgets/NoxaAlertRules.h"
#include "console/widgets/VuColor.h"
#include "noxautils/uiqt/UiExtensions.h"

namespace console {

namespace {

QMessageBox::Icon sheetIconNamed(std::string_view name) {
    if (name == "InformationIcon") return QMessageBox::Information;
    if (name == "ErrorIcon") return QMessageBox::Critical;
    if (name == "WarningIcon") return QMessageBox::Warning;
    return QMessageBox::NoIcon;
}

QMessageBox* newSheetAlert(QMessageBox::Icon icon, const QString& messageText, const QString& informativeText,
                           const QStringList& buttonTitles, QWidget* parent) {
    auto* alert = new QMessageBox(parent);
    alert->setIcon(icon);
    alert->setText(messageText);
    if (!informativeText.isEmpty()) alert->setInformativeText(informativeText);
    // One role for all keeps the buttons in the caller's order.
    for (const QString& title : buttonTitles) alert->addButton(title, QMessageBox::AcceptRole);
    const auto buttons = alert->buttons();
    if (!buttons.isEmpty()) alert->setDefaultButton(qobject_cast<QPushButton*>(buttons.front()));
    QPalette light = alert->palette();
    light.setColor(QPalette::Window, noxa::ui::toQColor(VuColor::colorWithHexColorString(kSheetAlertBackground)));
    alert->setPalette(light);
    alert->setAutoFillBackground(true);
    return alert;
}

std::atomic<bool> dialogIsShowing{false};

}  // namespace

namespace NoxaSheetAlert {

QMessageBox* alertWithType(int type, const QString& messageText, const QString& informativeText,
                           const QStringList& buttonTitles, QWidget* parent) {
    const auto iconName = sheetAlertIconName(type);
    return newSheetAlert(iconName ? sheetIconNamed(*iconName) : QMessageBox::NoIcon, messageText, informativeText,
                         buttonTitles, parent);
}

void beginSheet(QMessageBox* alert, ResponseHandler handler) {
    // The buttons in the order they were added, before the box lays them out.
    const QList<QAbstractButton*> order = alert->buttons();
    alert->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(alert, &QMessageBox::buttonClicked, alert,
                     [order, handler = std::move(handler)](QAbstractButton* pressed) {
                         const auto index = order.indexOf(pressed);
                         if (handler && index >= 0) handler(kAlertFirstButtonReturn + static_cast<int>(index));
                     });
    alert->open();
}

QMessageBox* showAlertWithType(int type, const QString& messageText, const QString& informativeText,
                               const QStringList& buttonTitles, QWidget* window, ResponseHandler handler) {
    QMessageBox* alert = alertWithType(type, messageText, informativeText, buttonTitles, window);
    beginSheet(alert, std::move(handler));
    return alert;
}

}  // namespace NoxaSheetAlert

QMessageBox* VuDialog::showDialogOneButton(const QString& messageText, const QString& informativeText,
                                           const QString& buttonText, QWidget* window,
                                           NoxaSheetAlert::ResponseHandler handler) {
    QMessageBox* alert = newSheetAlert(QMessageBox::Critical, messageText, informativeText, {buttonText}, window);
    NoxaSheetAlert::beginSheet(alert, std::move(handler));
    return alert;
}

QMessageBox* VuDialog::showDialogTwoButton(const QString& messageText, const QString& informativeText,
                                           const QString& firstButtonText, const QString& secondButtonText,
                                           QWidget* window, NoxaSheetAlert::ResponseHandler handler) {
    QMessageBox* alert =
        newSheetAlert(QMessageBox::Warning, messageText, informativeText, {firstButtonText, secondButtonText}, window);
    NoxaSheetAlert::beginSheet(alert, std::move(handler));
    return alert;
}

bool VuDialog::getDialogIsShowing() { return dialogIsShowing.load(); }
void VuDialog::setDialogIsShowing(bool showing) { dialogIsShowing.store(showing); }

}  // namespace console
