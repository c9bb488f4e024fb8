/*
 * Draws a ScheduleGridModel as coloured squares, with hour labels above and localized weekday
 * names to the left, and turns clicks into toggles of the model's cells. Cell geometry comes only
 * from the fixed constants, so cellRect and itemAt invert each other and follow the model's
 * row-major order. The model is built with the locale's first weekday. paintEvent asks the model
 * which weekday each row shows, so rows and their names stay in step.
 */
#include "console/uploaderui/NoxaTimeSelectionGrid.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>

#include "console/widgets/KitAppearance.h"

namespace console {

int NoxaTimeSelectionGrid::firstWeekdayIndex(const QLocale& locale) {
    // Qt counts Monday 1 to Sunday 7; the grid counts Sunday 0 to Saturday 6.
    return static_cast<int>(locale.firstDayOfWeek()) % 7;
}

NoxaTimeSelectionGrid::NoxaTimeSelectionGrid(QWidget* parent)
    : QWidget(parent), model_(firstWeekdayIndex(QLocale())) {
    // The minimum size equals the size hint, so the fixed cell layout is never squeezed.
    setMinimumSize(sizeHint());
}

QSize NoxaTimeSelectionGrid::sizeHint() const {
    // The extra kCell leaves room for the "24" label, which is centred on the grid's right edge
    // and reaches half a cell beyond it.
    return {kDaysWidth + static_cast<int>(ScheduleGridModel::kHours) * kCell + kCell,
            kHoursHeight + static_cast<int>(ScheduleGridModel::kRows) * kCell};
}

void NoxaTimeSelectionGrid::setSchedule(const NoxaVideoUploaderConfig::Schedule& schedule) {
    model_.setSchedule(schedule);
    // Only the model changes; update schedules the repaint that shows the new selection.
    update();
}

QRect NoxaTimeSelectionGrid::cellRect(size_t item) const {
    const int row = static_cast<int>(item / ScheduleGridModel::kHours);
    const int hour = static_cast<int>(item % ScheduleGridModel::kHours);
    return {kDaysWidth + hour * kCell, kHoursHeight + row * kCell, kCell, kCell};
}

int NoxaTimeSelectionGrid::itemAt(const QPoint& point) const {
    const int column = (point.x() - kDaysWidth) / kCell;
    const int row = (point.y() - kHoursHeight) / kCell;
    // Division truncates toward zero, so points less than a cell left of or above the grid would
    // land in column or row 0; the explicit < tests reject them. For example, x = kDaysWidth - 5
    // gives -5 / 20 = 0.
    if (point.x() < kDaysWidth || point.y() < kHoursHeight || column >= static_cast<int>(ScheduleGridModel::kHours) ||
        row >= static_cast<int>(ScheduleGridModel::kRows)) {
        return -1;
    }
    return row * static_cast<int>(ScheduleGridModel::kHours) + column;
}

void NoxaTimeSelectionGrid::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const Appearance appearance = appearanceOf(*this);
    const QColor allowed = namedColor("allowed_time_color", appearance, QColor(0xD7, 0xF0, 0xDF));
    const QColor blocked = namedColor("blocked_time_color", appearance, QColor(0xE2, 0x50, 0x4C));
    const QColor text = palette().color(QPalette::WindowText);
    const QLocale locale;

    painter.setPen(text);
    // The loop includes kHours: the 25 labels sit on cell boundaries, and each rect is shifted
    // left by half a cell to centre on one.
    for (int hour = 0; hour <= static_cast<int>(ScheduleGridModel::kHours); ++hour) {
        painter.drawText(QRect(kDaysWidth + hour * kCell - kCell / 2, 0, kCell, kHoursHeight), Qt::AlignCenter,
                         QString::number(hour));
    }
    for (size_t row = 0; row < ScheduleGridModel::kRows; ++row) {
        // QLocale names Monday 1 to Sunday 7.
        const int day = static_cast<int>(model_.weekdayIndexForRow(row));
        // Model index 0 (Sunday) becomes 7; indices 1 to 6 pass through unchanged.
        const QString name = locale.standaloneDayName(day == 0 ? 7 : day, QLocale::LongFormat);
        painter.drawText(QRect(0, kHoursHeight + static_cast<int>(row) * kCell, kDaysWidth - 6, kCell),
                         Qt::AlignVCenter | Qt::AlignLeft, name);
    }
    const auto& models = model_.models();
    for (size_t item = 0; item < models.size(); ++item) {
        // Shrinking each side by one point leaves a two-point gap between neighbours, so cells
        // read as separate squares.
        const QRect cell = cellRect(item).adjusted(1, 1, -1, -1);
        painter.fillRect(cell, models[item].selected ? blocked : allowed);
    }
}

QWidget* NoxaTimeSelectionGrid::makeLegend(const QString& allowedText, const QString& blockedText) {
    auto* legend = new QWidget;
    auto* row = new QHBoxLayout(legend);
    // The left margin equals kDaysWidth, so the swatches start under the first cell column.
    row->setContentsMargins(kDaysWidth, 0, 0, 0);
    const Appearance appearance = appearanceOf(*legend);
    const std::pair<const char*, QString> entries[] = {{"allowed_time_color", allowedText},
                                                       {"blocked_time_color", blockedText}};
    for (const auto& [color, text] : entries) {
        QPixmap swatch(12, 12);
        swatch.fill(namedColor(color, appearance, Qt::gray));
        auto* square = new QLabel;
        square->setPixmap(swatch);
        row->addWidget(square);
        row->addWidget(new QLabel(text));
        row->addSpacing(12);
    }
    row->addStretch(1);
    return legend;
}

void NoxaTimeSelectionGrid::mousePressEvent(QMouseEvent* event) {
    const int item = itemAt(event->position().toPoint());
    // Presses outside the cells go on to QWidget's handler rather than being swallowed.
    if (item < 0) return QWidget::mousePressEvent(event);
    model_.toggle(static_cast<size_t>(item));
    // Only the toggled cell's rectangle is repainted.
    update(cellRect(static_cast<size_t>(item)));
}

}  // namespace console
