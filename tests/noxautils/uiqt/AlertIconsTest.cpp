/*
 * Checks that setAlertIcon turns each decided alert kind into the matching standard QMessageBox
 * icon, and that the application kind swaps any standard sign for a picture of its own.
 */
#include <gtest/gtest.h>

#include <QMessageBox>

#include "noxautils/uiqt/AlertIcons.h"
#include "support/QtApplication.h"

namespace {

using noxa::ui::AlertIcon;

TEST(AlertIcons, EachDecidedIconOnAMessageBox) {
    // Called before any widget is built, since Qt widgets need an application object to exist.
    farlink::test::qtApplication();
    struct Case {
        AlertIcon icon;
        QMessageBox::Icon expected;
    };
    const Case cases[] = {
        {AlertIcon::information, QMessageBox::Information},
        {AlertIcon::question, QMessageBox::Question},
        {AlertIcon::error, QMessageBox::Critical},
        {AlertIcon::caution, QMessageBox::Warning},
    };
    for (const auto& c : cases) {
        QMessageBox box;
        noxa::ui::setAlertIcon(box, c.icon);
        EXPECT_EQ(box.icon(), c.expected) << int(c.icon);
    }
    // The program's own icon is a picture of its own, no standard sign.
    QMessageBox plain;
    // Setting caution first shows the application icon clears an earlier standard sign rather than
    // adding a picture to a blank box.
    noxa::ui::setAlertIcon(plain, AlertIcon::caution);
    noxa::ui::setAlertIcon(plain, AlertIcon::application);
    EXPECT_EQ(plain.icon(), QMessageBox::NoIcon);
    EXPECT_FALSE(plain.iconPixmap().isNull());
    EXPECT_FALSE(noxa::ui::applicationIcon().isNull());
}

}  // namespace
