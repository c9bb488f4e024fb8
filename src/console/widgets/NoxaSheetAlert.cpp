/*
 * Builds warning-style message boxes with an icon chosen by picture name, the caller's button
 * titles in order with the first as default, and a light background, then opens them
 * window-modally and reports which button was pressed. A type-based request goes from the type to
 * its icon name, then sheetIconNamed, newSheetAlert and beginSheet. The VuDialog shortcuts take
 * the same path with fixed icon names. beginSheet maps the pressed button to a numbered response
 * and lets the box delete itself once closed. A process-wide atomic flag records whether a dialog
 * is showing.
 */
#include "console/widgets/NoxaSheetAlert.h"

#include <QAbstractButton>
#include <QPushButton>

#include <atomic>

#include "console/widgets/NoxaAlertRules.h"
#include "console/widgets/VuColor.h"
#include "noxautils/uiqt/AlertIcons.h"
#include "noxautils/uiqt/UiExtensions.h"

namespace console {

namespace {

// Sheet alerts have the platform's warning style: the picture they name,
// else the program's icon.
noxa::ui::AlertIcon sheetIconNamed(std::string_view name) {
    return noxa::ui::alertIcon(noxa::ui::AlertStyle::warning, name);
}

// The box is parented to `parent`, so it goes when that widget is deleted; with no parent the
// caller owns it until beginSheet marks it delete-on-close.
QMessageBox* newSheetAlert(noxa::ui::AlertIcon icon, const QString& messageText, const QString& informativeText,
                           const QStringList& buttonTitles, QWidget* parent) {
    auto* alert = new QMessageBox(parent);
    noxa::ui::setAlertIcon(*alert, icon);
    alert->setText(messageText);
    if (!informativeText.isEmpty()) alert->setInformativeText(informativeText);
    // One role for all keeps the buttons in the caller's order.
    for (const QString& title : buttonTitles) alert->addButton(title, QMessageBox::AcceptRole);
    const auto buttons = alert->buttons();
    // addButton with a title returns a QPushButton, so this cast succeeds; an empty title list
    // adds no buttons and leaves no default.
    if (!buttons.isEmpty()) alert->setDefaultButton(qobject_cast<QPushButton*>(buttons.front()));
    QPalette light = alert->palette();
    // The Window colour only shows because autoFillBackground is turned on below.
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
    // A type with no icon name passes the empty name, and sheetIconNamed falls back from there.
    return newSheetAlert(sheetIconNamed(sheetAlertIconName(type).value_or("")), messageText, informativeText,
                         buttonTitles, parent);
}

QMessageBox* showAlertWithImage(std::string_view imageName, const QString& messageText,
                                const QString& informativeText, const QStringList& buttonTitles, QWidget* window,
                                ResponseHandler handler) {
    QMessageBox* alert = newSheetAlert(sheetIconNamed(imageName), messageText, informativeText, buttonTitles, window);
    beginSheet(alert, std::move(handler));
    return alert;
}

void beginSheet(QMessageBox* alert, ResponseHandler handler) {
    // The buttons in the order they were added, before the box lays them out.
    const QList<QAbstractButton*> order = alert->buttons();
    // The box frees itself once closed, so callers must not use the returned pointer after the
    // response arrives.
    alert->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(alert, &QMessageBox::buttonClicked, alert,
                     [order, handler = std::move(handler)](QAbstractButton* pressed) {
                         const auto index = order.indexOf(pressed);
                         // The response is counted from the captured order. For titles {"Save",
                         // "Cancel"}, pressing Cancel gives indexOf 1 and so 1001. A button added
                         // after beginSheet is not in `order`, so it and a null handler report
                         // nothing.
                         if (handler && index >= 0) handler(kAlertFirstButtonReturn + static_cast<int>(index));
                     });
    // open() shows the box window-modally and returns at once; the answer comes only through the
    // handler.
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
    // With one button the only possible response is kAlertFirstButtonReturn, 1000.
    QMessageBox* alert = newSheetAlert(sheetIconNamed("ErrorIcon"), messageText, informativeText, {buttonText}, window);
    NoxaSheetAlert::beginSheet(alert, std::move(handler));
    return alert;
}

QMessageBox* VuDialog::showDialogTwoButton(const QString& messageText, const QString& informativeText,
                                           const QString& firstButtonText, const QString& secondButtonText,
                                           QWidget* window, NoxaSheetAlert::ResponseHandler handler) {
    // The first button answers 1000 and the second 1001.
    QMessageBox* alert =
        newSheetAlert(sheetIconNamed("WarningIcon"), messageText, informativeText, {firstButtonText, secondButtonText},
                      window);
    NoxaSheetAlert::beginSheet(alert, std::move(handler));
    return alert;
}

// Atomic load and store, so the flag can be read and written from any thread, unlike the alerts
// themselves.
bool VuDialog::getDialogIsShowing() { return dialogIsShowing.load(); }
void VuDialog::setDialogIsShowing(bool showing) { dialogIsShowing.store(showing); }

}  // namespace console
