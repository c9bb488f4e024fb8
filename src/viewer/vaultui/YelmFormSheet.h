#pragma once

#include <QString>

#include <functional>

class QDialog;
class QWidget;

namespace viewer {

// Shows `content` in a dialog modal to `over` (the vault window) and
// returns the dialog. Closing the dialog by its window (Escape, the close
// box) runs `closedByWindow`, as the form's cancel button would.
QDialog* presentFormSheet(QWidget* over, QWidget* content, const QString& title, std::function<void()> closedByWindow);
// Closes the dialog without counting as a cancel and deletes it with its
// content later; nothing for a dialog already gone.
void dismissFormSheet(QDialog* sheet);

}  // namespace viewer
