/*
 * Builds a self-deleting warning message box with one button per title and, when it ends, maps the
 * button pressed to a numeric code for onEnd. The first title takes the accept role and every
 * later one the reject role.
 */
#include "viewer/app/dialogs/WarningSheet.h"

#include <QAbstractButton>
#include <QPushButton>

#include "noxautils/uiqt/AlertIcons.h"

namespace viewer {

namespace {

// The first button's answer; each later button answers one more.
constexpr int64_t kFirstButton = 1000;

}  // namespace

QMessageBox* showWarningSheet(QWidget* window, const std::string& message, const std::string& informativeText,
                              const std::vector<std::string>& buttons, std::function<void(int64_t)> onEnd) {
    // The box takes its title from the window's title, or an empty title when there is no window.
    auto* box = new QMessageBox(QMessageBox::NoIcon, window ? window->windowTitle() : QString(),
                                QString::fromStdString(message), QMessageBox::NoButton, window);
    noxa::ui::setAlertIcon(*box, noxa::ui::alertIcon(noxa::ui::AlertStyle::warning));
    if (!informativeText.empty()) box->setInformativeText(QString::fromStdString(informativeText));
    box->setStyleSheet("QMessageBox { background-color: #F5F8FB; }");
    std::vector<QAbstractButton*> added;
    for (size_t i = 0; i < buttons.size(); ++i) {
        // Only the first button has the accept role; every other one is added with the reject
        // role.
        added.push_back(box->addButton(QString::fromStdString(buttons[i]),
                                       i == 0 ? QMessageBox::AcceptRole : QMessageBox::RejectRole));
    }
    box->setAttribute(Qt::WA_DeleteOnClose);
    // With a window, the box blocks only that window; without one, it blocks the whole
    // application.
    box->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    QObject::connect(box, &QMessageBox::finished, box, [box, added, onEnd = std::move(onEnd)] {
        // Closed without a button (Escape, the window going): the last one.
        int64_t code = kFirstButton + static_cast<int64_t>(added.size()) - 1;
        for (size_t i = 0; i < added.size(); ++i) {
            if (box->clickedButton() == added[i]) code = kFirstButton + static_cast<int64_t>(i);
        }
        if (onEnd) onEnd(code);
    });
    // open() returns at once, and the box deletes itself when it finishes; a caller that keeps the
    // returned pointer should guard it, as TransferSessionWindow does with a QPointer.
    box->open();
    return box;
}

}  // namespace viewer
