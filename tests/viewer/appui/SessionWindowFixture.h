#pragma once

// The session window as the technician meets it: the real controller and
// window (offscreen) against the simulated back end, gateway and agent. A
// test says what its session differs in and starts it; the teardown ends
// the session the way the program does.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QStackedWidget>

#include <cctype>
#include <cstdint>
#include <chrono>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>

#include "fixtures/FakeAgent.h"
#include "fixtures/FakeAgentLogin.h"
#include "fixtures/gateway/FakeGateway.h"
#include "platform/InputInjector.h"
#include "platform/ScreenGrabber.h"
#include "support/QtApplication.h"
#include "viewer/app/ViewerTestSupport.h"
#include "viewer/app/sessionwindow/ViewerWindow.h"
#include "viewer/app/config/VuLanguage.h"
#include "viewer/remoteaudioui/RemoteAudioFeature.h"

namespace viewertest {

// Packet types the session-window tests look for on the wire.
inline constexpr uint32_t kImagePacket = 1;
inline constexpr uint32_t kControlPacket = 2;
inline constexpr uint32_t kSystemCommandPacket = 8;

class SessionWindowFixture : public ViewerTestBase {
protected:
    struct Session {
        fixtures::FakeAgentLogin::Script login;
        // Elements of the back end's lookup answer after the server list.
        std::string lookupExtra;
        // The local screens and input; none: the real ones.
        std::shared_ptr<platform::ScreenGrabber> grabber;
        std::shared_ptr<platform::InputInjector> injector;
        // The technician's clipboard; none shares nothing.
        std::shared_ptr<viewer::LocalClipboard> clipboard;
        // The vault and the password manager; none offers neither.
        std::shared_ptr<viewer::CredentialStores> credentialStores;
        // Makes the voice call; none offers no calls.
        viewer::ConnectionFeatures::VoipCallMaker makeVoipCall;
        // The technician's back-end user name and login key of the launch.
        std::string userName = "tech";
        std::string loginKey = "login-key";
        // The language table the window is built with; none: the keys.
        std::map<std::string, std::string> texts;
        // The viewer's preferences stored before the session.
        std::map<std::string, std::string> settings;
    };

    void startSession(const Session& session) {
        using fixtures::FakeAgent;
        using fixtures::FakeAgentLogin;
        using fixtures::FakeGateway;
        using viewer::ViewerController;
        farlink::test::qtApplication();
        ViewerTestBase::SetUp();
        if (!session.texts.empty()) viewer::VuLanguage::setStrings(session.texts);
        if (!session.settings.empty()) {
            for (const auto& [key, value] : session.settings) settingsStore->set(key, value);
            settings = std::make_shared<viewer::ConfigFileModel>(*settingsStore);
        }
        agent = FakeAgent::listen(*network, *main);
        ASSERT_TRUE(agent);
        login = std::make_unique<FakeAgentLogin>(agent, session.login);
        FakeGateway::Script script;
        script.openReplies = {"200 CONNECTED SERVER-UID"};
        script.agentPort = agent->port();
        gateway = FakeGateway::listen(*network, script);
        ASSERT_TRUE(gateway);
        server.setDefaultAnswer(
            {200, {}, lookupAnswer("<servers><server><uid>UID-1</uid><gatewayip>127.0.0.1</gatewayip>"
                                   "<gatewaytcpport>" + std::to_string(gateway->port()) +
                                   "</gatewaytcpport><serverpasswd>" + FakeAgentLogin::Script().password +
                                   "</serverpasswd></server></servers>" + session.lookupExtra)});

        manager->setSessionType(viewer::CommunicationManager::kStandalone);
        ViewerController::Services services{.network = *network,
                                            .terminateApplication = [this] { ++terminated; },
                                            .viewerSettings = settings};
        if (const auto grabber = session.grabber) services.makeScreenGrabber = [grabber] { return grabber; };
        if (const auto injector = session.injector) services.makeInputInjector = [injector] { return injector; };
        services.localClipboard = session.clipboard;
        services.credentialStores = session.credentialStores;
        services.makeVoipCall = session.makeVoipCall;
        services.tunnelRules = &rules;
        controller = ViewerController::initWithCommunicationManager(manager, std::move(services));
        auto owned = std::make_unique<viewer::ViewerWindow>(controller);
        window = owned.get();
        controller->setView(std::move(owned));
        controller->showWindow(false);
        controller->Start(viewer::Viewer::DirectSessionParameters{.userName = session.userName,
                                                                  .loginKey = session.loginKey,
                                                                  .requestKey = "req-key",
                                                                  .requestID = "77",
                                                                  .serverID = "SERVER-UID",
                                                                  .techName = "Tech"});
    }

    void TearDown() override {
        agent->setPacketHandler({});
        if (const auto hub = controller->viewer()) hub->Disconnect();
        controller.reset();
        network->sync([] {});
        main->drain();
        ViewerTestBase::TearDown();
    }

    // Runs the main queue with the fake clock moving on in small steps, so
    // that the draw loop and the window's timers run, until `done`.
    bool running(const std::function<bool()>& done) {
        using namespace std::chrono_literals;
        return main->runUntil(
            [&] {
                if (done()) return true;
                clock->advance(10ms);
                return false;
            },
            std::chrono::seconds(20));
    }
    bool showing(QWidget* page) {
        return running([&] { return window->pages()->currentWidget() == page; });
    }
    // Saves a picture of the widget in the test program's pictures folder,
    // to look at; a program without one keeps none.
    static void savePicture(QWidget* widget, const std::string& name) {
        ASSERT_NE(widget, nullptr);
#ifdef FARLINK_ARTEFACTS_DIR
        QApplication::processEvents();
        const QString folder = QStringLiteral(FARLINK_ARTEFACTS_DIR);
        QDir().mkpath(folder);
        EXPECT_TRUE(widget->grab().save(folder + "/" + QString::fromStdString(name) + ".png")) << name;
#else
        (void)name;
#endif
    }
    // Saves one picture of top-level windows as they lie on the desktop,
    // each at its place within the rectangle that holds them all.
    static void saveDesktopPicture(std::initializer_list<QWidget*> windows, const std::string& name) {
#ifdef FARLINK_ARTEFACTS_DIR
        QApplication::processEvents();
        QRect all;
        for (QWidget* shown : windows) all = all.united(shown->frameGeometry());
        QPixmap desktop(all.size());
        desktop.fill(Qt::darkGray);
        QPainter painter(&desktop);
        for (QWidget* shown : windows) painter.drawPixmap(shown->geometry().topLeft() - all.topLeft(), shown->grab());
        painter.end();
        const QString folder = QStringLiteral(FARLINK_ARTEFACTS_DIR);
        QDir().mkpath(folder);
        EXPECT_TRUE(desktop.save(folder + "/" + QString::fromStdString(name) + ".png")) << name;
#else
        (void)windows;
        (void)name;
#endif
    }
    // Clicks the open alert's button of that language key.
    void answerAlert(const std::string& key) {
        QMessageBox* box = window->openAlert();
        ASSERT_NE(box, nullptr);
        for (QAbstractButton* button : box->buttons()) {
            if (button->text().toStdString() == viewer::VuLanguage::get(key)) {
                button->click();
                return;
            }
        }
        FAIL() << "no button " << key;
    }
    // The remote-audio feature's services for its notices over this window,
    // in the window's language, without a remote audio of its own.
    viewer::RemoteAudioFeature::Services remoteAudioNotices() {
        return {.session = nullptr,
                .missingCaptureDriver = nullptr,
                .window = [this] { return static_cast<QWidget*>(window); },
                .language = [](const std::string& key) { return viewer::VuLanguage::get(key); },
                .helpAddress = nullptr};
    }
    bool agentReceived(uint32_t type, size_t count) {
        return running([&] { return agent->receivedOfType(type).size() >= count; });
    }

    // The bodies of the session-event posts, with every layer of percent
    // encoding undone.
    std::string postedEvents() const {
        std::string all;
        for (const auto& request : server.requests()) {
            if (request.target.find("save_session_info") == std::string::npos) continue;
            std::string body = request.body;
            for (std::string decoded = percentDecoded(body); decoded != body; decoded = percentDecoded(body)) {
                body = decoded;
            }
            all += body;
        }
        return all;
    }
    static std::string percentDecoded(const std::string& text) {
        std::string result;
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
                std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
                result += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
                i += 2;
            } else {
                result += text[i];
            }
        }
        return result;
    }
    static size_t occurrences(const std::string& text, const std::string& part) {
        size_t count = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
        return count;
    }

    std::shared_ptr<fixtures::FakeAgent> agent;
    std::unique_ptr<fixtures::FakeAgentLogin> login;
    std::shared_ptr<fixtures::FakeGateway> gateway;
    std::shared_ptr<viewer::ViewerController> controller;
    viewer::ViewerWindow* window = nullptr;
    int terminated = 0;
};

}  // namespace viewertest
