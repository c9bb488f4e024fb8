/*
 * Checks how CustomError parses tag-delimited error text and how CustomErrorButtons picks buttons
 * and addresses. fromErrorText reads each known tag on its own and leaves missing ones empty or 0.
 * forError then picks either a single OK button or a yes/no pair, depending on which addresses
 * were present.
 */
#include "viewer/sessionmenu/CustomError.h"

#include <gtest/gtest.h>

namespace viewer {
namespace {

TEST(CustomErrorTest, ReadsTheTagsAsTheyStand) {
    // Empty text gives no error at all, while text with even one tag gives one.
    EXPECT_FALSE(CustomError::fromErrorText("").has_value());

    const auto full = CustomError::fromErrorText(
        "<errortype>4000000000</errortype><errormsg>Access Denied</errormsg>"
        "<erroryesurl>https://Yes.example/a?b=1</erroryesurl><errornourl>http://no.example</errornourl>"
        "<errorokurl>https://ok.example</errorokurl>");
    ASSERT_TRUE(full.has_value());
    // 4000000000 fits in 32 unsigned bits, though not in a signed int, so it is kept.
    EXPECT_EQ(full->ErrorType, 4000000000u);
    EXPECT_EQ(full->ErrorMsg, "Access Denied");
    // Values are taken exactly as written, capitals and query string included.
    EXPECT_EQ(full->ErrorYesURL, "https://Yes.example/a?b=1");
    EXPECT_EQ(full->ErrorNoURL, "http://no.example");
    EXPECT_EQ(full->ErrorOkURL, "https://ok.example");

    const auto onlyMessage = CustomError::fromErrorText("<errormsg>Busy</errormsg>");
    ASSERT_TRUE(onlyMessage.has_value());
    EXPECT_EQ(onlyMessage->ErrorType, 0u);
    EXPECT_EQ(onlyMessage->ErrorMsg, "Busy");
    EXPECT_EQ(onlyMessage->ErrorOkURL, "");

    // A type that is not a 32-bit decimal stays 0.
    for (const char* type : {"-1", "x1", "4294967296", "12abc"}) {
        const auto error = CustomError::fromErrorText(std::string("<errortype>") + type + "</errortype>");
        ASSERT_TRUE(error.has_value());
        // 4294967296 is one past the 32-bit maximum; the negative, non-digit and trailing-letter
        // forms fail the same way.
        EXPECT_EQ(error->ErrorType, 0u) << type;
    }
}

TEST(CustomErrorTest, ButtonsFollowTheAddresses) {
    struct Case {
        const char* text;
        CustomErrorButtons::Kind kind;
        std::string ok, yes, no;
    };
    using K = CustomErrorButtons::Kind;
    // An OK address wins over yes and no: with both present the kind is ok and the yes address is
    // dropped. Only lowercase http and https schemes are kept, so HTTPS in capitals is cleared
    // too.
    const std::vector<Case> cases = {
        {"<errormsg>m</errormsg>", K::ok, "", "", ""},
        {"<errorokurl>https://ok.example</errorokurl><erroryesurl>https://y.example</erroryesurl>", K::ok,
         "https://ok.example", "", ""},
        // A yes address alone still gives both buttons; "no" opens nothing.
        {"<erroryesurl>https://y.example</erroryesurl>", K::yesNo, "", "https://y.example", ""},
        {"<errornourl>http://n.example</errornourl>", K::yesNo, "", "", "http://n.example"},
        // Addresses that are not web addresses are never opened, but the
        // buttons stay as the text asks.
        {"<errorokurl>javascript:alert(1)</errorokurl>", K::ok, "", "", ""},
        {"<erroryesurl>file:///etc/passwd</erroryesurl><errornourl>https://n.example</errornourl>", K::yesNo, "",
         "", "https://n.example"},
        {"<errorokurl>HTTPS://ok.example</errorokurl>", K::ok, "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto error = CustomError::fromErrorText(c.text);
        ASSERT_TRUE(error.has_value());
        // The kind depends on which tags were present, while the address fields hold only
        // addresses that passed the scheme check.
        const auto buttons = CustomErrorButtons::forError(*error);
        EXPECT_EQ(buttons.kind, c.kind);
        EXPECT_EQ(buttons.okURL, c.ok);
        EXPECT_EQ(buttons.yesURL, c.yes);
        EXPECT_EQ(buttons.noURL, c.no);
    }
}

}  // namespace
}  // namespace viewer
