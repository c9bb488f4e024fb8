/*
 * These tests check the remote audio selector path. They cover the pure row builder and help
 * address helpers, the NoxaRemoteAudioSelector dialog driven by a RemoteAudioSession, the info
 * window's help button, and RemoteAudioFeature's warning when playback fails. SelectorFixture
 * installs a headless main queue, starts a session on a recording sender and a fake audio backend,
 * and delivers a three-endpoint list. Work the session posts to the main queue runs only when
 * main->drain() is called, so several checks compare the state before and after a drain.
 * Class-wide NoxaRemoteAudio state is reset at both ends of the fixture so that one test's chosen
 * endpoint does not leak into the next.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include <filesystem>

#include "noxautils/strings/Base64.h"
#include "platform/MainQueue.h"
#include "platform/URLOpener.h"
#include "support/FakeAudioBackend.h"
#include "support/QtApplication.h"
#include "support/RecordingSender.h"
#include "viewer/remoteaudio/RemoteAudioSelectorRows.h"
#include "viewer/remoteaudio/RemoteAudioSession.h"
#include "viewer/remoteaudioui/NoxaRemoteAudioSelector.h"
#include "viewer/remoteaudioui/RemoteAudioFeature.h"

namespace {

using viewer::NoxaAudioEndpointInfo;
using viewer::NoxaRemoteAudio;
using viewer::NoxaRemoteAudioDevice;
using viewer::RemoteAudioSession;
namespace P = viewer::RemoteAudioPackets;

// Returns "Selected" and "Default" unchanged and wraps any other key in brackets, so assertions
// can see which key was looked up, such as "[event_warning]".
std::string language(const std::string& key) {
    if (key == "Selected") return "Selected";
    if (key == "Default") return "Default";
    return "[" + key + "]";
}

// The second device is the default, and the third name has a non-ASCII character that must come
// through unchanged.
const std::vector<NoxaRemoteAudioDevice> kThreeDevices = {
    {.isDefault = false, .deviceId = "aWQtMQ==", .name = "Line out", .mode = 0},
    {.isDefault = true, .deviceId = "aWQtMg==", .name = "Speakers", .mode = 0},
    {.isDefault = false, .deviceId = "aWQtMw==", .name = "Kopfhörer", .mode = 0}};

// With nothing chosen only the default is marked. A chosen id matching the default gives
// "Selected, Default". A chosen id not in the list ("gone") selects no row.
TEST(RemoteAudioSelectorRowsTest, MarksFollowTheChosenAndTheDefaultEndpoint) {
    struct Case {
        std::optional<std::string> chosen;
        std::vector<std::string> names;
        std::optional<size_t> selected;
    };
    const std::vector<Case> cases = {
        {std::nullopt, {"Line out", "Speakers (Default)", "Kopfhörer"}, std::nullopt},
        {"aWQtMg==", {"Line out", "Speakers (Selected, Default)", "Kopfhörer"}, 1},
        {"aWQtMw==", {"Line out", "Speakers (Default)", "Kopfhörer (Selected)"}, 2},
        {"gone", {"Line out", "Speakers (Default)", "Kopfhörer"}, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto rows = viewer::remoteAudioSelectorRows(kThreeDevices, c.chosen, language);
        std::vector<std::string> names;
        for (const auto& row : rows.endpoints) names.push_back(row.name);
        EXPECT_EQ(names, c.names) << c.chosen.value_or("(none)");
        EXPECT_EQ(rows.selectedRow, c.selected) << c.chosen.value_or("(none)");
        EXPECT_EQ(rows.endpoints[2].endpointID, "aWQtMw==") << "identifiers kept as listed";
    }
}

TEST(RemoteAudioSelectorRowsTest, HelpAddressCarriesTheFlavoursCode) {
    EXPECT_EQ(viewer::remoteAudioDriverHelpAddress("https://help.example.com/", viewer::remoteAudioHelpProductCode(true, false, "ST")),
              "https://help.example.com/st/agent/mac_remote_audio_driver.html?I=HF");
    EXPECT_EQ(viewer::remoteAudioDriverHelpAddress("https://help.example.com", viewer::remoteAudioHelpProductCode(false, true, "ST")),
              "https://help.example.com/st/agent/mac_remote_audio_driver.html?I=ST");
    EXPECT_EQ(viewer::remoteAudioDriverHelpAddress("https://help.example.com", viewer::remoteAudioHelpProductCode(false, false, "ST")),
              "https://help.example.com/st/agent/mac_remote_audio_driver.html?I=");
}

// A session whose agent has listed three endpoints, on a pumped main queue.
struct SelectorFixture {
    // Order matters: the main queue is installed before the session exists so that its posts land
    // there. The list is delivered only after the module start, and the sent packets are cleared
    // last so that each test sees only its own traffic.
    SelectorFixture() {
        farlink::test::qtApplication();
        NoxaRemoteAudio::resetClassWideStateForTests();
        platform::MainQueue::install(main);
        // The backend factory returns the fixture's fake, so playback failures can be set on
        // f.audio.
        session = std::make_shared<RemoteAudioSession>(sender, [this] { return audio; });
        session->remoteAudioStart(std::nullopt);
        session->processRemotePacket(P::kModuleStart, {});
        listArrives(*session, kThreeDevices);
        main->drain();
        clearSent();
    }
    // The session is stopped and the queue drained before the queue is uninstalled, so any work
    // queued by the stop still runs.
    ~SelectorFixture() {
        session->remoteAudioStop();
        main->drain();
        platform::MainQueue::install(nullptr);
        NoxaRemoteAudio::resetClassWideStateForTests();
    }
    // The endpoints travel as XML inside an endpoint-list message, delivered as a module message
    // packet like the agent's.
    static void listArrives(RemoteAudioSession& target, const std::vector<NoxaRemoteAudioDevice>& devices) {
        const auto xml = viewer::encodeRemoteAudioEndpoints(devices);
        target.processRemotePacket(P::kModuleMessage, viewer::encodeRemoteAudioMessage(P::kEndpointList, noxa::bytesOf(xml)));
    }
    // Draining first makes packets sent from queued work count. The list is then swapped out under
    // the sender's mutex.
    std::vector<std::pair<uint32_t, noxa::Bytes>> clearSent() {
        main->drain();
        std::lock_guard lock(sender->mutex);
        return std::exchange(sender->sent, {});
    }
    std::vector<std::string> rowTexts(const viewer::NoxaRemoteAudioSelector& selector) {
        std::vector<std::string> texts;
        for (int i = 0; i < selector.table()->count(); ++i) texts.push_back(selector.table()->item(i)->text().toStdString());
        return texts;
    }

    std::shared_ptr<platform::HeadlessMainQueue> main = std::make_shared<platform::HeadlessMainQueue>();
    std::shared_ptr<farlink::test::RecordingSender> sender = std::make_shared<farlink::test::RecordingSender>();
    std::shared_ptr<farlink::test::FakeAudioBackend> audio = std::make_shared<farlink::test::FakeAudioBackend>();
    std::shared_ptr<RemoteAudioSession> session;
};

// Saves a screenshot to a temporary folder for inspection; nothing is asserted on it.
void grab(QWidget& widget, const std::string& name) {
    widget.adjustSize();
    const auto folder = std::filesystem::temp_directory_path() / "farlink-grabs";
    std::filesystem::create_directories(folder);
    widget.grab().save(QString::fromStdString((folder / (name + ".png")).string()));
}

TEST(NoxaRemoteAudioSelectorTest, OpensOnTheListMarksTheDefaultAndRestartsOnTheChosenRow) {
    SelectorFixture f;
    ASSERT_EQ(NoxaRemoteAudio::endpointID(), "aWQtMg==") << "the list's default became the chosen endpoint";
    // Created with new and not deleted here; the QPointer checks below expect OK or Cancel to
    // destroy it.
    auto* selector = new viewer::NoxaRemoteAudioSelector(f.session, language, nullptr);
    selector->show();
    // Opening asks the agent for a fresh list.
    const auto asked = f.clearSent();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(viewer::readRemoteAudioMessage(asked[0].second)->type, P::kListRequest);
    EXPECT_EQ(f.rowTexts(*selector), (std::vector<std::string>{"Line out", "Speakers (Selected, Default)", "Kopfhörer"}));
    EXPECT_EQ(selector->table()->currentRow(), 1);
    grab(*selector, "remote-audio-selector");

    // A list of another connection's module changes nothing.
    RemoteAudioSession other(f.sender, [&] { return f.audio; });
    other.remoteAudioStart(std::nullopt);
    other.processRemotePacket(P::kModuleStart, {});
    SelectorFixture::listArrives(other, {kThreeDevices[0]});
    f.main->drain();
    // The other session's one-row list left the dialog's three rows untouched.
    EXPECT_EQ(selector->table()->count(), 3);
    other.remoteAudioStop();

    // A new list of its own module replaces the rows on the main queue.
    SelectorFixture::listArrives(*f.session, {kThreeDevices[1], kThreeDevices[2]});
    EXPECT_EQ(selector->table()->count(), 3) << "not before the main queue runs";
    f.main->drain();
    // The chosen endpoint is still listed, so it stays marked Selected.
    EXPECT_EQ(f.rowTexts(*selector), (std::vector<std::string>{"Speakers (Selected, Default)", "Kopfhörer"}));

    f.clearSent();
    // After the two-row list, row 1 is "Kopfhörer", whose id must appear in the capture request
    // below.
    selector->table()->setCurrentRow(1);
    QPointer<viewer::NoxaRemoteAudioSelector> alive(selector);
    selector->onButtonOk();
    const auto chosen = f.clearSent();
    ASSERT_EQ(chosen.size(), 1u);
    const auto message = viewer::readRemoteAudioMessage(chosen[0].second);
    EXPECT_EQ(message->type, P::kCaptureEndpoint);
    EXPECT_EQ(std::string(message->payload.begin(), message->payload.end()),
              "<start><mode>0</mode><id>aWQtMw==</id></start>");
    EXPECT_TRUE(farlink::test::pumpUntil([&] { return alive.isNull(); })) << "OK closes the selector";
}

// Choosing an id that is not listed leaves no row selected, so OK must send nothing and keep the
// dialog open.
TEST(NoxaRemoteAudioSelectorTest, OkWithNoRowSelectedDoesNothing) {
    SelectorFixture f;
    NoxaRemoteAudio::setEndpointID("not listed");
    auto* selector = new viewer::NoxaRemoteAudioSelector(f.session, language, nullptr);
    selector->show();
    f.clearSent();
    ASSERT_TRUE(selector->table()->selectedItems().isEmpty());
    selector->onButtonOk();
    EXPECT_TRUE(f.clearSent().empty());
    EXPECT_TRUE(selector->isVisible());
    QPointer<viewer::NoxaRemoteAudioSelector> alive(selector);
    selector->onButtonCancel();
    EXPECT_TRUE(farlink::test::pumpUntil([&] { return alive.isNull(); })) << "Cancel closes it";
}

// Only the https address reaches the recorded opener; the http and file addresses open nothing.
TEST(NoxaRemoteAudioInfoWindowTest, HelpButtonOpensOnlyAnHttpsAddress) {
    farlink::test::qtApplication();
    for (const auto& [address, opened] : std::vector<std::pair<std::string, bool>>{
             {"https://help.example.com/st/agent/mac_remote_audio_driver.html?I=HF", true},
             {"http://help.example.com/st/agent/mac_remote_audio_driver.html?I=HF", false},
             {"file:///etc/passwd", false}}) {
        platform::RecordingURLOpener urls;
        viewer::NoxaRemoteAudioInfoWindow warning(language, address, nullptr);
        warning.onInfoButton();
        EXPECT_EQ(urls.opened().size(), opened ? 1u : 0u) << address;
        if (opened) {
            EXPECT_EQ(urls.opened()[0], address);
            grab(warning, "remote-audio-warning");
        }
    }
}

TEST(RemoteAudioFeatureTest, TellsTheTechnicianWhenTheOutputCannotPlay) {
    SelectorFixture f;
    QWidget window;
    window.show();
    // Only the session, window and language getters are supplied; the driver and help hooks are
    // null.
    const viewer::RemoteAudioFeature feature({.session = [&] { return f.session; },
                                              .missingCaptureDriver = nullptr,
                                              .window = [&]() -> QWidget* { return &window; },
                                              .language = language,
                                              .helpAddress = nullptr});
    // The fake backend fails playback, so the first audio data packet hits the failure.
    f.audio->playbackError = platform::AudioError::NotRunning;
    f.session->processRemotePacket(
        P::kModuleMessage, viewer::encodeRemoteAudioMessage(P::kFormat, viewer::encodeRemoteAudioFormat({2, 48000, 32})));
    // 40 bytes of 0x5A are sent as the Opus payload, announced as 480 frames and 3840 decoded
    // bytes for the format above.
    const noxa::Bytes opus(40, 0x5A);
    f.session->processRemotePacket(P::kModuleMessage, viewer::encodeRemoteAudioMessage(
                                                          P::kAudioData, viewer::encodeRemoteAudioData(opus, 480, 3840)));
    // The warning is raised from the main queue, so no box exists until the drain.
    EXPECT_TRUE(window.findChildren<QMessageBox*>().isEmpty()) << "not before the main queue runs";
    f.main->drain();
    const auto boxes = window.findChildren<QMessageBox*>();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0]->text().toStdString(), "[event_warning]");
    EXPECT_EQ(boxes[0]->informativeText().toStdString(), "[REMOTE_AUDIO_NO_OUTPUT]");
    EXPECT_FALSE(feature.remoteAudioRunning()) << "remote audio stopped";
    grab(*boxes[0], "remote-audio-cannot-play");
}

}  // namespace
