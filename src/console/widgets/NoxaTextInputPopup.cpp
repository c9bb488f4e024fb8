/*
 * Builds the text-input popup: a 3-pixel colour strip on top, a grid of icon, title, message and
 * field, and a right-aligned Cancel and OK row. OK starts disabled and only textEdited turns it
 * on, so setValue never enables it. A click on OK goes to okAction, which asks the confirm rule
 * and either shows its message on the field or dismisses the popup, while Cancel dismisses at
 * once. setType stores the type and restyles the strip and the icon through refreshTypeLook.
 */
#include "console/widgets/NoxaTextInputPopup.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "console/widgets/KitAppearance.h"
#include "console/widgets/NoxaButton.h"
#include "console/widgets/NoxaLabel.h"
#include "console/widgets/NoxaTextField.h"
#include "noxautils/strings/TextUtils.h"
#include "noxautils/uiqt/IconSource.h"

namespace console {

namespace {

constexpr int kInputPopupWidth = 380;
constexpr int kInputPopupIconSide = 24;

}  // namespace

NoxaTextInputPopup::NoxaTextInputPopup(NoxaAlertType type, const QString& title, const QString& message,
                                       const QString& okTitle, const QString& cancelTitle, QWidget* parent)
    : NoxaViewController(parent) {
    // Auto-fill makes the alert background colour set below actually paint.
    setAutoFillBackground(true);
    QPalette background = palette();
    background.setColor(QPalette::Window,
                        namedColor("alert_background", appearanceOf(*this), background.color(QPalette::Window)));
    setPalette(background);
    // The width is fixed at 380; the height comes from adjustSize at the end.
    setFixedWidth(kInputPopupWidth);

    auto* column = new QVBoxLayout(this);
    // No top margin keeps the colour strip flush with the popup's top edge.
    column->setContentsMargins(0, 0, 0, 16);
    colorBoxView_ = new QWidget(this);
    // The strip is filled with its Window colour, which refreshTypeLook sets from the type.
    colorBoxView_->setFixedHeight(3);
    colorBoxView_->setAutoFillBackground(true);
    column->addWidget(colorBoxView_);
    auto* body = new QGridLayout;
    body->setContentsMargins(20, 14, 20, 0);
    body->setHorizontalSpacing(14);
    body->setVerticalSpacing(8);
    iconView_ = new QLabel(this);
    iconView_->setFixedSize(kInputPopupIconSide, kInputPopupIconSide);
    titleLabel_ = new NoxaLabel(title, this);
    titleLabel_->setFont(openSansFont(14, OpenSansFace::semiBold));
    messageLabel_ = new NoxaLabel(message, this);
    messageLabel_->setWordWrap(true);
    valueField_ = new NoxaTextField(this);
    valueField_->setFixedHeight(30);
    // The icon sits alone in column 0, so title, message and field line up in column 1.
    body->addWidget(iconView_, 0, 0, Qt::AlignTop);
    body->addWidget(titleLabel_, 0, 1);
    body->addWidget(messageLabel_, 1, 1);
    body->addWidget(valueField_, 2, 1);
    column->addLayout(body);
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(20, 28, 20, 0);
    // The stretch pushes both buttons to the right, Cancel before OK.
    buttons->addStretch(1);
    cancelButton_ = new NoxaButton(cancelTitle, this);
    cancelButton_->setIsBorderless(true);
    okButton_ = new NoxaButton(okTitle, this);
    buttons->addWidget(cancelButton_);
    buttons->addWidget(okButton_);
    column->addLayout(buttons);

    // Only the user's edits decide OK; a value set in code does not.
    okButton_->setControlEnabled(false);
    connect(valueField_, &QLineEdit::textEdited, this, [this](const QString& text) {
        // Each edit re-checks the whole text, so erasing it back to no content disables OK again.
        okButton_->setControlEnabled(noxa::hasContent(text.toStdString()));
    });
    connect(okButton_, &QAbstractButton::clicked, this, [this] {
        // okAction runs only while the control flag set from the edits is on.
        if (okButton_->isControlEnabled()) okAction();
    });
    connect(cancelButton_, &QAbstractButton::clicked, this, [this] { cancelAction(); });
    // The field takes the focus when the popup is presented.
    setDefaultControl(valueField_);
    // Must follow the widget setup, because refreshTypeLook uses the strip and the icon label.
    setType(type);
    // Done last so the height fits every row.
    adjustSize();
}

void NoxaTextInputPopup::setType(NoxaAlertType type) {
    type_ = type;
    refreshTypeLook();
}

void NoxaTextInputPopup::refreshTypeLook() {
    const auto colorName = alertColorName(type_);
    const auto iconName = alertIconName(type_);
    // Other types leave the look as it was.
    if (!colorName || !iconName) {
        // The icon is hidden only if none was ever set; an earlier type's icon and strip colour
        // stay.
        if (iconView_->pixmap().isNull()) iconView_->hide();
        return;
    }
    const QColor color = namedColor(*colorName, appearanceOf(*this));
    QPalette fill = colorBoxView_->palette();
    fill.setColor(QPalette::Window, color);
    colorBoxView_->setPalette(fill);
    iconView_->setPixmap(QPixmap::fromImage(
        noxa::ui::iconImage(std::string(*iconName), kInputPopupIconSide, color, devicePixelRatioF())));
    iconView_->show();
}

void NoxaTextInputPopup::setMessage(const QString& message) { messageLabel_->setText(message); }
void NoxaTextInputPopup::setValue(const QString& value) { valueField_->setText(value); }
QString NoxaTextInputPopup::value() const { return valueField_->text(); }

void NoxaTextInputPopup::okAction() {
    if (confirm_) {
        std::optional<QString> error;
        // The message starts empty; a refusal that sets none still goes to showErrorMessage, with
        // an empty optional.
        if (!confirm_(*this, error)) {
            valueField_->showErrorMessage(error);
            return;
        }
    }
    // Reached only with no rule or when the rule accepts the value.
    dismissFromParentVC();
}

}  // namespace console
