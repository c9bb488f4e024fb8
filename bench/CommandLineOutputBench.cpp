// Ten megabytes of shell output in 4 KiB replies through the command-line
// tab (offscreen): the agent's replies read by the shell session, filtered
// by the tab's model and appended to its view. Beside it, a floor measured
// in the same run: the same pieces appended to a bare text view. The
// benchmark reports both rates and their ratio (floor / tab).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QTextCursor>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "noxautils/strings/TextUtils.h"
#include "platform/MainQueue.h"
#include "viewer/admin/ShellSession.h"
#include "viewer/adminui/CommandLineViewController.h"

namespace {

using Clock = std::chrono::steady_clock;

// 10 << 20 is 10,485,760 bytes, and that divides by 4096 into exactly 2,560 pieces, so every piece
// that pieces() returns is a full 4 KiB.
constexpr size_t kTotal = 10u << 20;
constexpr size_t kPiece = 4096;

// Drops every packet the shell session sends and reports each session event as accepted, so the
// shell can run with no agent behind it.
class NoSession : public viewer::PacketSender {
public:
    void sendPacketWithType(uint32_t, noxa::Bytes) override {}
    bool isPeer2Peer() const override { return false; }
    bool addSessionEvent(uint32_t, const std::string&, int64_t) override { return true; }
};

// Directory-listing lines, cut into the pieces the agent sends.
std::vector<std::string> pieces() {
    std::string text;
    // Lines are added until the text reaches kTotal, and each line carries its own index so no two
    // lines are alike; the last line may run past kTotal, and the cut below leaves that overflow
    // out.
    for (int i = 0; text.size() < kTotal; ++i) {
        text += "12/15/2026  08:03 PM            18,204 file-" + std::to_string(i) + ".txt\r\n";
    }
    std::vector<std::string> out;
    for (size_t at = 0; at < kTotal; at += kPiece) out.push_back(text.substr(at, kPiece));
    return out;
}

void BM_CommandLineOutput(benchmark::State& state) {
    const auto chunks = pieces();
    std::vector<noxa::Bytes> replies;
    for (const auto& chunk : chunks) {
        // Escaping and wrapping happen here, before any timing, so the measured time covers only
        // the shell's reading and not the building of the replies.
        const std::string reply = "<magicid>MID1</magicid><data>" + noxa::xmlSimpleEscape(chunk) + "</data>";
        replies.emplace_back(reply.begin(), reply.end());
    }
    auto main = std::make_shared<platform::HeadlessMainQueue>();
    // Work that the shell or model posts to the main queue piles up here until drain() runs it;
    // the queue is removed again after the loop.
    platform::MainQueue::install(main);
    double tabSeconds = 0;
    double floorSeconds = 0;
    for (auto _ : state) {
        // A new shell, model and tab each iteration, so every run appends to an empty view.
        auto shell = std::make_shared<viewer::ShellSession>(
            std::make_shared<NoSession>(), [] { return viewer::ShellWelcomeFacts{}; },
            [](const std::string& key) { return key; });
        auto model = std::make_shared<viewer::CommandLineModel>([](const std::string& key) { return key; },
                                                                viewer::ShellThemeSetting{});
        model->setShellSession(shell);
        shell->setListener(model);
        viewer::CommandLineViewController tab(model, {}, nullptr);
        tab.resize(900, 600);
        auto start = Clock::now();
        // The timed span includes the drain, so work the model defers to the main queue counts
        // toward the tab's time.
        for (const auto& reply : replies) shell->HandleNewSystemShellPacket(viewer::ShellSession::kCommand, reply);
        main->drain();
        tabSeconds += std::chrono::duration<double>(Clock::now() - start).count();

        QPlainTextEdit bare;
        bare.setReadOnly(true);
        bare.resize(900, 600);
        start = Clock::now();
        for (const auto& chunk : chunks) {
            // A fresh cursor is moved to the end for each piece, so the floor only appends, as the
            // tab's view does.
            QTextCursor end(bare.document());
            end.movePosition(QTextCursor::End);
            end.insertText(QString::fromStdString(chunk));
        }
        floorSeconds += std::chrono::duration<double>(Clock::now() - start).count();
    }
    platform::MainQueue::install(nullptr);
    // With three iterations this is 3 × 10,485,760 = 31,457,280 bytes.
    const double bytes = static_cast<double>(kTotal) * static_cast<double>(state.iterations());
    state.counters["tab_MBps"] = bytes / tabSeconds / 1e6;
    state.counters["floor_MBps"] = bytes / floorSeconds / 1e6;
    // Floor time over tab time: if the tab takes 2 s and the floor 0.5 s, the ratio is 0.25.
    state.counters["ratio"] = floorSeconds / tabSeconds;
}
BENCHMARK(BM_CommandLineOutput)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    // This has to be set before the QApplication is built, so that the widgets can be created
    // without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
