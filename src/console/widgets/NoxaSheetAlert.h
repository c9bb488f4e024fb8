#pragma once

#include <QMessageBox>
#include <QStringList>

#include <functional>
#include <string_view>

namespace console {

// Sheet alerts: window-modal message boxes of the plain warning style over
// a window, with an icon by type (0 information, 1 error, 2 warning, any
// other the program's own), the light kit background and the buttons in
// list order, the first the default.
//
// Threads: main thread only.
namespace NoxaSheetAlert {

// The response of the first button; the n-th button answers this plus n.
inline constexpr int kAlertFirstButtonReturn = 1000;
using ResponseHandler = std::function<void(int response)>;

// A configured alert, not shown.
QMessageBox* alertWithType(int type, const QString& messageText, const QString& informativeText,
                           const QStringList& buttonTitles, QWidget* parent = nullptr);

// Builds the alert and opens it over `window`; the handler gets the
// pressed button's response once. The alert deletes itself afterwards.
QMessageBox* showAlertWithType(int type, const QString& messageText, const QString& informativeText,
                               const QStringList& buttonTitles, QWidget* window, ResponseHandler handler);

// As `showAlertWithType`, with the icon of the picture named (for example
// "ErrorIcon.png"); no picture, or another, gives the program's icon.
QMessageBox* showAlertWithImage(std::string_view imageName, const QString& messageText,
                                const QString& informativeText, const QStringList& buttonTitles, QWidget* window,
                                ResponseHandler handler);

// Opens `alert` over its parent and reports the pressed button's response.
void beginSheet(QMessageBox* alert, ResponseHandler handler);

}  // namespace NoxaSheetAlert

// The requests list's two shortcuts for sheet alerts: one button with the
// error icon, two with the warning icon. The informative text is shown
// only when it is not empty.
class VuDialog {
public:
    static QMessageBox* showDialogOneButton(const QString& messageText, const QString& informativeText,
                                            const QString& buttonText, QWidget* window,
                                            NoxaSheetAlert::ResponseHandler handler);
    static QMessageBox* showDialogTwoButton(const QString& messageText, const QString& informativeText,
                                            const QString& firstButtonText, const QString& secondButtonText,
                                            QWidget* window, NoxaSheetAlert::ResponseHandler handler);

    // A process-wide flag of whether a dialog is showing; nothing reads it
    // yet.
    static bool getDialogIsShowing();
    static void setDialogIsShowing(bool showing);
};

}  // namespace console
