#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "viewer/admin/NoxaShellTheme.h"
#include "viewer/admin/ShellOutputFilter.h"
#include "viewer/admin/ShellSession.h"

namespace viewer {

// The command-line tab as its model drives it; main thread only.
class CommandLineView {
public:
    virtual ~CommandLineView() = default;
    virtual void appendOutput(const std::string& text) = 0;
    virtual void clearOutput() = 0;
    // Drops the oldest output so that about `characters` remain.
    virtual void keepLatestOutput(size_t characters) = 0;
    // The prompt left of the input line.
    virtual void setPrompt(const std::string& text) = 0;
    // The PowerShell button: its image, and whether it can be pressed.
    virtual void setPowerShellButtonImage(const std::string& imageName) = 0;
    virtual void setPowerShellButtonEnabled(bool enabled) = 0;
    struct Tooltips {
        std::string powerShell, theme, exportOutput, advanced;
    };
    virtual void setTooltips(const Tooltips& tooltips) = 0;
    // The strip warning about old PowerShell versions.
    virtual void setWarningShown(bool shown) = 0;
    virtual void applyTheme(const NoxaShellTheme& theme) = 0;
    // Asks the technician for a local script; the choice comes back
    // through `CommandLineModel::runScriptFile`.
    virtual void chooseLocalScript() = 0;
};

// Where the chosen theme is kept between sessions: the text of one
// setting.
struct ShellThemeSetting {
    std::function<std::string()> read;
    std::function<void(const std::string&)> write;
};

// The decisions of the command-line tab: which shell runs, what the prompt
// and the PowerShell button show, when the old-PowerShell warning appears,
// the output theme and its setting, and the output kept. It hears the
// connection's shell session (as its listener) and sends through it.
//
// The agent's output is untrusted: it passes `ShellOutputFilter` and the
// text kept is bounded by `kMaxOutputCharacters`; beyond that the oldest
// half goes.
//
// Threads: every member runs on the main thread except the listener's,
// which arrive on the shell queue and are carried to the main queue in
// their order.
class CommandLineModel final : public ShellSessionListener, public std::enable_shared_from_this<CommandLineModel> {
public:
    static constexpr size_t kMaxOutputCharacters = 16u << 20;
    // The largest script file sent.
    static constexpr uintmax_t kMaxScriptBytes = 4u << 20;
    static constexpr std::string_view kThemeSettingKey = "sysshelltheme";
    static constexpr std::string_view kExportName = "command_line_output";

    CommandLineModel(std::function<std::string(const std::string&)> text, ShellThemeSetting setting)
        : text_(std::move(text)), setting_(std::move(setting)) {}

    // The view, held weakly: it is the tab's page. Refreshes it at once.
    void setView(std::weak_ptr<CommandLineView> view);
    // The shell session of the current connection.
    void setShellSession(std::weak_ptr<ShellSession> shell);

    // The technician chose the tab: a shell opens unless one runs, the
    // PowerShell question goes out again and the settings are read.
    void tabChosen();
    void startShellIfNeed();
    void restartShell();
    // Closes the shell and opens a command prompt.
    void miCommandLineClick();
    // Closes the shell and opens one of `type`.
    void openShell(const std::string& type);
    void CheckIfHasPowerShellInstalled();
    void loadSettings();

    // The input line's text goes to the shell.
    void sendInputLine(const std::string& line);
    void powerShellButtonClicked();
    void warningDismiss();
    void sendCtrlBreak();
    void clearOutput();
    void runLocalScript();
    // Reads the script file and sends it; false when nothing was sent.
    bool runScriptFile(const std::filesystem::path& file);
    void HandleThemeChange(int64_t type);

    // The session window's popover entries of the command line.
    bool popoverOperation(std::string_view operation, std::string_view argument);

    // A script file's text as it is sent: UTF-8, and rich text reduced to
    // its plain text; nothing when the file cannot be read.
    static std::optional<std::string> scriptText(const std::filesystem::path& file);
    // The theme number of the setting's text; -1 when it holds none.
    static int64_t themeNumber(std::string_view setting);

    std::string currentShell() const;
    bool normalShell() const { return normalShell_; }
    bool powershellIsInstalled() const { return powershellIsInstalled_; }
    bool isPowerShell5() const { return isPowerShell5_; }
    bool warningShown() const { return warningShown_; }
    const NoxaShellTheme& selectedTheme() const { return selectedTheme_; }

    // ShellSessionListener
    void clearSystemShellOutput() override;
    void setShellType(const std::string& type) override;
    void HandleCmdOutputData(const std::string& text) override;
    void setPowerShellInstalled(bool installed) override;
    void setIsPowerShell5(bool isPowerShell5) override;

private:
    void onMain(std::function<void(CommandLineModel&)> work);
    void setNormalShell(bool normal);
    void refreshShellLook();
    void setPowershellIsInstalled(bool installed);
    std::shared_ptr<CommandLineView> view() const { return view_.lock(); }
    std::shared_ptr<ShellSession> shell() const { return shell_.lock(); }

    const std::function<std::string(const std::string&)> text_;
    const ShellThemeSetting setting_;
    std::weak_ptr<CommandLineView> view_;
    std::weak_ptr<ShellSession> shell_;
    ShellOutputFilter filter_;
    size_t outputCharacters_ = 0;
    bool normalShell_ = true;
    bool powershellIsInstalled_ = false;
    bool isPowerShell5_ = false;
    bool warningDismissed_ = false;
    bool warningShown_ = false;
    NoxaShellTheme selectedTheme_ = NoxaShellTheme::darkTheme();
};

}  // namespace viewer
