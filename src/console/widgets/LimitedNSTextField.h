#pragma once

#include <QLineEdit>

namespace console {

// A line edit that keeps its text within a length and, for type 0, to
// digits: corrected after each edit by the user (see limitedFieldText).
// It does not take the keyboard focus by itself.
class LimitedNSTextField : public QLineEdit {
public:
    explicit LimitedNSTextField(QWidget* parent = nullptr);

    void setTextFieldType(int type) { type_ = type; }
    void setMaxLength(int maxLength) { maxLength_ = maxLength; }
    // Shows every character as "*" (for type 1).
    void setSecure(bool secure);

private:
    void correct(const QString& text);

    int type_ = 1;
    int maxLength_ = 0;
};

}  // namespace console
