/*
 * Tests the colour sources and small string helpers: reading hex text into colours, the fixed
 * brand colours, image suffixes for queues, and comparisons that tell an absent string from an
 * empty one. The named-colour test gathers every non-fixed colour name used by the button and
 * text-field tables, across all four style combinations plus a list of view colours. It then
 * requires each name to resolve in both the light and dark appearances, and checks a few pairs
 * that must differ.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "console/widgets/ButtonLooks.h"
#include "console/widgets/FieldStateMachine.h"
#include "console/widgets/NamedColors.h"
#include "console/widgets/StringUtilities.h"
#include "console/widgets/VuColor.h"

namespace {

using console::Appearance;
using console::VuColor;
using noxa::ui::Color;

// Components 245, 248 and 251 out of 255, fully opaque: the colour every well-formed text in the
// hex table reads to.
const Color kF5F8FB{245 / 255.0, 248 / 255.0, 251 / 255.0, 1};
// The result for absent, empty or unreadable text.
const Color kBlack{0, 0, 0, 1};

TEST(VuColorTest, ReadsHexTextAsTheSystemsScannerDoes) {
    struct Case {
        std::optional<std::string_view> text;
        Color expected;
    };
    const Case cases[] = {
        {"f5f8fb", kF5F8FB},
        {"0xf5f8fb", kF5F8FB},
        {"0XF5F8FB", kF5F8FB},
        {"#f5f8fb", kBlack},
        {std::nullopt, kBlack},
        {"", kBlack},
        {"zz", kBlack},
        {"80f5f8fb", kF5F8FB},            // the top byte is ignored
        {"f5f8fbzz", kF5F8FB},            // reading stops at the first non-digit
        {"fffffffffffff5f8fb", kF5F8FB},  // long texts keep their low bits
        {"ff", Color{0, 0, 1, 1}},
    };
    for (const auto& entry : cases) {
        EXPECT_EQ(VuColor::colorWithHexColorString(entry.text), entry.expected)
            << (entry.text ? std::string(*entry.text) : "(absent)");
    }
}

TEST(VuColorTest, BrandColours) {
    // hex packs a colour into one 32-bit value so the brand colours compare exactly rather than by
    // floating-point components.
    EXPECT_EQ(noxa::ui::hex(VuColor::brandColor()), 0xFFC046FFu);
    EXPECT_EQ(noxa::ui::hex(VuColor::brandHoverColor()), 0xFFB40AE2u);
}

TEST(StringUtilitiesTest, QueueSuffixes) {
    // Only queues 1 to 3 have a suffix; 0, 4 and the largest value give none.
    const std::pair<uint64_t, std::optional<std::string>> cases[] = {
        {0, std::nullopt}, {1, "global_new"}, {2, "department_new"}, {3, "tech_new"}, {4, std::nullopt},
        {UINT64_MAX, std::nullopt}};
    for (const auto& [queue, suffix] : cases) EXPECT_EQ(console::imageNameSuffixForQueue(queue), suffix) << queue;
}

TEST(StringUtilitiesTest, ContentEqualityTellsAbsentFromEmpty) {
    using console::areContentEqual;
    EXPECT_TRUE(areContentEqual(std::nullopt, std::nullopt));
    // An absent string never equals an empty one, in either order.
    EXPECT_FALSE(areContentEqual(std::nullopt, std::string()));
    EXPECT_FALSE(areContentEqual(std::string(), std::nullopt));
    EXPECT_TRUE(areContentEqual(std::string("a"), std::string("a")));
    EXPECT_FALSE(areContentEqual(std::string("a"), std::string("b")));

    using console::isEqualToStringAmongStrings;
    // An absent list holds nothing, so no string is found in it.
    EXPECT_FALSE(isEqualToStringAmongStrings("E1", std::nullopt));
    EXPECT_FALSE(isEqualToStringAmongStrings("E1", std::vector<std::string>{}));
    EXPECT_TRUE(isEqualToStringAmongStrings("E1", std::vector<std::string>{"E0", "E1"}));
    EXPECT_FALSE(isEqualToStringAmongStrings("E2", std::vector<std::string>{"E0", "E1"}));
}

TEST(NamedColorsTest, EveryColourOfTheControlsHasALightAndADarkValue) {
    std::set<std::string> names;
    const auto collect = [&](const console::ControlColorTable& table) {
        for (const auto& [state, set] : table) {
            for (const auto& color : {set.backgroundColor, set.textColor, set.borderColor, set.imageColor}) {
                // Fixed colours are skipped because they are not looked up by name.
                if (color && !color->fixed) names.insert(color->name);
            }
        }
    };
    for (const bool secondary : {false, true}) {
        for (const bool borderless : {false, true}) {
            console::NoxaButtonStyle style;
            style.setIsSecondary(secondary);
            style.setIsBorderless(borderless);
            collect(console::noxaButtonColors(style));
        }
    }
    collect(console::actionButtonColors());
    collect(console::textFieldColors());
    for (const char* name : {"label_color", "outline_view_background", "outline_view_disclosure",
                             "text_field_accessory", "text_field_placeholder", "secure_text_field_accessory",
                             "table_view_background", "table_header_text", "table_row_separator",
                             "table_row_selected", "table_cell_text", "table_cell_title_text",
                             "datepicker_controller_text_selected", "datepicker_controller_background"}) {
        names.insert(name);
    }
    for (const auto& name : names) {
        const auto light = console::colorNamed(name, Appearance::light);
        const auto dark = console::colorNamed(name, Appearance::dark);
        ASSERT_TRUE(light && dark) << name;
    }
    // Text on the primary button must stand out in both appearances.
    EXPECT_NE(console::colorNamed("button_text", Appearance::dark),
              console::colorNamed("button_background", Appearance::dark));
    // The ring around the chosen day is drawn on the calendar's background.
    for (const auto appearance : {Appearance::light, Appearance::dark}) {
        EXPECT_NE(console::colorNamed("datepicker_controller_text_selected", appearance),
                  console::colorNamed("datepicker_controller_background", appearance));
    }
    EXPECT_FALSE(console::colorNamed("no_such_colour", Appearance::light));
    EXPECT_FALSE(console::resolve(console::KitColor::named("no_such_colour"), Appearance::dark));
    // The clear colour resolves to transparent black whatever the appearance.
    EXPECT_EQ(console::resolve(console::KitColor::clear(), Appearance::dark), (Color{0, 0, 0, 0}));
}

TEST(NamedColorsTest, AppearanceFollowsTheWindowLightness) {
    EXPECT_EQ(console::appearanceForWindowLightness(0.94), Appearance::light);
    // A mid lightness of 0.5 still counts as light.
    EXPECT_EQ(console::appearanceForWindowLightness(0.5), Appearance::light);
    EXPECT_EQ(console::appearanceForWindowLightness(0.12), Appearance::dark);
    EXPECT_NE(console::colorNamed("text_field_background", Appearance::light),
              console::colorNamed("text_field_background", Appearance::dark));
}

}  // namespace
