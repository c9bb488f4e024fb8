/*
 * Checks the pure rules behind the voice-call window: how a level meter shows and then fades a
 * level on each tick, the window title and the mute-button image names, and how the rows of the
 * device menu are laid out.
 */
#include <gtest/gtest.h>

#include "viewer/voip/VoipWindowRules.h"

namespace {

namespace R = viewer::VoipWindowRules;

TEST(VoipWindowRulesTest, AMeterWithoutNewLevelsFadesFromHundredToZeroInTwentyEightTicks) {
    // A side marked updated shows its level unchanged on its first tick. Later ticks with no new
    // level take a tenth off, truncated, so 100 goes to 90, 81 and then 72 (81 × 0.9 = 72.9).
    R::MeterSide side{.level = 100, .updated = true};
    EXPECT_EQ(R::meterTick(side), 100);
    EXPECT_EQ(side.level, 100) << "a fresh level is shown as it is";
    std::vector<int32_t> shown;
    while (side.level > 0) shown.push_back(*R::meterTick(side));
    // Counts the ticks the fresh level of 100 needs to fade to 0 once nothing new arrives.
    EXPECT_EQ(shown.size(), 28u);
    EXPECT_EQ(std::vector<int32_t>(shown.begin(), shown.begin() + 4), (std::vector<int32_t>{100, 90, 81, 72}));
    EXPECT_EQ(R::meterTick(side), 0);
}

TEST(VoipWindowRulesTest, LevelsOutsideTheRangeAreNotShownButStillDecay) {
    // A level of 150 lies outside what the meter shows, so the tick returns nothing, yet the level
    // still loses a tenth: 150 becomes 135, and -20 becomes -18.
    R::MeterSide above{.level = 150, .updated = false};
    EXPECT_EQ(R::meterTick(above), std::nullopt);
    EXPECT_EQ(above.level, 135);
    R::MeterSide below{.level = -20, .updated = false};
    EXPECT_EQ(R::meterTick(below), std::nullopt);
    EXPECT_EQ(below.level, -18);
}

TEST(VoipWindowRulesTest, TitleAndImages) {
    EXPECT_EQ(R::windowTitle("Voice call", "4711"), "Voice call - #4711");
    EXPECT_EQ(R::windowTitle("Voice call", ""), std::nullopt);
    EXPECT_STREQ(R::microphoneImage(false), "btn-mic-active");
    EXPECT_STREQ(R::microphoneImage(true), "btn-mic-inactive");
    EXPECT_STREQ(R::speakerImage(false), "btn-speaker-active");
    EXPECT_STREQ(R::speakerImage(true), "btn-speaker-inactive");
}

TEST(VoipWindowRulesTest, DeviceMenuRows) {
    // Each row is 20 high and as wide as the widest entry plus 10. The widest entry here is 132,
    // so every row is 142 wide, and three rows give 60.
    const auto layout = R::deviceMenuLayout({80, 132, 40});
    EXPECT_EQ(layout.width, 142);
    EXPECT_EQ(layout.height, 60);
    ASSERT_EQ(layout.rows.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(layout.rows[i].x, 0);
        EXPECT_EQ(layout.rows[i].y, int32_t(20 * i));
        EXPECT_EQ(layout.rows[i].width, 142);
        EXPECT_EQ(layout.rows[i].height, 20);
    }
    EXPECT_TRUE(R::deviceMenuLayout({}).rows.empty());
}

}  // namespace
