#pragma once

#include <QWidget>

#include <functional>
#include <memory>
#include <string>

#include "viewer/admin/CommandLineModel.h"
#include "viewer/app/dialogs/NoxaTxtExportController.h"

class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QToolButton;

namespace viewer {

class SysShellThemeMenuController;

// The command-line tab: the prompt and input line with the PowerShell,
// theme, export and advanced buttons, the old-PowerShell warning strip and
// the read-only output in the system's fixed font. What it shows comes from
// its `CommandLineModel`; what the technician does goes back to it.
//
// Threads: main thread only.
class CommandLineViewController final : public QWidget {
public:
    struct Services {
        // The session's request id, which names exported files.
        std::function<std::string()> requestId;
        // The save sheet of an export over a window.
        std::function<std::unique_ptr<TxtExportSheet>(QWidget* window)> makeSaveSheet;
    };

    // The strip's colour and its height while shown.
    static constexpr uint32_t kWarningColor = 0x0079AA;
    static constexpr int kWarningHeight = 28;

    CommandLineViewController(std::shared_ptr<CommandLineModel> model, Services services, QWidget* parent);
    ~CommandLineViewController() override;

    QPlainTextEdit* output() const { return output_; }
    QLineEdit* input() const { return input_; }
    QLabel* prompt() const { return prompt_; }
    QWidget* warningStrip() const { return warning_; }
    QToolButton* powerShellButton() const { return powerShellButton_; }
    QToolButton* themeButton() const { return themeButton_; }
    QToolButton* exportButton() const { return exportButton_; }
    QToolButton* preferencesButton() const { return preferencesButton_; }
    // The menus while they are open (or last opened).
    SysShellThemeMenuController* themeMenu() const { return themeMenu_; }
    QMenu* advancedMenu() const { return advancedMenu_; }

    // The buttons' actions.
    void tfCommandLineSendEnter();
    void ThemeClick();
    void exportButtonClicked();
    void preferencesButtonClicked();

protected:
    void showEvent(QShowEvent* event) override;

private:
    class Bridge;
    friend class Bridge;

    void appendOutput(const std::string& text);
    void keepLatestOutput(size_t characters);
    void applyTheme(const NoxaShellTheme& theme);
    void setPowerShellButtonImage(const std::string& imageName);
    void chooseLocalScript();

    const std::shared_ptr<CommandLineModel> model_;
    const Services services_;
    std::shared_ptr<Bridge> bridge_;
    std::shared_ptr<NoxaTxtExportController> exportController_;
    QLabel* prompt_ = nullptr;
    QLineEdit* input_ = nullptr;
    QToolButton* powerShellButton_ = nullptr;
    QToolButton* themeButton_ = nullptr;
    QToolButton* exportButton_ = nullptr;
    QToolButton* preferencesButton_ = nullptr;
    QWidget* warning_ = nullptr;
    QPlainTextEdit* output_ = nullptr;
    SysShellThemeMenuController* themeMenu_ = nullptr;
    QMenu* advancedMenu_ = nullptr;
};

}  // namespace viewer
