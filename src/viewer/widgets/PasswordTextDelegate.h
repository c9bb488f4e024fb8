#pragma once

#include <QLineEdit>
#include <QString>

#include "viewer/widgets/TextFieldEditing.h"

namespace viewer {

// Told after every change of a limited or password field.
class PasswordTextDelegateProtocol {
public:
    virtual ~PasswordTextDelegateProtocol() = default;
    virtual void didTextChanged(QLineEdit& sender) = 0;
};

// A text field with a maximum length and a character type (free text or
// digits), optionally masked with "*" while the real value is kept apart.
//
// Threads: main thread only.
class LimitedNSTextField : public QLineEdit {
public:
    explicit LimitedNSTextField(QWidget* parent = nullptr);

    // The observer is not owned; it outlives the field or is cleared.
    void setTextFieldSettingsWithMaxLength(int32_t maxLength, bool secure, int32_t type,
                                           PasswordTextDelegateProtocol* observer);
    void clear();
    QString valueString() const { return QString::fromStdU16String(model_.valueString()); }
    int32_t maxLenght() const { return model_.maxLenght(); }
    bool secure() const { return model_.secure(); }
    int32_t type() const { return model_.type(); }
    PasswordTextDelegateProtocol* objectToNotify() const { return objectToNotify_; }

private:
    void textEditedByUser(const QString& text);

    LimitedTextModel model_;
    PasswordTextDelegateProtocol* objectToNotify_ = nullptr;
    QString shown_;
};

// A password field: one bullet per character while hidden, the real value
// kept apart; show and hide, a maximum length and an observer.
//
// Threads: main thread only.
class PasswordTextDelegate : public QLineEdit {
public:
    explicit PasswordTextDelegate(QWidget* parent = nullptr);

    void initialize(bool focus);
    // The observer is not owned.
    void initialize(bool focus, PasswordTextDelegateProtocol* observer);

    void displayText();
    void hideText();
    void setShouldHide(bool hide);
    bool shouldHide() const { return model_.shouldHide(); }
    void setPassword(const QString& password);
    void clearText();
    QString valueString() const { return QString::fromStdU16String(model_.valueString()); }
    void setMaxLength(int64_t maxLength) { model_.setMaxLength(maxLength); }
    int64_t maxLength() const { return model_.maxLength(); }

private:
    void textEditedByUser(const QString& text);
    void show(const std::u16string& text);

    PasswordTextModel model_;
    PasswordTextDelegateProtocol* objToNotify_ = nullptr;
    QString shown_;
};

}  // namespace viewer
