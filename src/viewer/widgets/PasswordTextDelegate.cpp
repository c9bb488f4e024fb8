#include "viewer/widgets/PasswordTextDelegate.h"

#include <exception>
#include <functional>

#include "noxautils/log/Log.h"

namespace viewer {

namespace {

// Keeps `shown` at what the field shows and hands every edit by the user
// to `edited`. The text before an edit is what the field showed after the
// last one (or was given in code); the editor reports a change made from
// inside its edit signal with the edited text, so the field is asked.
void trackEdits(QLineEdit& field, QString& shown, std::function<void(const QString&)> edited) {
    QObject::connect(&field, &QLineEdit::textChanged, &field, [&field, &shown] { shown = field.text(); });
    QObject::connect(&field, &QLineEdit::textEdited, &field, std::move(edited));
}

// Runs the edit through the field's model and shows what it keeps.
template <typename Model>
void applyEdit(QLineEdit& field, Model& model, const QString& before, const QString& typed) {
    const FieldUpdate update = model.textDidChange(before.toStdU16String(), typed.toStdU16String(),
                                                   static_cast<size_t>(field.cursorPosition()));
    const QString shown = QString::fromStdU16String(update.shown);
    if (shown == typed) return;
    field.setText(shown);
    field.setCursorPosition(static_cast<int>(update.caret));
}

}  // namespace

LimitedNSTextField::LimitedNSTextField(QWidget* parent) : QLineEdit(parent) {
    setFocusPolicy(Qt::StrongFocus);
    trackEdits(*this, shown_, [this](const QString& text) { textEditedByUser(text); });
}

void LimitedNSTextField::setTextFieldSettingsWithMaxLength(int32_t maxLength, bool secure, int32_t type,
                                                           PasswordTextDelegateProtocol* observer) {
    model_.setTextFieldSettingsWithMaxLength(maxLength, secure, type);
    objectToNotify_ = observer;
}

void LimitedNSTextField::clear() {
    model_.clear();
    setText(QString());
}

void LimitedNSTextField::textEditedByUser(const QString& text) {
    try {
        applyEdit(*this, model_, shown_, text);
    } catch (const std::exception& exception) {
        noxa::log::info("LimitedNSTextField::textDidChange - Error: {}", exception.what());
    }
    if (objectToNotify_ != nullptr) objectToNotify_->didTextChanged(*this);
}

PasswordTextDelegate::PasswordTextDelegate(QWidget* parent) : QLineEdit(parent) {
    setFocusPolicy(Qt::StrongFocus);
    trackEdits(*this, shown_, [this](const QString& text) { textEditedByUser(text); });
}

void PasswordTextDelegate::initialize(bool focus) { initialize(focus, nullptr); }

void PasswordTextDelegate::initialize(bool focus, PasswordTextDelegateProtocol* observer) {
    setFocusPolicy(focus ? Qt::StrongFocus : Qt::NoFocus);
    objToNotify_ = observer;
}

void PasswordTextDelegate::show(const std::u16string& text) { setText(QString::fromStdU16String(text)); }

void PasswordTextDelegate::displayText() {
    model_.setShouldHide(false);
    show(model_.shownText());
}

void PasswordTextDelegate::hideText() {
    model_.setShouldHide(true);
    show(model_.shownText());
}

void PasswordTextDelegate::setShouldHide(bool hide) {
    if (hide == model_.shouldHide()) return;
    if (hide) {
        hideText();
    } else {
        displayText();
    }
}

void PasswordTextDelegate::setPassword(const QString& password) {
    model_.setPassword(password.toStdU16String());
    // Shown in clear, the field keeps its text until shown or hidden again.
    if (model_.shouldHide()) show(model_.shownText());
}

void PasswordTextDelegate::clearText() {
    model_.clear();
    setText(QString());
}

void PasswordTextDelegate::textEditedByUser(const QString& text) {
    applyEdit(*this, model_, shown_, text);
    if (objToNotify_ != nullptr) objToNotify_->didTextChanged(*this);
}

}  // namespace viewer
