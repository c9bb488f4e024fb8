/*
 * Keeps the command-line tab's state and turns the technician's actions into calls on the
 * connection's shell session; both the session and the view are held weakly, so calls made after
 * either is gone do nothing. Shell-session callbacks are queued onto the main queue through
 * onMain, where they update the flags, filter and append output, and push the result to the view.
 * Choosing the tab starts a shell if none runs, repeats the PowerShell query and reads the saved
 * theme. The PowerShell button closes the shell and asks for the other kind, while the prompt
 * switches only when the agent reports the shell type. A theme change goes to the view and is
 * saved to the setting as the theme's number.
 */
#include "viewer/admin/CommandLineModel.h"

#include <fstream>
#include <iterator>
#include <system_error>

#include "noxautils/log/Log.h"
#include "noxautils/strings/Utf8.h"
#include "noxautils/xml/TextScan.h"
#include "platform/MainQueue.h"
#include "viewer/admin/RtfPlainText.h"

namespace viewer {

namespace log = noxa::log;

void CommandLineModel::setView(std::weak_ptr<CommandLineView> view) {
    view_ = std::move(view);
    // The prompt, button image and tooltips come first, then the state held so far, so a view
    // attached late catches up at once.
    refreshShellLook();
    if (const auto shown = this->view()) {
        shown->setPowerShellButtonEnabled(powershellIsInstalled_);
        shown->setWarningShown(warningShown_);
        shown->applyTheme(selectedTheme_);
    }
}

void CommandLineModel::setShellSession(std::weak_ptr<ShellSession> shell) { shell_ = std::move(shell); }

std::string CommandLineModel::currentShell() const {
    return std::string(normalShell_ ? ShellSession::kNormalShell : ShellSession::kPowerShellShell);
}

void CommandLineModel::tabChosen() {
    startShellIfNeed();
    // The button stays disabled until the agent answers the query sent next;
    // setPowerShellInstalled enables it again.
    setPowershellIsInstalled(false);
    CheckIfHasPowerShellInstalled();
    loadSettings();
}

void CommandLineModel::startShellIfNeed() {
    const auto session = shell();
    if (session && !session->isShellStarted()) restartShell();
}

// Reopens the shell kind the prompt currently shows.
void CommandLineModel::restartShell() { openShell(currentShell()); }

void CommandLineModel::miCommandLineClick() { openShell(std::string(ShellSession::kNormalShell)); }

void CommandLineModel::openShell(const std::string& type) {
    const auto session = shell();
    if (!session) return;
    // Any running shell is closed before the new one is asked for.
    session->closeRmtSysShellCmd();
    session->initializeRmtSysShellCmd(type);
}

void CommandLineModel::CheckIfHasPowerShellInstalled() {
    if (const auto session = shell()) session->sendQueryPowerShellInstalled();
}

void CommandLineModel::loadSettings() {
    // The prompt follows the running shell: a PowerShell opened on an
    // earlier visit keeps its prompt.
    const auto session = shell();
    if (!session || !session->isShellStarted()) setNormalShell(true);
    const std::string saved = setting_.read ? setting_.read() : std::string();
    // No reader or an empty setting gives -1, and a text themeNumber cannot scan gives 0; both
    // land on the dark theme.
    selectedTheme_ = NoxaShellTheme::themeForType(themeNumber(saved));
    if (const auto shown = view()) shown->applyTheme(selectedTheme_);
}

int64_t CommandLineModel::themeNumber(std::string_view setting) {
    if (setting.empty()) return -1;
    return noxa::scanInteger<int64_t>(setting).value_or(0);
}

void CommandLineModel::sendInputLine(const std::string& line) {
    if (const auto session = shell()) session->sendCommandLine(line);
}

void CommandLineModel::powerShellButtonClicked() {
    const auto session = shell();
    if (session) session->closeRmtSysShellCmd();
    // The warning shows only when leaving the command prompt while the agent has not reported
    // PowerShell 5 and the technician has not dismissed it: normalShell_ true, isPowerShell5_
    // false, warningDismissed_ false.
    warningShown_ = normalShell_ && !isPowerShell5_ && !warningDismissed_;
    if (const auto shown = view()) shown->setWarningShown(warningShown_);
    // `normalShell_` changes when the agent reports the new shell started.
    if (session) {
        // Asks for the opposite of the shell the prompt shows: the command prompt gives
        // PowerShell, and PowerShell gives the command prompt.
        session->initializeRmtSysShellCmd(
            std::string(normalShell_ ? ShellSession::kPowerShellShell : ShellSession::kNormalShell));
    }
}

void CommandLineModel::warningDismiss() {
    warningDismissed_ = true;
    warningShown_ = false;
    if (const auto shown = view()) shown->setWarningShown(false);
}

void CommandLineModel::sendCtrlBreak() {
    if (const auto session = shell()) session->sendShellCtrlBreak();
}

void CommandLineModel::clearOutput() {
    outputCharacters_ = 0;
    if (const auto shown = view()) shown->clearOutput();
}

void CommandLineModel::runLocalScript() {
    if (const auto shown = view()) shown->chooseLocalScript();
}

bool CommandLineModel::runScriptFile(const std::filesystem::path& file) {
    const auto text = scriptText(file);
    const auto session = shell();
    if (!text || !session) return false;
    // The extension goes along with the text; true means only that the text was handed to the
    // session.
    session->sendScript(*text, file.extension().string());
    return true;
}

std::optional<std::string> CommandLineModel::scriptText(const std::filesystem::path& file) {
    std::error_code error;
    const uintmax_t size = std::filesystem::file_size(file, error);
    // The size is checked before reading, so a file over 4 MiB (4u << 20 bytes), or one whose size
    // cannot be read, is refused without loading it.
    if (error || size > kMaxScriptBytes) {
        log::warning("CommandLineModel::scriptText - {} not sent: {}", file.string(),
                     error ? error.message() : "larger than " + std::to_string(kMaxScriptBytes) + " bytes");
        return std::nullopt;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that noxa::utf8::decode rejects is not sent.
    if (!noxa::utf8::decode(text)) return std::nullopt;
    if (file.extension() != ".rtf") return text;
    // Rich text starts at its first brace; bytes before it are dropped, and a file with no brace
    // is refused.
    const size_t brace = text.find('{');
    if (brace == std::string::npos) return std::nullopt;
    std::string ascii;
    for (size_t i = brace; i < text.size(); ++i) {
        // Only ASCII bytes reach the RTF reader: both bytes of a two-byte character such as é are
        // 0x80 or above and are skipped.
        if (static_cast<unsigned char>(text[i]) < 0x80) ascii.push_back(text[i]);
    }
    return rtfPlainText(ascii);
}

void CommandLineModel::HandleThemeChange(int64_t type) {
    selectedTheme_ = NoxaShellTheme::themeForType(type);
    if (const auto shown = view()) shown->applyTheme(selectedTheme_);
    // The setting stores the chosen theme's own type, so an out-of-range request such as 7 falls
    // back to dark and is saved as "0".
    if (setting_.write) setting_.write(std::to_string(selectedTheme_.type));
}

bool CommandLineModel::popoverOperation(std::string_view operation, std::string_view argument) {
    if (operation == "restartShell") {
        restartShell();
    } else if (operation == "sendShellCtrlBreak") {
        sendCtrlBreak();
    } else if (operation == "clearSystemShellOutput") {
        clearOutput();
    } else if (operation == "runLocalScript") {
        runLocalScript();
    } else if (operation == "closeRmtSysShellCmd") {
        if (const auto session = shell()) session->closeRmtSysShellCmd();
    } else if (operation == "initializeRmtSysShellCmd") {
        if (const auto session = shell()) session->initializeRmtSysShellCmd(std::string(argument));
    } else {
        // An unknown operation is left to the caller by returning false.
        return false;
    }
    return true;
}

void CommandLineModel::setNormalShell(bool normal) {
    normalShell_ = normal;
    refreshShellLook();
}

void CommandLineModel::refreshShellLook() {
    const auto shown = view();
    if (!shown) return;
    // Without a translator the key itself is shown.
    const auto text = [this](const std::string& key) { return text_ ? text_(key) : key; };
    shown->setPrompt(text(normalShell_ ? "command_line" : "powershell"));
    shown->setPowerShellButtonImage(normalShell_ ? "command-line-icon-powershell" : "command-line-icon-normal");
    shown->setTooltips({.powerShell = text(normalShell_ ? "tooltip_powershell" : "tooltip_standard_command_prompt"),
                        .theme = text("tooltip_theme"),
                        .exportOutput = text("tooltip_export"),
                        .advanced = text("tooltip_advanced")});
}

void CommandLineModel::setPowershellIsInstalled(bool installed) {
    powershellIsInstalled_ = installed;
    if (const auto shown = view()) shown->setPowerShellButtonEnabled(installed);
}

void CommandLineModel::onMain(std::function<void(CommandLineModel&)> work) {
    // Holds the model weakly: work queued for a model destroyed before the main queue runs it is
    // dropped.
    platform::MainQueue::shared().async([weak = weak_from_this(), work = std::move(work)] {
        if (const auto self = weak.lock()) work(*self);
    });
}

void CommandLineModel::clearSystemShellOutput() {
    onMain([](CommandLineModel& self) { self.clearOutput(); });
}

void CommandLineModel::setShellType(const std::string& type) {
    onMain([type](CommandLineModel& self) {
        // Types other than the two known shells leave the prompt as it is.
        if (type == ShellSession::kNormalShell) self.setNormalShell(true);
        if (type == ShellSession::kPowerShellShell) self.setNormalShell(false);
    });
}

void CommandLineModel::HandleCmdOutputData(const std::string& text) {
    onMain([text](CommandLineModel& self) {
        // Output is filtered first; text the filter reduces to nothing, or output arriving with no
        // view, is neither shown nor counted.
        const std::string shown = self.filter_.filter(text);
        const auto view = self.view();
        if (shown.empty() || !view) return;
        view->appendOutput(shown);
        self.outputCharacters_ += shown.size();
        // outputCharacters_ counts bytes of filtered text. Past 16 MiB (16777216) the view keeps
        // about the newest 8 MiB (8388608) and the count is set to that half, so a count of
        // 16777300 after an append becomes 8388608.
        if (self.outputCharacters_ > kMaxOutputCharacters) {
            view->keepLatestOutput(kMaxOutputCharacters / 2);
            self.outputCharacters_ = kMaxOutputCharacters / 2;
        }
    });
}

void CommandLineModel::setPowerShellInstalled(bool installed) {
    onMain([installed](CommandLineModel& self) { self.setPowershellIsInstalled(installed); });
}

void CommandLineModel::setIsPowerShell5(bool isPowerShell5) {
    // Only stored; it matters at the next PowerShell button press.
    onMain([isPowerShell5](CommandLineModel& self) { self.isPowerShell5_ = isPowerShell5; });
}

}  // namespace viewer
