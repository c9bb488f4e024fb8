/*
 * Adds the single-line field's optional clear button and left image, and the anchored-expression
 * validator. The button and the image label are made on demand and deleted when turned off;
 * because they are held in QPointer members, every helper can test whether they still exist. Text
 * margins come from textFieldMargins with the image padding, so each change of padding or
 * alignment ends in updateMargins. Accessory geometry goes through layoutAccessories, which
 * finishes with the base's layout. The validator builds its expression once in setRegex and tests
 * each edit against it.
 */
#include "console/widgets/NoxaTextField.h"

#include <QEvent>
#include <QLabel>
#include <QPixmap>

#include "console/widgets/KitAppearance.h"
#include "console/widgets/TextFieldGeometry.h"
#include "noxautils/uiqt/NoxaIconView.h"

namespace console {

namespace {

constexpr double kClearIconSize = 12;

}  // namespace

NoxaTextField::NoxaTextField(QWidget* parent) : NoxaFieldBase(parent) {
    // Runs on every text change, typed or set in code, so the clear button's visibility always
    // follows the text.
    connect(this, &QLineEdit::textChanged, this, [this] { updateClearButton(); });
    // Applies the starting margins: no left padding and the middle-alignment flag's default.
    updateMargins();
}

void NoxaTextField::setEnableClearButton(bool enable) {
    // Asking for the current state does nothing, so enabling twice never makes a second button.
    if (enable == enableClearButton()) return;
    if (!enable) {
        // Deleting through the QPointer nulls clearButton_, so enableClearButton() answers false
        // afterwards.
        delete clearButton_.data();
        return;
    }
    auto* button = new noxa::ui::NoxaIconButton(this);
    // Without focus, a click on the button leaves the keyboard focus in the text.
    button->setFocusPolicy(Qt::NoFocus);
    button->setCursor(Qt::ArrowCursor);
    button->setIconColor(namedColor("text_field_accessory", appearance()));
    button->setFontSize(kClearIconSize);
    button->setIconName("close");
    connect(button, &QAbstractButton::clicked, this, [this] { clearText(); });
    clearButton_ = button;
    // The button is placed first, then hidden if the field is empty.
    layoutAccessories();
    updateClearButton();
}

void NoxaTextField::clearText() {
    clear();
    updateClearButton();
    textDidChange();
}

void NoxaTextField::updateClearButton() {
    if (clearButton_) clearButton_->setVisible(!text().isEmpty());
}

void NoxaTextField::setLeftAccessoryImage(const std::optional<QImage>& image) {
    if (!image) {
        // Removing the image also drops the padding so the text moves back to the left edge.
        delete leftImageView_.data();
        leftPadding_ = 0;
        updateMargins();
        return;
    }
    // The label is made once and reused when the image changes.
    if (!leftImageView_) {
        leftImageView_ = new QLabel(this);
        leftImageView_->setScaledContents(true);
        // Clicks over the image pass through to the field beneath.
        leftImageView_->setAttribute(Qt::WA_TransparentForMouseEvents, true);
        leftImageView_->show();
    }
    leftPadding_ = kLeftImagePadding;
    leftImageView_->setPixmap(QPixmap::fromImage(*image));
    layoutAccessories();
    updateMargins();
}

void NoxaTextField::setVerticalMiddleAlignment(bool middle) {
    verticalMiddleAlignment_ = middle;
    setAlignment(Qt::AlignLeft | (middle ? Qt::AlignVCenter : Qt::AlignTop));
    updateMargins();
}

void NoxaTextField::updateMargins() {
    const auto margins = textFieldMargins(leftPadding_, 0, verticalMiddleAlignment_);
    setTextMargins(qRound(margins.left), qRound(margins.top), qRound(margins.right), qRound(margins.bottom));
}

void NoxaTextField::layoutAccessories() {
    if (clearButton_) clearButton_->setGeometry(accessoryRect());
    if (leftImageView_) {
        const auto frame = leftImageRect(height());
        // The frame is fractional and is rounded to whole pixels.
        leftImageView_->setGeometry(qRound(frame.x), qRound(frame.y), qRound(frame.width), qRound(frame.height));
    }
    // The warning icon lies over the clear button.
    NoxaFieldBase::layoutAccessories();
}

void NoxaTextField::changeEvent(QEvent* event) {
    NoxaFieldBase::changeEvent(event);
    // The accessory colour depends on the appearance, so a palette change recolours the button.
    if (clearButton_ && (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)) {
        clearButton_->setIconColor(namedColor("text_field_accessory", appearance()));
    }
}

void NoxaRegexFormater::setRegex(const std::optional<QString>& pattern) {
    regex_ = pattern;
    // anchoredPattern makes the whole text match: with "[0-9]*", "12" passes but "12a" is refused.
    test_ = pattern ? QRegularExpression(QRegularExpression::anchoredPattern(*pattern)) : QRegularExpression();
}

QValidator::State NoxaRegexFormater::validate(QString& input, int&) const {
    // Without an expression, every edit is accepted.
    if (!regex_) return Acceptable;
    // An invalid expression matches nothing, so it refuses every edit, as
    // the whole-text test it stands for would.
    return test_.match(input).hasMatch() ? Acceptable : Invalid;
}

}  // namespace console
