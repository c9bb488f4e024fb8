#pragma once

#include <QImage>
#include <QPointer>
#include <QRegularExpression>
#include <QValidator>

#include <optional>

#include "noxautils/uiqt/NoxaIconView.h"
#include "console/widgets/NoxaFieldBase.h"



namespace console {

// The kit's single-line field: the shared states and error display, an
// optional clear button (shown only while there is text) and an optional
// 16 x 16 image at its left.
//
// Threads: main thread only.
class NoxaTextField : public NoxaFieldBase {
public:
    explicit NoxaTextField(QWidget* parent = nullptr);

    bool enableClearButton() const { return clearButton_ != nullptr; }
    void setEnableClearButton(bool enable);
    // Empties the field as if the user had: the field is focused and the
    // delegate hears of the change.
    void clearText();
    noxa::ui::NoxaIconButton* clearButton() const { return clearButton_.data(); }

    void setLeftAccessoryImage(const std::optional<QImage>& image);
    QLabel* leftImageView() const { return leftImageView_.data(); }

    bool verticalMiddleAlignment() const { return verticalMiddleAlignment_; }
    void setVerticalMiddleAlignment(bool middle);

protected:
    void layoutAccessories() override;
    void changeEvent(QEvent* event) override;

private:
    void updateMargins();
    void updateClearButton();

    QPointer<noxa::ui::NoxaIconButton> clearButton_;
    QPointer<QLabel> leftImageView_;
    double leftPadding_ = 0;
    bool verticalMiddleAlignment_ = true;
};

// A validator that lets an edit through only when the whole resulting text
// matches its expression (anchored at both ends); without one every edit
// passes. An expression must accept every prefix of a valid entry, or
// typing stops at the first character.
class NoxaRegexFormater : public QValidator {
public:
    explicit NoxaRegexFormater(QObject* parent = nullptr) : QValidator(parent) {}

    std::optional<QString> regex() const { return regex_; }
    void setRegex(const std::optional<QString>& pattern);

    State validate(QString& input, int& position) const override;

private:
    std::optional<QString> regex_;
    QRegularExpression test_;
};

}  // namespace console
