/*
 * A QLineEdit that reruns limitedFieldText on its text after each user edit, using the type and
 * length from its setters.
 */
#include "console/widgets/LimitedNSTextField.h"

#include "console/widgets/LimitedTextRules.h"

namespace console {

LimitedNSTextField::LimitedNSTextField(QWidget* parent) : QLineEdit(parent) {
    setFocusPolicy(Qt::ClickFocus);
    connect(this, &QLineEdit::textEdited, this, &LimitedNSTextField::correct);
}

void LimitedNSTextField::setSecure(bool secure) { setEchoMode(secure ? QLineEdit::Password : QLineEdit::Normal); }

void LimitedNSTextField::correct(const QString& text) {
    const std::u32string corrected = limitedFieldText(text.toStdU32String(), type_, maxLength_);
    const QString result = QString::fromStdU32String(corrected);
    // textEdited fires only for user edits, so this setText does not call correct again.
    if (result != text) setText(result);
}

}  // namespace console
