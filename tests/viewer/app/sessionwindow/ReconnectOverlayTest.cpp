// The reconnect overlay's countdown as the session window runs it, on the
// fake clock.

#include <gtest/gtest.h>

#include <chrono>

#include "viewer/app/ViewerControllerFixture.h"

namespace {

using namespace std::chrono_literals;

class ReconnectOverlayTest : public test::app::ViewerControllerFixture<> {};

TEST_F(ReconnectOverlayTest, ANewCountdownReasonRestartsTheCountAtTenAndOtherReasonsStopIt) {
    controller->ShowReconnectView(7);
    main->drain();
    advance(6s);
    EXPECT_EQ(view->calls.back(), "countdown:connection_lost_temp");
    // Reason 5 counts down too, from 10 again.
    controller->ShowReconnectView(5);
    main->drain();
    advance(9s);
    EXPECT_EQ(view->count("showLoading"), 0u);
    advance(1s);
    EXPECT_EQ(view->count("showLoading"), 1u);

    // A reason without a countdown stops a running one.
    controller->ShowReconnectView(4);
    main->drain();
    advance(3s);
    controller->ShowReconnectView(9);
    main->drain();
    advance(20s);
    EXPECT_EQ(view->count("showLoading"), 1u);
    // Reasons outside 1..9 change nothing.
    const size_t overlays = view->count("overlay:");
    controller->ShowReconnectView(10);
    main->drain();
    EXPECT_EQ(view->count("overlay:"), overlays);
}

}  // namespace
