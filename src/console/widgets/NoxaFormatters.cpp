/*
 * Turns the verdicts of the shared length and character rules into a QValidator state, a system
 * beep and the linked button's enabled flag. Text is checked as UTF-8 against maxDigits, and the
 * cursor position is left untouched.
 */
#include "console/widgets/NoxaFormatters.h"

#include <QApplication>

#include "console/widgets/FormatterRules.h"

namespace console {

QValidator::State LengthLimitedFormatter::apply(bool accepted, bool beep,
                                                const std::optional<bool>& buttonEnabled) const {
    // An empty buttonEnabled leaves the button as it is, and a destroyed button is skipped. A
    // refusal is Invalid, never Intermediate, so Qt rejects the edit.
    if (beep) QApplication::beep();
    if (buttonEnabled && button_) button_->setEnabled(*buttonEnabled);
    return accepted ? Acceptable : Invalid;
}

QValidator::State NumberFormatterNumbers::validate(QString& input, int& /*position*/) const {
    const auto verdict = numberFormatterVerdict(input.toStdString(), maxDigits());
    return apply(verdict.accepted, verdict.beep, verdict.buttonEnabled);
}

QValidator::State TextFormatter::validate(QString& input, int& /*position*/) const {
    const auto verdict = textFormatterVerdict(input.toStdString(), maxDigits());
    return apply(verdict.accepted, verdict.beep, verdict.buttonEnabled);
}

}  // namespace console
