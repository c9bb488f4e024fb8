#pragma once

#include <QIcon>

#include "noxautils/ui/AlertIcon.h"

class QMessageBox;

// The toolkit side of the alert icon decision (`noxa::ui::alertIcon`),
// shared by both programs' alerts. Main thread only.
namespace noxa::ui {

// Puts `icon` on the message box: the desktop's information, question,
// error and warning (caution) icons, or the program's own icon.
void setAlertIcon(QMessageBox& box, AlertIcon icon);

// The program's own icon: the application's window icon where it has one,
// else the desktop theme's remote-desktop icon; a null icon when neither
// exists.
QIcon applicationIcon();

}  // namespace noxa::ui
