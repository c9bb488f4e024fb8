/*
 * Pins down which icon alertIcon picks from an alert's style, the picture it names and whether its
 * message warns. A recognised information, error or warning picture wins, matched by whole name
 * with or without ".png". Otherwise a warning message or the critical style gives the caution
 * sign. Then the question picture gives the question mark. Anything else, including unknown
 * pictures, falls back to the program's icon.
 */
#include <gtest/gtest.h>

#include <string_view>

#include "noxautils/ui/AlertIcon.h"

namespace {

using noxa::ui::AlertIcon;
using noxa::ui::AlertStyle;

TEST(AlertIconTest, ThePictureNamedThenAWarningThenTheQuestionThenTheProgramsIcon) {
    struct Case {
        const char* alert;
        AlertStyle style;
        std::string_view image;
        bool warns;
        AlertIcon expected;
    };
    // An information picture keeps its icon even when the message warns, while the question
    // picture gives way to caution for a warning or critical alert.
    const Case cases[] = {
        // The warning style is the plain alert: no caution sign of its own.
        {"a plain session sheet", AlertStyle::warning, "", false, AlertIcon::application},
        {"an informational message", AlertStyle::informational, "", false, AlertIcon::application},
        {"the critical style", AlertStyle::critical, "", false, AlertIcon::caution},
        {"a message that warns", AlertStyle::warning, "", true, AlertIcon::caution},
        // Pictures named by either program, with or without ".png".
        {"saved, console", AlertStyle::warning, "InformationIcon.png", false, AlertIcon::information},
        {"sheet alert type 0", AlertStyle::warning, "InformationIcon", false, AlertIcon::information},
        {"remote action succeeded", AlertStyle::informational, "IconInformation.png", false, AlertIcon::information},
        {"remote action failed", AlertStyle::warning, "IconErro.png", false, AlertIcon::error},
        {"sheet alert type 1", AlertStyle::warning, "ErrorIcon", false, AlertIcon::error},
        {"an error named, critical", AlertStyle::critical, "ErrorIcon.png", false, AlertIcon::error},
        {"sheet alert type 2", AlertStyle::warning, "WarningIcon", false, AlertIcon::caution},
        {"session error dialog", AlertStyle::warning, "btn-warning", false, AlertIcon::caution},
        {"an information picture for a warning", AlertStyle::warning, "InformationIcon", true,
         AlertIcon::information},
        // The viewer's dialogs name the question mark for every message.
        {"a viewer dialog", AlertStyle::warning, "IconQuestion.png", false, AlertIcon::question},
        {"a viewer dialog that warns", AlertStyle::warning, "IconQuestion.png", true, AlertIcon::caution},
        {"a critical viewer dialog", AlertStyle::critical, "IconQuestion.png", false, AlertIcon::caution},
        // A picture that is no alert picture names nothing.
        {"another picture", AlertStyle::warning, "btn-computer", false, AlertIcon::application},
        {"a name that only ends like one", AlertStyle::warning, "MyErrorIcon", false, AlertIcon::application},
    };
    for (const auto& c : cases) {
        // The case description is streamed on failure, so the broken row is named.
        EXPECT_EQ(noxa::ui::alertIcon(c.style, c.image, c.warns), c.expected) << c.alert;
    }
}

}  // namespace
