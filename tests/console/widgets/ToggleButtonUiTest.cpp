/*
 * Checks the disclosure toggle button's look through its states. A click turns it on and flips the
 * arrow from pointer_up to pointer_down. Hover and disabled each swap the icon colour for a named
 * theme colour, while hover keeps the popup border colour. A picture of the button, on and
 * disabled, goes to the gallery folder.
 */
#include <gtest/gtest.h>

#include <QDir>

#include "console/widgets/NoxaToggleButton.h"
#include "support/QtApplication.h"

namespace {

using namespace console;

TEST(ToggleButtonWidgetTest, ArrowPointsUpWhileOffDownWhileOnInTheStatesImageColour) {
    farlink::test::qtApplication();
    NoxaToggleButton button("Details");
    button.resize(button.sizeHint());
    EXPECT_EQ(button.currentLook().iconName, "pointer_up");
    button.click();
    EXPECT_TRUE(button.isChecked());
    EXPECT_EQ(button.currentLook().iconName, "pointer_down");
    button.setCurrentState(NoxaControlState::hover);
    EXPECT_EQ(button.currentLook().iconColor, KitColor::named("action_button_image_hover"));
    EXPECT_EQ(button.currentLook().border, KitColor::named("popup_button_border"));
    // Disabling is applied on top of hover, and the disabled image colour replaces the hover one.
    button.setControlEnabled(false);
    EXPECT_EQ(button.currentLook().iconColor, KitColor::named("action_button_image_disable"));
    const QString folder = QStringLiteral(FARLINK_GALLERY_DIR);
    QDir().mkpath(folder);
    EXPECT_TRUE(button.grab().save(folder + "/toggle-button-on-disabled.png"));
}

}  // namespace
