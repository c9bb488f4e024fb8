#pragma once

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QUrl>

#include <functional>
#include <optional>
#include <string>

#include "viewer/input/KeyboardSheetsModel.h"

namespace viewer {

// A sheet that explains the viewer's keyboard shortcuts and opens the
// online shortcuts page, with its own do-not-show-again box.
//
// Threads: main thread only.
class ShortcutsMessageController : public QDialog {
public:
    // What the sheet needs of the session window.
    struct Services {
        LanguageTexts texts;
        // Saves one viewer preference.
        std::function<void(const std::string& key, const std::string& value)> handleViewerSettingsSave;
        // The interface language ("en", "de" ...) and the version.
        std::string language = "en";
        std::string version;
        // Opens an address in the default browser and calls `notOpened`
        // (now or later) when no browser took it; none: the desktop's.
        std::function<void(const QUrl& url, std::function<void()> notOpened)> openUrl;
    };

    ShortcutsMessageController(const std::string& shortcutsHelpPageURL, Services services,
                               QWidget* parent = nullptr);

    // Opens the online page (never changing the stored address, so every
    // opening builds the same one). When there is no address, or no browser
    // takes it, an alert on the parent window says so.
    void openShortcutsPage();
    // Closes the sheet when it is shown over its window.
    void dismissWindow();
    void beginSheet();

    void okButtonClick();
    void cancelButtonClick();

    QLabel* warningLabel() const { return warningLabel_; }
    QCheckBox* dontShowAgainCheckBox() const { return dontShowAgain_; }

private:
    void save(const std::string& value);
    // The alert that the page did not open; `address` none when there was
    // none to open.
    void reportNotOpened(const std::optional<std::string>& address);

    std::string shortcutsHelpPageURL_;
    Services services_;
    QLabel* warningLabel_;
    QCheckBox* dontShowAgain_;
    QPushButton* okButton_;
    QPushButton* cancelButton_;
};

}  // namespace viewer
