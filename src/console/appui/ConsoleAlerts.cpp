/*
 * Turns the controller's alert requests into kit alerts, passing the button labels in order as Qt
 * strings and the completion unchanged.
 */
#include "console/appui/ConsoleAlerts.h"

#include <QStringList>

#include "console/widgets/NoxaAlert.h"

namespace console {

void ConsoleAlerts::showAlert(int type, const std::string& title, const std::string& message,
                              const std::vector<std::string>& buttons, std::function<void(int index)> completion) {
    QStringList titles;
    for (const auto& button : buttons) titles << QString::fromStdString(button);
    // The window is asked for at each alert; with no callback set, the alert has no parent window.
    NoxaAlert::showAlertWithType(type, QString::fromStdString(title), QString::fromStdString(message), titles,
                                 std::move(completion), activeWindow_ ? activeWindow_() : nullptr);
}

}  // namespace console
