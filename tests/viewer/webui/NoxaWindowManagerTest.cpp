// The keeper of windows without another owner holds a controller exactly
// while its window is open.

#include <gtest/gtest.h>

#include <QWidget>

#include <memory>

#include "platform/MainQueue.h"
#include "support/QtApplication.h"
#include "viewer/webui/NoxaWindowManager.h"

namespace {

// The smallest controller possible: it owns its widget, so the widget goes when the last reference
// to the controller is dropped.
struct PlainWindowController final : viewer::NoxaWindowController {
    QWidget* window() override { return &widget; }
    QWidget widget;
};

TEST(NoxaWindowManagerTest, HoldsAControllerUntilItsWindowCloses) {
    farlink::test::qtApplication();
    const auto main = std::make_shared<platform::HeadlessMainQueue>();
    platform::MainQueue::install(main);
    auto& manager = viewer::NoxaWindowManager::defaultManager();
    auto shared = std::make_shared<PlainWindowController>();
    // A weak reference shows when the manager lets go of the controller, without keeping it alive.
    const std::weak_ptr<PlainWindowController> held = shared;
    QWidget other;
    other.show();
    // The manager now holds the only strong reference.
    manager.presentWindowController(std::move(shared));
    ASSERT_EQ(manager.controllersArray().size(), 1u);
    EXPECT_TRUE(held.lock()->window()->isVisible());
    // Closing an unrelated window must leave the held controller in place.
    other.close();
    main->drain();
    EXPECT_EQ(manager.controllersArray().size(), 1u);
    held.lock()->window()->close();
    // Once the controller's own window is closed and the queue drained, the manager is empty and
    // the controller is destroyed.
    main->drain();
    EXPECT_TRUE(manager.controllersArray().empty());
    EXPECT_TRUE(held.expired());
    platform::MainQueue::install(nullptr);
}

}  // namespace
