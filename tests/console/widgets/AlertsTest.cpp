#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/widgets/FormatterRules.h"
#include "console/widgets/NoxaAlertRules.h"

namespace {

using namespace console;

TEST(AlertRules, TypesZeroToThreeHaveColourAndIconOthersNone) {
    EXPECT_EQ(alertColorName(kNoxaAlertInformation), "alert_info");
    EXPECT_EQ(alertIconName(kNoxaAlertSuccess), "message_ok");
    EXPECT_EQ(alertColorName(kNoxaAlertWarning), "alert_warning");
    EXPECT_EQ(alertIconName(kNoxaAlertError), "message_critical");
    for (const int type : {-1, 4, 7}) {
        EXPECT_FALSE(alertColorName(type)) << type;
        EXPECT_FALSE(alertIconName(type)) << type;
    }
    // The sheet alerts keep their own numbering: 1 is an error there.
    EXPECT_EQ(sheetAlertIconName(1), "ErrorIcon");
    EXPECT_EQ(sheetAlertIconName(2), "WarningIcon");
    EXPECT_FALSE(sheetAlertIconName(3));
}

TEST(AlertRules, TheKitAlertShowsTheDecidedIconByItsType) {
    using noxa::ui::AlertIcon;
    EXPECT_EQ(kitAlertType(AlertIcon::information), kNoxaAlertInformation);
    EXPECT_EQ(kitAlertType(AlertIcon::error), kNoxaAlertError);
    EXPECT_EQ(kitAlertType(AlertIcon::caution), kNoxaAlertWarning);
    // The kit has neither the program's icon nor a question mark.
    EXPECT_FALSE(alertIconName(kitAlertType(AlertIcon::application)));
    EXPECT_FALSE(alertIconName(kitAlertType(AlertIcon::question)));
}

TEST(AlertRules, ButtonRowStandsRightAlignedWithTagsInListOrder) {
    const std::vector<double> widths{100, 30};
    const auto row = alertButtonRow(400, widths);
    ASSERT_EQ(row.size(), 2u);
    // A 100-point title makes a 120-point primary button at the right.
    EXPECT_EQ(row[0], (AlertButtonFrame{0, true, {400 - 12 - 120, 12, 120, 30}}));
    // A title under 40 points still gets 60 points, one gap further left.
    EXPECT_EQ(row[1], (AlertButtonFrame{1, false, {268 - 12 - 60, 12, 60, 30}}));
}

TEST(AlertRules, WindowSitsBelowTheTopOfItsParentOrCentresNormally) {
    EXPECT_FALSE(windowOriginAgainst({}, {200, 100}));
    EXPECT_EQ(windowOriginAgainst({100, 50, 600, 400}, {200, 100}), (noxa::ui::Point{300, 90}));
}

struct FormatterCase {
    const char* proposed;
    FormatterVerdict verdict;
};

TEST(FormatterRules, NumberFieldOfFourDigits) {
    const std::vector<FormatterCase> cases{
        {"", {true, false, false}},
        {"123", {true, false, false}},
        {"1234", {true, false, true}},
        {"12345", {false, true, std::nullopt}},
        {"12a", {false, true, std::nullopt}},
        // A full but refused text leaves the button as it was.
        {"123a", {false, true, std::nullopt}},
        {" -12", {true, false, true}},
        {"-", {false, true, std::nullopt}},
    };
    for (const auto& c : cases) EXPECT_EQ(numberFormatterVerdict(c.proposed, 4), c.verdict) << c.proposed;
}

TEST(FormatterRules, TextFieldOfSixCharacters) {
    const std::vector<FormatterCase> cases{
        {"", {true, false, false}},
        {"abc", {true, false, false}},
        {"abc de", {false, true, std::nullopt}},
        {"abcdef", {true, false, true}},
        {"abcdefg", {false, true, std::nullopt}},
        // Six letters of two bytes each are six characters.
        {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", {true, false, true}},
    };
    for (const auto& c : cases) EXPECT_EQ(textFormatterVerdict(c.proposed, 6), c.verdict) << c.proposed;
}

}  // namespace
