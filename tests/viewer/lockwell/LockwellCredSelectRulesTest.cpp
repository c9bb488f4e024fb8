/*
 * Checks the picker's stateless rules with hand-built nodes and values. They cover which actions a
 * selected row enables and each row's text. They also cover the last-change line, error text, how
 * a fetched password is used and filled, which injection outcomes need a refusal message, and
 * where the hint bubble sits.
 */
#include <gtest/gtest.h>

#include "viewer/lockwell/LockwellCredSelectRules.h"

namespace {

namespace Picker = viewer::LockwellCredSelectRules;
using viewer::LockwellTreeNode;

TEST(LockwellCredSelectRulesTest, OnlyASecretEnablesTheButtonsAndFillFollowsAutoFill) {
    const auto root = LockwellTreeNode::init();
    const auto client = LockwellTreeNode::initWithClient("1", "Acme");
    const auto folder = LockwellTreeNode::initWithFolderWithClientID("1", "10", "Servers", "0");
    LockwellTreeNode::SecretData data;
    data.secretID = "a";
    data.secretName = "db01";
    const auto secret = LockwellTreeNode::initWithSecret(data);
    for (const bool autoFill : {false, true}) {
        // A null selection behaves like the root, a client or a folder, with every action off.
        const LockwellTreeNode* others[] = {root.get(), client.get(), folder.get(), nullptr};
        for (const LockwellTreeNode* node : others) {
            const auto state = Picker::selectionState(node, autoFill);
            EXPECT_FALSE(state.copyUsername || state.copyPassword || state.fill || state.detailsShown);
        }
        const auto state = Picker::selectionState(secret.get(), autoFill);
        EXPECT_TRUE(state.copyUsername && state.copyPassword && state.detailsShown);
        // Only a secret turns on the copies and the details, and fill follows autoFill exactly.
        EXPECT_EQ(state.fill, autoFill);
    }
    EXPECT_EQ(Picker::rowText(*root), "Secrets");
    EXPECT_EQ(Picker::rowText(*folder), "Servers");
    EXPECT_EQ(Picker::rowText(*secret), "db01");
}

TEST(LockwellCredSelectRulesTest, LastChangeCarriesTheDaysOrdinal) {
    using namespace std::chrono;
    struct Case {
        sys_days day;
        seconds offset;
        const char* text;
    };
    // Each time is the day at 14:05 plus the offset. 31 December plus 10 hours gives 00:05 on 1
    // January, so month and year roll over. Among the days tested, only 1, 2 and 3 get st, nd and
    // rd; 22 gets th.
    const Case cases[] = {
        {2026y / March / 1, seconds(0), "March, 01st 2026 at 14:05 GMT"},
        {2026y / March / 3, hours(2), "March, 03rd 2026 at 16:05 GMT+02:00"},
        {2026y / March / 22, -hours(5) - minutes(30), "March, 22th 2026 at 08:35 GMT-05:30"},
        {2026y / March / 2, seconds(0), "March, 02nd 2026 at 14:05 GMT"},
        {2026y / December / 31, hours(10), "January, 01st 2027 at 00:05 GMT+10:00"},
    };
    for (const auto& c : cases) {
        const system_clock::time_point when = c.day + hours(14) + minutes(5);
        EXPECT_EQ(Picker::lastModifiedText(when, c.offset), c.text);
    }
    // 21, 23 and 31 also take "th".
    EXPECT_STREQ(Picker::daySuffix(21), "th");
    EXPECT_STREQ(Picker::daySuffix(23), "th");
    EXPECT_STREQ(Picker::daySuffix(31), "th");
}

TEST(LockwellCredSelectRulesTest, ErrorTextAddsOnlyAPositiveCode) {
    // The code is appended in brackets only when it is positive: 404 yes, -1001 and 0 no. Without
    // text, the default text is used.
    EXPECT_EQ(Picker::errorText(std::nullopt, 404, "Request failed"), "Request failed (404)");
    EXPECT_EQ(Picker::errorText(std::nullopt, -1001, "Request failed"), "Request failed");
    EXPECT_EQ(Picker::errorText(std::string("Token expired"), 2001, "Request failed"), "Token expired (2001)");
    EXPECT_EQ(Picker::errorText(std::string("Token expired"), 0, "Request failed"), "Token expired");
}

TEST(LockwellCredSelectRulesTest, FetchFlagsAndFillRoutes) {
    // Both flags give Reveal, the first alone gives Copy, and neither gives Fill.
    EXPECT_EQ(Picker::passwordUse(true, true), Picker::PasswordUse::Reveal);
    EXPECT_EQ(Picker::passwordUse(true, false), Picker::PasswordUse::Copy);
    EXPECT_EQ(Picker::passwordUse(false, false), Picker::PasswordUse::Fill);
    EXPECT_EQ(Picker::fillRoute(true), Picker::FillRoute::LoginForm);
    EXPECT_EQ(Picker::fillRoute(false), Picker::FillRoute::Injection);
    EXPECT_FALSE(Picker::injectionRefusalKey(viewer::InjectionStatus::Sent));
    EXPECT_FALSE(Picker::injectionRefusalKey(viewer::InjectionStatus::FormFilled));
    // A refusal key is returned only for outcomes that failed. NoKey and NotEncodable each get
    // their own key.
    EXPECT_TRUE(Picker::injectionRefusalKey(viewer::InjectionStatus::NoKey));
    EXPECT_NE(Picker::injectionRefusalKey(viewer::InjectionStatus::NoKey),
              Picker::injectionRefusalKey(viewer::InjectionStatus::NotEncodable));
}

TEST(LockwellCredSelectRulesTest, HintStandsCentredOnTheButtonsTopEdge) {
    // The arrow, 10 by 6, is centred on the button's middle x of 120, that is 100 + 40/2 - 10/2 =
    // 115, and rests on its top edge at 300 - 6 = 294. The 24-high panel sits on the arrow at 294
    // - 24 = 270. It comes out 100 wide, centred on 120 from x 70.
    const auto placed = Picker::hintPlacement({100, 300, 40, 20}, 10, 6, 24, 84);
    EXPECT_EQ(placed.arrow, (Picker::Rect{115, 294, 10, 6}));
    EXPECT_EQ(placed.panel, (Picker::Rect{70, 270, 100, 24}));
}

}  // namespace
