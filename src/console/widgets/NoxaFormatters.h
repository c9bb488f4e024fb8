#pragma once

#include <QAbstractButton>
#include <QPointer>
#include <QValidator>

#include <optional>

namespace console {

// Field validators that hold a field to `maxDigits` characters, beep when
// they refuse a text, and enable their button once the field is full.
//
// Threads: main thread only.
class LengthLimitedFormatter : public QValidator {
public:
    using QValidator::QValidator;
    void setButton(QAbstractButton* button) { button_ = button; }
    void setMaxDigits(int maxDigits) { maxDigits_ = maxDigits; }
    int maxDigits() const { return maxDigits_; }

protected:
    State apply(bool accepted, bool beep, const std::optional<bool>& buttonEnabled) const;

private:
    QPointer<QAbstractButton> button_;
    int maxDigits_ = 0;
};

// Digits only, read as one integer.
class NumberFormatterNumbers : public LengthLimitedFormatter {
public:
    using LengthLimitedFormatter::LengthLimitedFormatter;
    State validate(QString& input, int& position) const override;
};

// Any text without blanks.
class TextFormatter : public LengthLimitedFormatter {
public:
    using LengthLimitedFormatter::LengthLimitedFormatter;
    State validate(QString& input, int& position) const override;
};

}  // namespace console
