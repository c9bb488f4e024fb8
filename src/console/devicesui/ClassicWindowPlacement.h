#pragma once

#include <QString>

#include <string>

class QDialog;
class QWidget;

namespace console {

// The classic device windows' common ground.
//
// Threads: main thread only.

// Centred over the main window (when there is one), then shown
// application-modal without waiting.
void presentClassicWindow(QDialog& window, QWidget* mainWindow);
// The text of a language key, for a widget.
QString classicKeyText(const std::string& key);

}  // namespace console
