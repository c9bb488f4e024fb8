/*
 * Builds the kit date picker: a face button that shows the chosen date or a placeholder, and a
 * popover calendar of day buttons that a click on the face opens. The calendar converts QDates
 * into system-clock days for MonthGrid, which gives each cell its row, column and today, selected
 * and enabled flags, and decides whether the month arrows work. Picking a day stores the start of
 * that day, calls onDatePicker and closes the popover. The picker holds dates as QDateTime but
 * hands the calendar plain QDates.
 */
#include "console/widgets/NoxaDatePicker.h"

#include <QLabel>
#include <QLocale>
#include <QPainter>

#include "console/common/NoxaLanguage.h"
#include "console/widgets/KitAppearance.h"
#include "console/widgets/MonthGrid.h"
#include "console/widgets/NoxaButton.h"
#include "console/widgets/NoxaLabel.h"
#include "console/widgets/NoxaPopoverController.h"
#include "noxautils/uiqt/IconSource.h"

namespace console {

namespace {

// The calendar is seven 32-point columns, 224 points wide. A 32-point month bar and a 22-point
// weekday row sit above the days.
constexpr int kDayCell = 32;
constexpr int kCalendarWidth = 7 * kDayCell;
constexpr int kCalendarBar = 32;
constexpr int kWeekdayRow = 22;

KitColor pickerColor(const char* name) { return KitColor::named(name); }

// Face colours per state. dimmed swaps only the normal text colour and is used while no date is
// set. There is no active entry.
ControlColorTable pickerFaceColors(bool dimmed) {
    return {
        {NoxaControlState::normal,
         {pickerColor("datepicker_background"), pickerColor(dimmed ? "datepicker_text_dimmed" : "datepicker_text"),
          pickerColor("datepicker_border"), pickerColor("datepicker_accessory")}},
        {NoxaControlState::disabled,
         {pickerColor("datepicker_background_disabled"), pickerColor("datepicker_text_disabled"),
          pickerColor("datepicker_border_disabled"), pickerColor("datepicker_accessory_disabled")}},
        {NoxaControlState::hover,
         {pickerColor("datepicker_background_hover"), pickerColor("datepicker_text_hover"),
          pickerColor("datepicker_border_hover"), pickerColor("datepicker_accessory")}},
    };
}

// Counts days from the epoch: 2 January 1970 has Julian day 2440589 and maps to day 1.
std::chrono::sys_days pickerDay(QDate date) {
    // Julian day 2440588 is 1 January 1970, the start of the system clock.
    return std::chrono::sys_days{std::chrono::days{date.toJulianDay() - 2440588}};
}

std::optional<std::chrono::sys_days> pickerDay(const std::optional<QDate>& date) {
    if (!date) return std::nullopt;
    return pickerDay(*date);
}

MonthGrid pickerMonth(QDate first, const std::optional<QDate>& selected, const std::optional<QDate>& minDate,
                      const std::optional<QDate>& maxDate) {
    const auto month = std::chrono::year{first.year()} / std::chrono::month{static_cast<unsigned>(first.month())};
    // Qt numbers weekdays from Monday 1 to Sunday 7, and std::chrono::weekday also accepts 7 as
    // Sunday, so the cast keeps the day.
    const auto firstWeekday = std::chrono::weekday{static_cast<unsigned>(QLocale().firstDayOfWeek())};
    return MonthGrid(month, firstWeekday, pickerDay(QDate::currentDate()), pickerDay(selected), pickerDay(minDate),
                     pickerDay(maxDate));
}

std::optional<QDate> pickerDate(const std::optional<QDateTime>& date) {
    if (!date) return std::nullopt;
    // Keeps the calendar date and drops the time of day.
    return date->date();
}

}  // namespace

NoxaDatePickerButton::NoxaDatePickerButton(QWidget* parent) : NoxaBaseButton(parent) {
    setCornerRadius(3);
    setColors(pickerFaceColors(false));
}

void NoxaDatePickerButton::setDimmed(bool dimmed) {
    if (dimmed == dimmed_) return;
    dimmed_ = dimmed;
    setColors(pickerFaceColors(dimmed));
}

void NoxaDatePickerButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto set = colors().find(shownState());
    // Falls back to the normal set when the shown state has none, as with active.
    const auto& look = set != colors().end() ? set->second : colors().at(NoxaControlState::normal);
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setBrush(lookColor(look.backgroundColor).value_or(Qt::white));
    painter.setPen(QPen(lookColor(look.borderColor).value_or(Qt::gray), 1));
    painter.drawRoundedRect(bounds, 3, 3);
    painter.setPen(lookColor(look.textColor).value_or(Qt::black));
    painter.setFont(font());
    // The text starts 10 points in and stops 26 points short of the right edge, where the 16-point
    // icon sits with a 10-point margin.
    painter.drawText(QRect(10, 0, width() - 36, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    const QColor iconColor = lookColor(look.imageColor).value_or(Qt::gray);
    noxa::ui::paintIcon(painter, QRectF(width() - 26, (height() - 16) / 2.0, 16, 16), "calendar", 16, iconColor);
}

NoxaDatePickerDayButton::NoxaDatePickerDayButton(QWidget* parent) : NoxaBaseButton(parent) {
    setColors({
        {NoxaControlState::normal,
         {pickerColor("datepicker_controller_background"), pickerColor("datepicker_controller_text"), {}, {}}},
        {NoxaControlState::disabled,
         {pickerColor("datepicker_controller_background"), pickerColor("datepicker_controller_text_disabled"), {},
          {}}},
    });
}

void NoxaDatePickerDayButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintFrame(painter);
    QFont dayFont = font();
    // Day numbers use a fixed 11-point size, whatever the widget font.
    dayFont.setPointSizeF(11);
    painter.setFont(dayFont);
    painter.setPen(titleColor());
    painter.drawText(rect(), Qt::AlignCenter, text());
    const double w = width(), h = height();
    if (isToday) {
        painter.setPen(QPen(namedColor("datepicker_controller_text_today", appearance(), Qt::black), 1));
        painter.drawLine(QPointF(1, h - 2), QPointF(w - 2, h - 2));
    }
    // The selected day gets a ring inset 3 points on each side.
    if (isSelected) {
        painter.setPen(QPen(namedColor("datepicker_controller_text_selected", appearance(), Qt::blue), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(QRectF(rect()).adjusted(3, 3, -3, -3));
    }
}

NoxaDatePickerCalendar::NoxaDatePickerCalendar(std::optional<QDate> date, std::optional<QDate> minDate,
                                               std::optional<QDate> maxDate, QWidget* parent)
    : QWidget(parent), date_(date), minDate_(minDate), maxDate_(maxDate) {
    setAutoFillBackground(true);
    auto* previous = new NoxaButton(QStringLiteral("\u2039"), this);
    auto* next = new NoxaButton(QStringLiteral("\u203a"), this);
    // The arrow buttons are 24 points square, 4 points in from the top corners; clicks step one
    // month back or forward.
    previous->setGeometry(4, 4, 24, 24);
    next->setGeometry(kCalendarWidth - 28, 4, 24, 24);
    previous_ = previous;
    next_ = next;
    connect(previous, &QAbstractButton::clicked, this, [this] { displayMonthAdding(-1); });
    connect(next, &QAbstractButton::clicked, this, [this] { displayMonthAdding(1); });
    monthLabel_ = new NoxaLabel(this);
    monthLabel_->setAlignment(Qt::AlignCenter);
    monthLabel_->setGeometry(32, 0, kCalendarWidth - 64, kCalendarBar);

    // Weekday headings start at the first day of the locale's week.
    const QLocale locale;
    const int firstWeekday = static_cast<int>(locale.firstDayOfWeek());
    for (int i = 0; i < 7; ++i) {
        // With Sunday (7) first, i = 0 gives 6 % 7 + 1 = 7 and i = 1 gives 1 (Monday), so results
        // stay in 1..7.
        const int weekday = (firstWeekday - 1 + i) % 7 + 1;
        // Names are cut to two letters to fit a 32-point column.
        auto* heading = new NoxaLabel(locale.standaloneDayName(weekday, QLocale::ShortFormat).left(2), this);
        heading->setAlignment(Qt::AlignCenter);
        heading->setGeometry(i * kDayCell, kCalendarBar, kDayCell, kWeekdayRow);
    }
    daysView_ = new QWidget(this);
    // Opens on the month of the selected date, or of today when none is set.
    setDisplayDate(date_.value_or(QDate::currentDate()));
}

QString NoxaDatePickerCalendar::monthTitle() const { return QLocale().toString(displayDate_, QStringLiteral("MMMM yyyy")); }

void NoxaDatePickerCalendar::setDisplayDate(QDate date) {
    // Set to the 1st so that addMonths steps whole months and addDays(k) in the day callbacks
    // counts from the month's first day.
    displayDate_ = QDate(date.year(), date.month(), 1);
    const MonthGrid grid = pickerMonth(displayDate_, date_, minDate_, maxDate_);
    // MonthGrid decides whether min or max dates block the neighbouring months.
    previous_->setControlEnabled(grid.previousEnabled());
    next_->setControlEnabled(grid.nextEnabled());
    monthLabel_->setText(monthTitle());
    buildMonth();
}

void NoxaDatePickerCalendar::displayMonthAdding(int months) { setDisplayDate(displayDate_.addMonths(months)); }

void NoxaDatePickerCalendar::buildMonth() {
    // Each month rebuilds all its day buttons and their connections from scratch.
    for (auto* day : days_) delete day;
    days_.clear();
    const MonthGrid grid = pickerMonth(displayDate_, date_, minDate_, maxDate_);
    daysView_->setGeometry(0, kCalendarBar + kWeekdayRow, kCalendarWidth, grid.rowCount() * kDayCell);
    for (int k = 0; k < grid.dayCount(); ++k) {
        const auto cell = grid.cell(k);
        auto* day = new NoxaDatePickerDayButton(daysView_);
        // Cell k is day k + 1 of the month, so displayDate_.addDays(k) is its date.
        day->setText(QString::number(k + 1));
        day->setGeometry(cell.column * kDayCell, cell.row * kDayCell, kDayCell, kDayCell);
        day->isToday = cell.today;
        day->isSelected = cell.selected;
        day->setControlEnabled(cell.enabled);
        day->show();
        connect(day, &QAbstractButton::clicked, this, [this, k] {
            if (onDateSelected) onDateSelected(displayDate_.addDays(k));
        });
        days_.push_back(day);
    }
    // bottom() is y + height − 1, hence the + 1, and 4 more points form a bottom margin. Five rows
    // give 54 + 160 = 214, plus 4 = 218.
    resize(kCalendarWidth, daysView_->geometry().bottom() + 1 + 4);
}

NoxaDatePicker::NoxaDatePicker(QWidget* parent) : QWidget(parent) {
    placeholder_ = QString::fromStdString(NoxaLanguage::get("Select date", "Select date"));
    button_ = new NoxaDatePickerButton(this);
    // The face fills the picker; resizeEvent keeps it filling.
    button_->setGeometry(0, 0, width(), height());
    connect(button_, &QAbstractButton::clicked, this, &NoxaDatePicker::buttonClick);
    // Starts with no date, so the face shows the dimmed placeholder.
    setDate(std::nullopt);
}

std::optional<QDateTime> NoxaDatePicker::normalizeDate(const std::optional<QDateTime>& date) {
    if (!date || !date->isValid()) return std::nullopt;
    // Keeps the local calendar day at midnight. 23:30 local on the 3rd becomes 00:00 on the 3rd.
    return date->toLocalTime().date().startOfDay();
}

void NoxaDatePicker::setDate(const std::optional<QDateTime>& date) {
    date_ = normalizeDate(date);
    showDate();
}

void NoxaDatePicker::setSelectDatePlaceholder(const QString& text) {
    placeholder_ = text;
    showDate();
}

void NoxaDatePicker::setPickerEnabled(bool enabled) { button_->setControlEnabled(enabled); }

void NoxaDatePicker::showDate() {
    // Dimmed exactly while no date is set.
    button_->setDimmed(!date_);
    button_->setText(date_ ? QLocale().toString(date_->date(), QLocale::ShortFormat) : placeholder_);
    button_->update();
}

void NoxaDatePicker::buttonClick() {
    // Each click builds a new calendar. minDate_ and maxDate_ bound which days are enabled.
    auto* calendar = new NoxaDatePickerCalendar(pickerDate(date_), pickerDate(minDate_), pickerDate(maxDate_));
    calendar_ = calendar;
    popover_ = NoxaPopoverController::initWithView(calendar);
    calendar->onDateSelected = [this](QDate day) {
        setDate(day.startOfDay());
        // setDate has just stored the start of a valid day, so *date_ holds a value here.
        if (onDatePicker) onDatePicker(*this, *date_);
        if (popover_) popover_->close();
    };
    // Below the picker, centred on it.
    const int x = this->x() - (calendar->width() - width()) / 2;
    // Mapped through the parent because x and geometry() are in its coordinates. Without a parent,
    // the picker's own bottom-left corner is used.
    const QPoint below = parentWidget() ? parentWidget()->mapToGlobal(QPoint(x, geometry().bottom() + 1))
                                        : mapToGlobal(QPoint(0, height()));
    popover_->presentWindowOnPosition(below, false, {});
}

void NoxaDatePicker::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Keeps the face button the same size as the picker.
    button_->setGeometry(rect());
}

}  // namespace console
