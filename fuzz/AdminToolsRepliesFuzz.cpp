// The agent's command-line replies (272, 274, 276) as the shell session
// reads them and the tab's model filters their output, and its terminal
// session packets (88 to 91) as the session list reads them.
//
// Input: records, each one packet: a byte choosing its type (among the
// seven above, mod 7) and the payload.

#include <array>
#include <memory>
#include <string>

#include "FuzzTarget.h"
#include "fixtures/FakeAgentAdminTools.h"
#include "viewer/admin/CommandLineModel.h"
#include "viewer/admin/ShellSession.h"
#include "viewer/admin/WTSController.h"

namespace {

// A record's first byte, mod 7, picks its type from here; the loop below sends every type of 272
// or more to the shell and the rest to the session list.
constexpr std::array<uint32_t, 7> kTypes = {272, 274, 276, 88, 89, 90, 91};

// Drops every packet sent and reports each session event as added.
class NoSession : public viewer::PacketSender {
public:
    void sendPacketWithType(uint32_t, noxa::Bytes) override {}
    bool isPeer2Peer() const override { return false; }
    bool addSessionEvent(uint32_t, const std::string&, int64_t) override { return true; }
};

// Keeps the shown output as text so the model's trimming works on real data: keeping 4 characters
// of "abcdefghij" erases the first 6 and leaves "ghij"; shorter text is left as is.
class KeptOutput : public viewer::CommandLineView {
public:
    void appendOutput(const std::string& text) override { output += text; }
    void clearOutput() override { output.clear(); }
    void keepLatestOutput(size_t characters) override {
        if (output.size() > characters) output.erase(0, output.size() - characters);
    }
    void setPrompt(const std::string&) override {}
    void setPowerShellButtonImage(const std::string&) override {}
    void setPowerShellButtonEnabled(bool) override {}
    void setTooltips(const Tooltips&) override {}
    void setWarningShown(bool) override {}
    void applyTheme(const viewer::NoxaShellTheme&) override {}
    void chooseLocalScript() override {}
    std::string output;
};

// Gives the session list the same do-nothing sender and ignores its calls to show anything.
class QuietWindow : public viewer::WTSSessionWindow {
public:
    explicit QuietWindow(std::shared_ptr<viewer::PacketSender> sender) : sender_(std::move(sender)) {}
    std::shared_ptr<viewer::PacketSender> getVuConn() override { return sender_; }
    void ChangeVisibleStatusSwitchingSession(bool) override {}
    void HandleRemoteUserReceived(const std::string&) override {}

private:
    std::shared_ptr<viewer::PacketSender> sender_;
};

// Maps a type back to its place in kTypes for the seeds, so byte mod 7 picks it again; an unlisted
// type maps to 0, that is 272.
uint8_t indexOf(uint32_t type) {
    for (size_t i = 0; i < kTypes.size(); ++i) {
        if (kTypes[i] == type) return static_cast<uint8_t>(i);
    }
    return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::mainQueue();  // the model takes the output to the main queue
    fuzz::Input input(data, size);
    const auto sender = std::make_shared<NoSession>();
    // Text lookups answer the key itself, so the shell and the model need no translations.
    auto shell = std::make_shared<viewer::ShellSession>(
        sender, [] { return viewer::ShellWelcomeFacts{}; }, [](const std::string& key) { return key; });
    auto model = std::make_shared<viewer::CommandLineModel>([](const std::string& key) { return key; },
                                                            viewer::ShellThemeSetting{});
    auto view = std::make_shared<KeptOutput>();
    // The model shows into the view and reads the shell, and the shell reports to the model, so a
    // reply the shell handles reaches the model's filter and then the view.
    model->setView(view);
    model->setShellSession(shell);
    shell->setListener(model);
    const auto window = std::make_shared<QuietWindow>(sender);
    viewer::WTSController sessions(window);
    while (!input.empty()) {
        // Each record is one packet: its first byte chooses the type, the rest is the payload.
        fuzz::Input packet(input.record());
        const uint32_t type = kTypes[packet.byte() % kTypes.size()];
        const noxa::ByteView payload = packet.rest();
        if (type >= 272) {
            shell->HandleNewSystemShellPacket(type, payload);
        } else {
            sessions.ProcessWTSPacket(type, payload);
        }
    }
    // Once all packets are in, the session list's selection and each session's pretty name are
    // read back, so state left by odd packets is read as well.
    sessions.getLastSelectedID();
    sessions.GetSelectedSession();
    if (sessions.WTSSessions()) {
        for (const auto& session : *sessions.WTSSessions()) viewer::WTSController::getPrettyName(&session);
    }
    // Runs the work the model queued to the main queue while the packets were handled, before this
    // input ends.
    fuzz::mainQueue().drain();
    return 0;
}

std::vector<fuzz::Seed> fuzz::seeds() {
    fixtures::FakeAgentAdminTools agent;
    // Each seed holds the fake agent's packets in the layout the target reads: the type's index
    // byte, then the body, one record per packet.
    const auto seedOf = [](const fixtures::FakeAgentAdminTools::Packets& packets) {
        fuzz::Records records;
        for (const auto& [type, body] : packets) {
            noxa::Bytes packet{indexOf(type)};
            packet.insert(packet.end(), body.begin(), body.end());
            records.record(packet);
        }
        return records.take();
    };
    // Sends request text to the fake agent and takes the packets it answers with.
    const auto ask = [&agent](uint32_t type, const std::string& text) { return agent.answer(type, noxa::bytesOf(text)); };
    std::vector<fuzz::Seed> seeds;
    seeds.push_back({"session_list", seedOf(agent.sessionList())});
    seeds.push_back({"open", seedOf(ask(272, "<magicid>MID1</magicid><shelltype>normal</shelltype>"))});
    seeds.push_back({"dir", seedOf(ask(274, "<magicid>MID1</magicid><cmd>dir\n</cmd>"))});
    seeds.push_back({"powershell", seedOf(ask(272, "<magicid>MID2</magicid><shelltype>powershell</shelltype>"))});
    seeds.push_back({"powershell_dir", seedOf(ask(274, "<magicid>MID2</magicid><cmd>dir\n</cmd>"))});
    seeds.push_back({"query", seedOf(ask(276, "<query>is_powershell_installed</query>"))});
    seeds.push_back({"switch", seedOf(ask(88, "<SESSIONID>2</SESSIONID>"))});
    seeds.push_back({"logoff", seedOf(ask(90, "<SESSIONID>0</SESSIONID>"))});
    return seeds;
}
