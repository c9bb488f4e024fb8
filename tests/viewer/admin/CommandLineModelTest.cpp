// The command-line tab's decisions, driven with a recording view against
// a real shell session.

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "AdminTestSupport.h"
#include "fixtures/FakeAgentAdminTools.h"
#include "noxautils/strings/TextEncoding.h"
#include "platform/MainQueue.h"
#include "viewer/admin/CommandLineModel.h"

namespace {

namespace fs = std::filesystem;
using admintest::RecordingSender;
using viewer::CommandLineModel;
using viewer::NoxaShellTheme;
using viewer::ShellSession;

// Keeps what the model shows: output as one growing text, warnings and themes as histories, so a
// test can check their order.
class RecordingView final : public viewer::CommandLineView {
public:
    void appendOutput(const std::string& text) override { output += text; }
    void clearOutput() override { output.clear(); }
    // Each trim is counted and drops the oldest characters: ten characters kept at four leave the
    // last four.
    void keepLatestOutput(size_t characters) override {
        ++trims;
        if (output.size() > characters) output.erase(0, output.size() - characters);
    }
    void setPrompt(const std::string& text) override { prompt = text; }
    void setPowerShellButtonImage(const std::string& name) override { buttonImage = name; }
    void setPowerShellButtonEnabled(bool enabled) override { buttonEnabled = enabled; }
    void setTooltips(const Tooltips& tips) override { tooltips = tips; }
    void setWarningShown(bool shown) override { warnings.push_back(shown); }
    void applyTheme(const NoxaShellTheme& theme) override { themes.push_back(theme.type); }
    void chooseLocalScript() override { ++scriptChoices; }

    std::string output, prompt, buttonImage;
    bool buttonEnabled = true;
    Tooltips tooltips;
    std::vector<bool> warnings;
    std::vector<uint64_t> themes;
    int trims = 0, scriptChoices = 0;
};

// The model is wired to the view and the shell, and the shell's listener back to the model;
// packets end in the recording sender. The model's text lookup wraps keys in angle brackets (hence
// "<command_line>"), while the shell's returns them bare (hence
// "viewer_sys_shell_welcome_separator").
class CommandLineModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The main queue is installed before anything can post to it; TearDown drains it before
        // removing it, so no posted update outlives the fixture.
        platform::MainQueue::install(main);
        model->setView(view);
        model->setShellSession(shell);
        shell->setListener(model);
    }
    void TearDown() override {
        main->drain();
        platform::MainQueue::install(nullptr);
    }
    // The theme setting reads and writes the fixture's `setting` string, so a second model made
    // later reads what the first one saved.
    std::shared_ptr<CommandLineModel> makeModel() {
        return std::make_shared<CommandLineModel>([](const std::string& key) { return "<" + key + ">"; },
                                                  viewer::ShellThemeSetting{[this] { return setting; },
                                                                            [this](const std::string& value) {
                                                                                setting = value;
                                                                            }});
    }
    // Feeds a packet as if from the agent, then drains the queue so the model's posted updates
    // reach the view before the test checks it.
    void reply(uint32_t type, const std::string& text) {
        shell->HandleNewSystemShellPacket(type, noxa::bytesOf(text));
        main->drain();
    }
    // The magic id element of the shell opened last.
    std::string ours() const { return "<magicid>" + shell->latestMagicId() + "</magicid>"; }
    std::vector<uint32_t> sentTypes() const {
        std::vector<uint32_t> types;
        for (const auto& packet : sender->packets) types.push_back(packet.type);
        return types;
    }

    std::shared_ptr<platform::HeadlessMainQueue> main = std::make_shared<platform::HeadlessMainQueue>();
    std::string setting;
    std::shared_ptr<RecordingSender> sender = std::make_shared<RecordingSender>();
    std::shared_ptr<ShellSession> shell =
        std::make_shared<ShellSession>(sender, [] { return viewer::ShellWelcomeFacts{}; }, [](const std::string& k) {
            return k;
        });
    std::shared_ptr<RecordingView> view = std::make_shared<RecordingView>();
    std::shared_ptr<CommandLineModel> model = makeModel();
};

TEST_F(CommandLineModelTest, ChoosingTheTabOpensAShellOnceAndAsksForPowerShell) {
    setting = "7";
    model->tabChosen();
    // 275 closes, 272 opens and 276 asks about PowerShell; the setting "7" is no known theme and
    // shows as dark.
    EXPECT_EQ(sentTypes(), (std::vector<uint32_t>{275, 272, 276}));
    EXPECT_EQ(sender->packets[0].text, "<magicid></magicid>") << "a close with an empty id goes first";
    EXPECT_NE(sender->packets[1].text.find("<shelltype>normal</shelltype>"), std::string::npos);
    // The PowerShell button stays off until the agent answers the 276 query.
    EXPECT_FALSE(view->buttonEnabled);
    EXPECT_EQ(view->themes.back(), NoxaShellTheme::kDark) << "theme 7 reads as dark";
    EXPECT_EQ(view->prompt, "<command_line>");
    EXPECT_EQ(view->buttonImage, "command-line-icon-powershell");
    EXPECT_EQ(view->tooltips.powerShell, "<tooltip_powershell>");

    reply(272, "<magicid>" + shell->latestMagicId() + "</magicid><shelltype>normal</shelltype>");
    reply(276, "<powershell_installed>true</powershell_installed><powershell_version>7.2</powershell_version>");
    EXPECT_TRUE(view->buttonEnabled);
    EXPECT_TRUE(model->isPowerShell5());
    sender->packets.clear();
    // With the shell already open, choosing the tab again sends only the PowerShell query.
    model->tabChosen();
    EXPECT_EQ(sentTypes(), (std::vector<uint32_t>{276})) << "a running shell is kept";
}

TEST_F(CommandLineModelTest, PowerShellTogglesAndItsOldVersionWarningShowsOnce) {
    model->tabChosen();
    reply(272, ours());
    // Version 4.0 is the old PowerShell that the warning is about.
    reply(276, "<powershell_installed>1</powershell_installed><powershell_version>4.0</powershell_version>");
    sender->packets.clear();

    model->powerShellButtonClicked();
    // The switch closes the current shell and opens a PowerShell, but the model still reports the
    // normal shell until the agent's 272 names the new type.
    EXPECT_EQ(sentTypes(), (std::vector<uint32_t>{275, 272}));
    EXPECT_NE(sender->packets[1].text.find("<shelltype>powershell</shelltype>"), std::string::npos);
    EXPECT_EQ(view->warnings.back(), true);
    EXPECT_TRUE(model->normalShell()) << "the shell type changes when the agent reports it";
    reply(272, ours() + "<shelltype>powershell</shelltype>");
    EXPECT_FALSE(model->normalShell());
    EXPECT_EQ(view->prompt, "<powershell>");
    EXPECT_EQ(view->buttonImage, "command-line-icon-normal");
    EXPECT_EQ(view->tooltips.powerShell, "<tooltip_standard_command_prompt>");
    EXPECT_EQ(view->output, "viewer_sys_shell_welcome_separatorviewer_sys_shell_welcome_powershell_line2"
                            "viewer_sys_shell_welcome_separator");

    model->warningDismiss();
    model->powerShellButtonClicked();  // back to the command prompt
    EXPECT_NE(sender->packets.back().text.find("<shelltype>normal</shelltype>"), std::string::npos);
    reply(272, ours() + "<shelltype>normal</shelltype>");
    model->powerShellButtonClicked();  // PowerShell 4 again: the warning stays away
    // The single true comes from the first switch; once dismissed, the warning stays hidden
    // through both later switches.
    EXPECT_EQ(view->warnings, (std::vector<bool>{false, true, false, false, false}));
}

// The simulated agent's end of the link: what the viewer sends is
// answered, and the answers wait until the test delivers them.
class AgentLink final : public viewer::PacketSender {
public:
    // Records the packet and queues the fake agent's answers; nothing reaches the shell until
    // deliverTo.
    void sendPacketWithType(uint32_t type, noxa::Bytes data) override {
        sent.push_back({type, std::string(data.begin(), data.end())});
        for (auto& answer : agent.answer(type, data)) answers.push_back(std::move(answer));
    }
    bool isPeer2Peer() const override { return false; }
    bool addSessionEvent(uint32_t, const std::string&, int64_t) override { return true; }
    // Delivers answers in order, draining after each. Answers queued by packets the shell sends
    // during delivery are delivered too, since the loop runs until the queue is empty.
    void deliverTo(ShellSession& shell, platform::HeadlessMainQueue& main) {
        while (!answers.empty()) {
            const auto [type, body] = std::move(answers.front());
            answers.pop_front();
            shell.HandleNewSystemShellPacket(type, body);
            main.drain();
        }
    }

    fixtures::FakeAgentAdminTools agent;
    std::vector<RecordingSender::Packet> sent;
    std::deque<std::pair<uint32_t, noxa::Bytes>> answers;
};

TEST_F(CommandLineModelTest, AStrayShellStartLeavesTheTabItsOwnShell) {
    auto link = std::make_shared<AgentLink>();
    auto own = std::make_shared<ShellSession>(link, [] { return viewer::ShellWelcomeFacts{}; },
                                              [](const std::string& k) { return k; });
    model->setShellSession(own);
    own->setListener(model);

    // Before the tab is ever chosen, the agent reports a shell nobody here
    // opened, with output.
    for (auto& packet : link->agent.strayShellStart()) link->answers.push_back(std::move(packet));
    link->deliverTo(*own, *main);
    // A shell whose start the tab never asked for does not count as started, and its output stays
    // out of the view.
    EXPECT_FALSE(own->isShellStarted());
    EXPECT_EQ(view->output.find("Microsoft"), std::string::npos) << view->output;

    model->tabChosen();
    ASSERT_GE(link->sent.size(), 2u);
    EXPECT_EQ(link->sent[1].type, 272u) << "the tab opens its own shell";
    link->deliverTo(*own, *main);
    EXPECT_TRUE(own->isShellStarted());

    view->output.clear();
    model->sendInputLine("echo ready");
    // Input carries the magic id of the shell the tab opened, not the stray one's.
    EXPECT_NE(link->sent.back().text.find("<magicid>" + own->latestMagicId() + "</magicid>"), std::string::npos)
        << link->sent.back().text;
    link->deliverTo(*own, *main);
    EXPECT_NE(view->output.find("echo ready\nready\n"), std::string::npos) << view->output;
}

TEST_F(CommandLineModelTest, TheThemeIsSavedAndReadBack) {
    // Theme 2 is saved as "2" and shown as green; 9 is unknown and falls back to dark, saved as
    // "0".
    model->HandleThemeChange(2);
    EXPECT_EQ(setting, "2");
    EXPECT_EQ(view->themes.back(), NoxaShellTheme::kGreen);
    model->HandleThemeChange(9);
    EXPECT_EQ(setting, "0") << "an unknown number is the dark theme, saved as such";

    setting = "3";
    auto again = makeModel();
    auto otherView = std::make_shared<RecordingView>();
    again->setView(otherView);
    again->loadSettings();
    EXPECT_EQ(again->selectedTheme(), NoxaShellTheme::orangeTheme());
    // An empty text gives -1 and a non-number gives 0.
    EXPECT_EQ(CommandLineModel::themeNumber(""), -1);
    EXPECT_EQ(CommandLineModel::themeNumber("x"), 0);
}

TEST_F(CommandLineModelTest, OutputIsFilteredAndBounded) {
    shell->initializeRmtSysShellCmd("normal");
    // Escape sequences, the bell and the window-title sequence are removed, and CR LF becomes LF.
    reply(274, ours() + "<data>\x1b[32mgreen\x1b[0m\r\nnext\x07\x1b]0;title\x07 line</data>");
    EXPECT_EQ(view->output, "green\nnext line");

    // Pieces of 1 MiB, one more than fit the limit, so the output passes it once. The single trim
    // leaves between half and all of the limit.
    const std::string piece(1 << 20, 'x');
    for (size_t i = 0; i <= CommandLineModel::kMaxOutputCharacters / piece.size(); ++i) {
        reply(274, ours() + "<data>" + piece + "</data>");
    }
    EXPECT_EQ(view->trims, 1);
    EXPECT_LE(view->output.size(), CommandLineModel::kMaxOutputCharacters);
    EXPECT_GE(view->output.size(), CommandLineModel::kMaxOutputCharacters / 2);
}

TEST_F(CommandLineModelTest, PopoverEntriesReachTheShell) {
    // Close (275), PowerShell open (272) and Ctrl-Break (274) go to the shell; the local script
    // only asks the view to choose a file.
    EXPECT_TRUE(model->popoverOperation("closeRmtSysShellCmd", ""));
    EXPECT_TRUE(model->popoverOperation("initializeRmtSysShellCmd", "powershell"));
    EXPECT_TRUE(model->popoverOperation("sendShellCtrlBreak", ""));
    EXPECT_TRUE(model->popoverOperation("runLocalScript", ""));
    // A name the tab does not handle is refused and sends nothing.
    EXPECT_FALSE(model->popoverOperation("DownloadSelectedFiles", ""));
    EXPECT_EQ(sentTypes(), (std::vector<uint32_t>{275, 272, 274}));
    EXPECT_NE(sender->packets[1].text.find("<shelltype>powershell</shelltype>"), std::string::npos);
    EXPECT_EQ(view->scriptChoices, 1);
}

TEST_F(CommandLineModelTest, ScriptFilesAreSentAsTheirText) {
    const fs::path folder = fs::temp_directory_path() / ("farlink-scripts-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const auto write = [&](const std::string& name, const std::string& content) {
        std::ofstream(folder / name, std::ios::binary) << content;
        return folder / name;
    };
    model->runScriptFile(write("a.bat", "echo <&>"));
    ASSERT_EQ(sender->packets.size(), 1u);
    // The script text is escaped for the markup and ends with a newline.
    EXPECT_NE(sender->packets[0].text.find("<cmd>echo &lt;&amp;&gt;\n</cmd>"), std::string::npos);
    // From an RTF file only the text inside the outer braces is kept: control words and the font
    // table drop out, and \par becomes a newline.
    EXPECT_TRUE(model->runScriptFile(write("b.rtf", "junk{\\rtf1{\\fonttbl{\\f0 Arial;}}\\f0 dir\\par cls}")));
    EXPECT_NE(sender->packets[1].text.find("<cmd>dir\ncls\n</cmd>"), std::string::npos);
    // A file without braces, bytes that are not read as text, and a missing file are each refused
    // without a packet.
    EXPECT_FALSE(model->runScriptFile(write("c.rtf", "no braces")));
    EXPECT_FALSE(model->runScriptFile(write("d.bat", "\xff\xfe")));
    EXPECT_FALSE(model->runScriptFile(folder / "missing.bat"));
    EXPECT_EQ(sender->packets.size(), 2u);
    fs::remove_all(folder);
}

}  // namespace
