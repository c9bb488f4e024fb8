#pragma once

#include <QWidget>

#include "console/uploader/ScheduleGridModel.h"

namespace console {

// The weekly timetable: 7 rows of 24 cells of 20 × 20 points under a row of
// hour labels "0" to "24", each row named by its weekday in the current
// locale. A cell in the allowed colour lets uploads run in that hour; a
// click blocks it (blocked colour) or frees it again.
//
// Threads: main thread only.
class NoxaTimeSelectionGrid : public QWidget {
public:
    static constexpr int kCell = 20;
    static constexpr int kDaysWidth = 96;
    static constexpr int kHoursHeight = 20;

    // The first row is the locale's first day of the week.
    explicit NoxaTimeSelectionGrid(QWidget* parent = nullptr);

    ScheduleGridModel& model() { return model_; }
    void setSchedule(const NoxaVideoUploaderConfig::Schedule& schedule);
    NoxaVideoUploaderConfig::Schedule schedule() const { return model_.schedule(); }
    // The cell under `point`, or -1.
    int itemAt(const QPoint& point) const;
    QRect cellRect(size_t item) const;

    QSize sizeHint() const override;

    // The legend under the grid: a swatch of each colour with its text,
    // aligned with the cells.
    static QWidget* makeLegend(const QString& allowedText, const QString& blockedText);

    // 0 = Sunday, from the locale's first day of the week.
    static int firstWeekdayIndex(const QLocale& locale);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    ScheduleGridModel model_;
};

}  // namespace console
