#pragma once

#include <QDate>
#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "console/widgets/NoxaBaseButton.h"

class QLabel;

namespace console {

class NoxaPopoverController;

// The date picker's face: the chosen day or a dimmed placeholder, with a
// calendar icon at its right edge.
class NoxaDatePickerButton : public NoxaBaseButton {
public:
    explicit NoxaDatePickerButton(QWidget* parent = nullptr);
    bool dimmed() const { return dimmed_; }
    void setDimmed(bool dimmed);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool dimmed_ = false;
};

// One day of the month calendar: today underlined, the chosen day ringed.
class NoxaDatePickerDayButton : public NoxaBaseButton {
public:
    explicit NoxaDatePickerDayButton(QWidget* parent = nullptr);
    bool isToday = false;
    bool isSelected = false;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The month calendar shown in the picker's popover.
class NoxaDatePickerCalendar : public QWidget {
public:
    NoxaDatePickerCalendar(std::optional<QDate> date, std::optional<QDate> minDate, std::optional<QDate> maxDate,
                           QWidget* parent = nullptr);

    std::function<void(QDate)> onDateSelected;

    void setDisplayDate(QDate date);
    void displayMonthAdding(int months);
    QDate displayDate() const { return displayDate_; }
    NoxaBaseButton* previousButton() const { return previous_; }
    NoxaBaseButton* nextButton() const { return next_; }
    const std::vector<NoxaDatePickerDayButton*>& dayButtons() const { return days_; }
    QString monthTitle() const;

private:
    void buildMonth();

    std::optional<QDate> date_, minDate_, maxDate_;
    QDate displayDate_;
    QLabel* monthLabel_ = nullptr;
    NoxaBaseButton* previous_ = nullptr;
    NoxaBaseButton* next_ = nullptr;
    QWidget* daysView_ = nullptr;
    std::vector<NoxaDatePickerDayButton*> days_;
};

// The kit's date field: a face that opens a month calendar in a popover.
// Only whole days are kept: every date is the start of its local day.
class NoxaDatePicker : public QWidget {
public:
    explicit NoxaDatePicker(QWidget* parent = nullptr);

    // Told when the user picks a day (not when the date is set by code).
    std::function<void(NoxaDatePicker&, const QDateTime&)> onDatePicker;

    static std::optional<QDateTime> normalizeDate(const std::optional<QDateTime>& date);

    std::optional<QDateTime> date() const { return date_; }
    void setDate(const std::optional<QDateTime>& date);
    std::optional<QDateTime> minDate() const { return minDate_; }
    void setMinDate(const std::optional<QDateTime>& date) { minDate_ = normalizeDate(date); }
    std::optional<QDateTime> maxDate() const { return maxDate_; }
    void setMaxDate(const std::optional<QDateTime>& date) { maxDate_ = normalizeDate(date); }
    QString selectDatePlaceholder() const { return placeholder_; }
    void setSelectDatePlaceholder(const QString& text);
    void setPickerEnabled(bool enabled);

    NoxaDatePickerButton* pickerButton() const { return button_; }
    // Opens the calendar under the picker; the open calendar, while shown.
    void buttonClick();
    NoxaDatePickerCalendar* calendar() const { return calendar_.data(); }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void showDate();

    std::optional<QDateTime> date_, minDate_, maxDate_;
    QString placeholder_;
    NoxaDatePickerButton* button_ = nullptr;
    QPointer<NoxaDatePickerCalendar> calendar_;
    std::shared_ptr<NoxaPopoverController> popover_;
};

}  // namespace console
