/*
 * Drives the date picker widget and its calendar popup through their public calls, with no real
 * user input. Each test first makes sure a Qt application exists, because widgets cannot be built
 * without one. The picker shows a button whose text and dimming reflect whether a date is set.
 * Clicking that button opens a calendar of day buttons, and picking a day stores the date and
 * calls `onDatePicker`. The last test saves pictures of the calendar and of both picker faces to
 * the gallery folder.
 */
#include <gtest/gtest.h>

#include <QDir>

#include "console/widgets/NoxaDatePicker.h"
#include "support/QtApplication.h"

namespace {

using namespace console;

TEST(NoxaDatePickerUiTest, KeepsWholeDaysAndDimsThePlaceholder) {
    farlink::test::qtApplication();
    NoxaDatePicker picker;
    picker.resize(160, 28);
    EXPECT_EQ(picker.pickerButton()->text(), "Select date");
    EXPECT_TRUE(picker.pickerButton()->dimmed());

    picker.setDate(QDateTime(QDate(2026, 3, 20), QTime(23, 59)));
    ASSERT_TRUE(picker.date());
    // The time is dropped: 23:59 on the 20th is stored as midnight of the 20th, so a late time
    // never moves the date to the next day.
    EXPECT_EQ(*picker.date(), QDateTime(QDate(2026, 3, 20), QTime(0, 0)));
    EXPECT_FALSE(picker.pickerButton()->dimmed());
    EXPECT_NE(picker.pickerButton()->text(), "Select date");

    // Clearing the date with nullopt brings back both the dimmed look and the placeholder text.
    picker.setDate(std::nullopt);
    EXPECT_TRUE(picker.pickerButton()->dimmed());
    EXPECT_EQ(picker.pickerButton()->text(), "Select date");
}

TEST(NoxaDatePickerUiTest, CalendarRingsTheDateAndEnforcesTheLimits) {
    farlink::test::qtApplication();
    NoxaDatePickerCalendar calendar(QDate(2026, 3, 20), QDate(2026, 3, 10), QDate(2026, 4, 1));
    // The arguments are the selected date, the earliest date and the latest date. The calendar
    // opens on the first day of the selected date's month.
    EXPECT_EQ(calendar.displayDate(), QDate(2026, 3, 1));
    // There is one button per day of March. Index 19 is the 20th, the selected day. Index 9 is the
    // 10th, which is the earliest allowed day and so stays enabled. Index 8 is the 9th, which is
    // before the limit and so is disabled.
    ASSERT_EQ(calendar.dayButtons().size(), 31u);
    EXPECT_TRUE(calendar.dayButtons()[19]->isSelected);
    EXPECT_TRUE(calendar.dayButtons()[9]->isControlEnabled());
    EXPECT_FALSE(calendar.dayButtons()[8]->isControlEnabled());
    EXPECT_FALSE(calendar.previousButton()->isControlEnabled());
    EXPECT_FALSE(calendar.nextButton()->isControlEnabled());
    EXPECT_TRUE(calendar.monthTitle().contains("2026"));

    // This moves two months back to January even though the previous-month arrow is disabled, so
    // the call is not limited by the arrows.
    calendar.displayMonthAdding(-2);  // January shows its own year
    EXPECT_EQ(calendar.displayDate(), QDate(2026, 1, 1));
    EXPECT_TRUE(calendar.monthTitle().contains("2026"));
}

TEST(NoxaDatePickerUiTest, PickingADaySetsTheDateAndTellsTheOwner) {
    farlink::test::qtApplication();
    QWidget window;
    window.resize(400, 300);
    auto* picker = new NoxaDatePicker(&window);
    picker->setGeometry(100, 20, 160, 28);
    picker->setDate(QDateTime(QDate(2026, 3, 20), QTime(9, 0)));
    std::optional<QDateTime> told;
    picker->onDatePicker = [&](NoxaDatePicker&, const QDateTime& date) { told = date; };
    window.show();
    // This opens the popup, and `calendar()` must be set from this point on.
    picker->buttonClick();
    ASSERT_NE(picker->calendar(), nullptr);
    // Index 4 is the 5th. The owner is told the start of that day, not 09:00, and the picker
    // stores the same value.
    picker->calendar()->dayButtons()[4]->click();
    ASSERT_TRUE(told);
    EXPECT_EQ(*told, QDate(2026, 3, 5).startOfDay());
    EXPECT_EQ(picker->date(), told);
}

TEST(NoxaDatePickerUiTest, GalleryPicture) {
    farlink::test::qtApplication();
    // The dates come from today, so the pictures change from day to day. Passing nullopt for both
    // limits leaves the calendar unbounded.
    NoxaDatePickerCalendar calendar(QDate::currentDate().addDays(2), std::nullopt, std::nullopt);
    NoxaDatePicker picker;
    picker.resize(180, 28);
    picker.setDate(QDateTime::currentDateTime());
    NoxaDatePicker empty;
    empty.resize(180, 28);
    // The folder is a build-time macro, and `mkpath` creates it if it does not exist yet.
    const QString folder = QStringLiteral(FARLINK_GALLERY_DIR);
    QDir().mkpath(folder);
    EXPECT_TRUE(calendar.grab().save(folder + "/date-picker-calendar.png"));
    EXPECT_TRUE(picker.grab().save(folder + "/date-picker-face.png"));
    EXPECT_TRUE(empty.grab().save(folder + "/date-picker-placeholder.png"));
}

}  // namespace
