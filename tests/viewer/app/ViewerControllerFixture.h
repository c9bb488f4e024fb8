#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "viewer/app/RecordingView.h"
#include "platform/Clock.h"
#include "platform/MainQueue.h"
#include "platform/net/NetworkThread.h"
#include "viewer/app/config/ConfigFileModel.h"
#include "viewer/app/sessionwindow/ViewerController.h"
#include "viewer/app/config/VuLanguage.h"

namespace test::app {

// A session window controller without a session, shown once, over a view
// of type `View` that records what it is told; the main queue runs on a
// fake clock. Language keys stand for their texts. A fixture that needs
// settings sets `settings` before `SetUp` runs.
template <class View = RecordingView>
class ViewerControllerFixture : public testing::Test {
protected:
    void SetUp() override {
        viewer::VuLanguage::setStrings({});
        platform::Clock::setShared(clock);
        platform::MainQueue::install(main);
        controller = viewer::ViewerController::initWithCommunicationManager(
            nullptr, viewer::ViewerController::Services{.network = network,
                                                        .terminateApplication = [this] { ++terminated; },
                                                        .viewerSettings = settings});
        auto owned = std::make_unique<View>();
        view = owned.get();
        controller->setView(std::move(owned));
        controller->showWindow(true);
        main->drain();
        view->calls.clear();
    }

    void TearDown() override {
        controller.reset();
        main->drain();
        platform::MainQueue::install(nullptr);
        platform::Clock::setShared(nullptr);
    }

    // Moves the fake clock on in steps of `step`, running what falls due.
    void advance(platform::Duration by, platform::Duration step = std::chrono::seconds(1)) {
        for (platform::Duration done{}; done < by; done += step) {
            clock->advance(step);
            main->drain();
        }
    }

    std::shared_ptr<platform::FakeClock> clock = std::make_shared<platform::FakeClock>();
    std::shared_ptr<platform::HeadlessMainQueue> main = std::make_shared<platform::HeadlessMainQueue>(clock);
    platform::NetworkThread network{clock};
    std::shared_ptr<viewer::ConfigFileModel> settings;
    std::shared_ptr<viewer::ViewerController> controller;
    View* view = nullptr;
    int terminated = 0;
};

}  // namespace test::app
