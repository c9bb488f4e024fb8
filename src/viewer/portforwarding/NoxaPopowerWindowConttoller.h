#pragma once

#include <QDialog>
#include <QString>

#include <string>

#include "viewer/portforwarding/PortForwardingListModel.h"

namespace viewer {

// The language table and application name that a window's texts come from.
struct WindowLanguage {
    LanguageLookup get;
    // Title of alerts; replaces "#viewer#" in message texts.
    std::string appName;
};

// A small window shown over a main window: its texts are written as
// language keys and translated once it is built; it is shown as a child
// window of the main window, centred on it.
class NoxaPopowerWindowConttoller : public QDialog {
public:
    NoxaPopowerWindowConttoller(WindowLanguage language, QWidget* parent);

    // Makes the window a child window of `mainWindow` (above it, and gone
    // with it), centres it on that window and makes it the active window.
    void showFormOverWindow(QWidget* mainWindow);

protected:
    // Translates the texts of every widget of the window; called once the
    // subclass has built them.
    void translateTexts();
    QString text(const std::string& key) const;
    const WindowLanguage& language() const { return language_; }

private:
    WindowLanguage language_;
};

}  // namespace viewer
