/*
 * Drives the voice-call window through a VoIPProcessor built on a fake clock, a headless main
 * queue, a fake audio backend and a recording sender, then checks what the window shows and what
 * the engine does. Every test starts from a processor wired to a controller made for request 4711.
 * Packets handed to the processor change the window only after the main queue is drained. Meters
 * are stepped by tick, which advances the clock and drains the queue. Teardown drops the
 * controller, then the processor, and drains their queued work before the owner window goes.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>

#include <chrono>

#include "platform/Clock.h"
#include "platform/MainQueue.h"
#include "support/FakeAudioBackend.h"
#include "support/QtApplication.h"
#include "viewer/voip/VoIPProcessor.h"
#include "viewer/voipui/VoIPSettingsMenu.h"
#include "viewer/voipui/VoIPViewController.h"
#include "viewer/widgets/ClickableImage.h"
#include "voip/VoipTestSupport.h"

namespace {

using namespace std::chrono_literals;
using viewer::VoIPProcessor;

// The mouse let go over the image: what a click on it is.
void release(viewer::ClickableImage* image) {
    // Sends a release alone, with no press before it, at the image's centre. The tests use this as
    // a click on the image.
    ASSERT_NE(image, nullptr);
    const QPointF at(image->width() / 2.0, image->height() / 2.0);
    QMouseEvent event(QEvent::MouseButtonRelease, at, image->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
    QApplication::sendEvent(image, &event);
}
using viewer::VoIPViewController;

// Language lookup handed to the controller. The four keys the window uses get English texts, and
// any other key comes back unchanged.
std::string language(const std::string& key) {
    if (key == "voip_call") return "Voice call";
    if (key == "microphone") return "Microphone";
    if (key == "speaker") return "Speaker";
    if (key == "close_voip_settings") return "Close";
    return key;
}

class VoIPViewControllerTest : public testing::Test {
protected:
    void SetUp() override {
        // The clock and the main queue are installed before anything is built that could read
        // them.
        farlink::test::qtApplication();
        platform::Clock::setShared(clock);
        platform::MainQueue::install(main);
        // Two devices: the headset has both input and output, and the built-in one has output
        // only. This is why the speaker menu later lists two rows.
        audio->deviceList = {{.id = "hs", .name = "USB Headset", .hasInput = true, .hasOutput = true},
                             {.id = "spk", .name = "Built-in Audio Analog Stereo", .hasOutput = true}};
        sessionWindowOwner = std::make_unique<QWidget>();
        // The session window is placed at 100,100 and is 800 wide. A call window that is shown is
        // expected at or to the right of this frame's right edge.
        sessionWindowOwner->setGeometry(100, 100, 800, 600);
        processor = VoIPProcessor::initWithPeers({.vuConnection = sender, .audio = audio});
        controller = makeWindow("4711");
        // The processor gets its window only after both exist, because the controller is built
        // from the processor's engine.
        processor->setWindow(controller);
    }
    void TearDown() override {
        // The controller goes before the processor. Draining afterwards runs any work they queued
        // while the owner window still exists, and the shared clock is then put back to the system
        // one.
        controller.reset();
        processor.reset();
        main->drain();
        sessionWindowOwner.reset();
        platform::Clock::setShared(platform::Clock::system());
    }
    // Each call builds a new controller on the same processor and owner window. An empty request
    // ID is used to check the title without a number.
    std::shared_ptr<VoIPViewController> makeWindow(const std::string& requestID) {
        return VoIPViewController::initWithViewerControllerWindow(sessionWindowOwner.get(), processor->engine(), processor,
                                                                  "Ada Lovelace", requestID, language);
    }
    // One meter step: 100 ms of fake time, then the queued work that this time made due.
    void tick() {
        clock->advance(100ms);
        main->drain();
    }

    std::shared_ptr<platform::FakeClock> clock = std::make_shared<platform::FakeClock>();
    std::shared_ptr<platform::HeadlessMainQueue> main = std::make_shared<platform::HeadlessMainQueue>(clock);
    std::shared_ptr<farlink::test::FakeAudioBackend> audio = std::make_shared<farlink::test::FakeAudioBackend>();
    std::shared_ptr<farlink::test::VoipSender> sender = std::make_shared<farlink::test::VoipSender>();
    std::unique_ptr<QWidget> sessionWindowOwner;
    std::shared_ptr<VoIPProcessor> processor;
    std::shared_ptr<VoIPViewController> controller;
};

TEST_F(VoIPViewControllerTest, TitleNamesTheRequestOnlyWhenThereIsOne) {
    EXPECT_EQ(controller->window()->windowTitle().toStdString(), "Voice call - #4711");
    const auto without = makeWindow("");
    EXPECT_EQ(without->window()->windowTitle().toStdString(), "Voice call") << "the window's own title";
    EXPECT_FALSE(controller->window()->isVisible()) << "made hidden";
}

TEST_F(VoIPViewControllerTest, AnOpenCallShowsTheWindowWithMovingMeters) {
    // The start packet takes effect only after the drain, so the window's visibility is checked
    // after it.
    processor->HandleVoipPacket(VoIPProcessor::kStartPacket, {});
    main->drain();
    ASSERT_TRUE(controller->window()->isVisible());
    EXPECT_TRUE(controller->metersRunning());
    EXPECT_GE(controller->window()->x(), sessionWindowOwner->frameGeometry().right()) << "beside the session window";

    // The same tone is fed as captured microphone audio and, encoded by the agent, as a data
    // packet for playback. Pulling playback and waiting for the engine's meters puts levels in
    // place before the tick shows them.
    ASSERT_TRUE(audio->pushCapture(farlink::test::tone(1000, 960)));
    farlink::test::AgentOpus agent;
    processor->HandleVoipPacket(VoIPProcessor::kDataPacket, agent.encode(farlink::test::tone(1000, 960)));
    audio->pullPlayback();
    processor->engine()->waitForMeters();
    tick();
    const int mic = controller->micVolumeIndicator()->value();
    EXPECT_GT(mic, 20);
    EXPECT_GT(controller->speakerVolumeIndicator()->value(), 0);
    QDir().mkpath(FARLINK_ARTEFACTS_DIR);
    controller->window()->grab().toImage().save(FARLINK_ARTEFACTS_DIR "/voice-call.png");
    // No new levels: the meters fade by a tenth each tick, to nothing.
    tick();
    tick();
    // Two ticks later the mic meter sits a tenth below the first reading, truncated to int: a
    // reading of 50 would show 45.
    EXPECT_EQ(controller->micVolumeIndicator()->value(), int(mic * 0.9));
    // Forty ticks are well past the 28 that a full meter needs to reach zero.
    for (int i = 0; i < 40; ++i) tick();
    EXPECT_EQ(controller->micVolumeIndicator()->value(), 0);
    EXPECT_EQ(controller->speakerVolumeIndicator()->value(), 0);

    // The agent ends the call: the window hides and its meters stop.
    processor->HandleVoipPacket(VoIPProcessor::kStopPacket, {});
    main->drain();
    EXPECT_FALSE(controller->window()->isVisible());
    EXPECT_FALSE(controller->metersRunning());
}

TEST_F(VoIPViewControllerTest, MuteButtonsToggleTheImageAndTheEngine) {
    // The same checks run for the microphone and then for the speaker. Each click flips both the
    // engine's mute and the button's image property, and a second click restores both.
    for (const bool microphone : {true, false}) {
        QToolButton* button = microphone ? controller->micImage() : controller->speakerImage();
        const auto muted = [&] {
            return microphone ? processor->engine()->microphoneIsMuted() : processor->engine()->speakerIsMuted();
        };
        const std::string live = microphone ? "btn-mic-active" : "btn-speaker-active";
        const std::string off = microphone ? "btn-mic-inactive" : "btn-speaker-inactive";
        EXPECT_EQ(button->property("image").toString().toStdString(), live);
        button->click();
        EXPECT_TRUE(muted());
        EXPECT_EQ(button->property("image").toString().toStdString(), off);
        button->click();
        EXPECT_FALSE(muted());
        EXPECT_EQ(button->property("image").toString().toStdString(), live);
    }
}

TEST_F(VoIPViewControllerTest, TheSliderSetsTheOutputGain) {
    processor->HandleVoipPacket(VoIPProcessor::kStartPacket, {});
    // The slider value becomes the playback stream's volume as a fraction: 40 gives 0.4, and 0
    // gives silence.
    controller->volumeSlider()->setValue(40);
    EXPECT_FLOAT_EQ(audio->playbackStream()->volume, 0.4f);
    controller->volumeSlider()->setValue(0);
    EXPECT_FLOAT_EQ(audio->playbackStream()->volume, 0.0f);
}

TEST_F(VoIPViewControllerTest, EndButtonAndWindowCloseEndTheCall) {
    // Both ways of ending a call run on one processor: first releasing the End image, then closing
    // the window. Each must stop the call, hide the window and send one stop packet, which makes
    // two packets in total.
    for (const bool endButton : {true, false}) {
        processor->HandleVoipPacket(VoIPProcessor::kStartPacket, {});
        main->drain();
        ASSERT_TRUE(processor->VoIPRunning());
        if (endButton) {
            release(controller->endCallBtn());
        } else {
            controller->window()->close();
        }
        main->drain();
        EXPECT_FALSE(processor->VoIPRunning());
        EXPECT_FALSE(controller->window()->isVisible());
    }
    EXPECT_EQ(sender->payloadsOf(VoIPProcessor::kStopPacket).size(), 2u);
}

TEST_F(VoIPViewControllerTest, SettingsCloseEntryHidesTheWindowButTheCallGoesOn) {
    processor->HandleVoipPacket(VoIPProcessor::kStartPacket, {});
    main->drain();
    // Releasing the settings image opens the settings menu. Its Close entry hides the call window
    // while the call keeps running.
    release(controller->settingsBtn());
    auto* settings = controller->settingsMenu();
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->microphoneMenuBtn()->text().toStdString(), "Microphone");
    EXPECT_EQ(settings->speakerMenuBtn()->text().toStdString(), "Speaker");
    settings->grab().toImage().save("/tmp/farlink-voip-settings.png");
    settings->closeWindow()->click();
    main->drain();
    EXPECT_FALSE(controller->window()->isVisible());
    EXPECT_TRUE(processor->VoIPRunning());
    // It comes back with the next call only.
    processor->HandleVoipPacket(VoIPProcessor::kStopPacket, {});
    processor->HandleVoipPacket(VoIPProcessor::kStartPacket, {});
    main->drain();
    EXPECT_TRUE(controller->window()->isVisible());
}

TEST_F(VoIPViewControllerTest, ChoosingADeviceClosesTheMenusEvenWhenTheSwitchFails) {
    // The test runs once with a call going and once with none, so closing the menus after a choice
    // cannot depend on the stream switch succeeding.
    for (const bool running : {true, false}) {
        if (running) processor->HandleVoipPacket(VoIPProcessor::kStartPacket, {});
        main->drain();
        release(controller->settingsBtn());
        // These QPointers become null when the menu widgets are deleted. That is how the tests see
        // that the menus closed.
        QPointer<viewer::VoIPSettingsMenu> settings = controller->settingsMenu();
        ASSERT_TRUE(settings);
        settings->speakerMenuBtn()->click();
        QPointer<viewer::AudioDeviceMenu> menu = settings->openMenu();
        ASSERT_TRUE(menu);
        // One 20-point row per output device, the widest name plus 10 wide.
        EXPECT_EQ(menu->height(), 40);
        const auto rows = menu->findChildren<QPushButton*>();
        ASSERT_EQ(rows.size(), 2);
        EXPECT_EQ(menu->width(), std::max(rows[0]->width(), rows[1]->width()));
        if (running) menu->grab().toImage().save("/tmp/farlink-voip-devices.png");
        // Choosing a listed name returns true. The menus are deleted later, so DeferredDelete
        // events are delivered by hand before the pointers are checked.
        EXPECT_TRUE(menu->chooseDevice(QStringLiteral("Built-in Audio Analog Stereo")));
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(menu);
        EXPECT_FALSE(settings);
        if (running) {
            // With a call going, the playback stream was asked for the chosen device's id. The
            // call is then ended so the next round starts with none.
            EXPECT_EQ(audio->playbackStream()->request.deviceId, "spk");
            processor->EndVoIP();
        }
    }
}

}  // namespace
