/*
 * Builds the kit's alert from a type, two texts and button titles. The type picks a catalogue
 * colour and an icon, the texts sit in word-wrapped labels, and alertButtonRow places the buttons
 * inside a fixed-size strip. A click reaches buttonAction with the button's index, which hides the
 * alert, runs the completion once and, for a self-deleting alert, schedules its deletion.
 * showEvent places the window over its parent's window or, failing that, centres it on the primary
 * screen.
 */
#include "console/widgets/NoxaAlert.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

#include <vector>

#include "console/widgets/KitAppearance.h"
#include "console/widgets/NoxaButton.h"
#include "console/widgets/NoxaLabel.h"
#include "noxautils/uiqt/IconSource.h"

namespace console {

namespace {

constexpr int kAlertWidth = 420;
constexpr int kAlertIconSide = 24;
constexpr int kAlertSeparatorHeight = 3;
constexpr int kAlertButtonsViewHeight = 54;

}  // namespace

NoxaAlert::NoxaAlert(NoxaAlertType type, const QString& titleText, const QString& message,
                     const QStringList& buttonTitles, Completion completion, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), type_(type), completion_(std::move(completion)) {
    setWindowModality(Qt::ApplicationModal);
    setFixedWidth(kAlertWidth);
    setAutoFillBackground(true);
    const Appearance appearance = appearanceOf(*this);
    QPalette background = palette();
    // Uses the catalogue's background, or the palette's own window colour when that name is
    // missing.
    background.setColor(QPalette::Window, namedColor("alert_background", appearance, background.color(QPalette::Window)));
    setPalette(background);

    const auto colorName = alertColorName(type);
    // Stays invalid for a type without a catalogue colour, which leaves the separator unfilled and
    // passes an invalid colour to iconImage.
    const QColor typeColor = colorName ? namedColor(*colorName, appearance) : QColor();

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* separator = new QWidget(this);
    separator->setFixedHeight(kAlertSeparatorHeight);
    if (typeColor.isValid()) {
        separator->setAutoFillBackground(true);
        QPalette fill = separator->palette();
        fill.setColor(QPalette::Window, typeColor);
        separator->setPalette(fill);
    }
    column->addWidget(separator);

    auto* body = new QHBoxLayout;
    body->setContentsMargins(20, 18, 20, 0);
    body->setSpacing(14);
    auto* icon = new QLabel(this);
    icon->setFixedSize(kAlertIconSide, kAlertIconSide);
    if (const auto iconName = alertIconName(type)) {
        const QImage image = noxa::ui::iconImage(std::string(*iconName), kAlertIconSide, typeColor, devicePixelRatioF());
        icon->setPixmap(QPixmap::fromImage(image));
    }
    body->addWidget(icon, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(6);
    auto* titleLabel = new NoxaLabel(titleText, this);
    titleLabel->setFont(openSansFont(14, OpenSansFace::semiBold));
    titleLabel->setWordWrap(true);
    auto* messageLabel = new NoxaLabel(message, this);
    messageLabel->setFont(openSansFont(12));
    messageLabel->setWordWrap(true);
    texts->addWidget(titleLabel);
    texts->addWidget(messageLabel);
    body->addLayout(texts, 1);
    column->addLayout(body);

    buttonsView_ = new QWidget(this);
    // The buttons get explicit geometry rather than a layout, so the strip is fixed at the row's
    // width.
    buttonsView_->setFixedSize(kAlertWidth, kAlertButtonsViewHeight);
    column->addWidget(buttonsView_);

    std::vector<double> titleWidths;
    for (const QString& title : buttonTitles) {
        auto* button = new NoxaButton(title, buttonsView_);
        // Widths are measured with each button's own font, in the order of buttonTitles, so a tag
        // is both the title's index and the button's index in buttons_.
        titleWidths.push_back(QFontMetricsF(button->font()).horizontalAdvance(title));
        buttons_.push_back(button);
    }
    const auto row = alertButtonRow(kAlertWidth, titleWidths);
    for (const AlertButtonFrame& place : row) {
        NoxaButton* button = buttons_[place.tag];
        // Only the row's primary button keeps its filled look; the others become borderless.
        if (!place.primary) button->setIsBorderless(true);
        button->setGeometry(QRectF(place.frame.x, place.frame.y, place.frame.width, place.frame.height).toRect());
        connect(button, &QAbstractButton::clicked, this, [this, tag = place.tag] { buttonAction(tag); });
    }
    // The width is fixed, so this sets the height from the wrapped texts before the first show.
    adjustSize();
}

NoxaAlert* NoxaAlert::showAlertWithType(NoxaAlertType type, const QString& titleText, const QString& message,
                                        const QStringList& buttonTitles, Completion completion, QWidget* parent) {
    auto* alert = new NoxaAlert(type, titleText, message, buttonTitles, std::move(completion), parent);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    // Not `open()`: it makes the dialog window-modal, and the alert stops
    // the whole application. `show()` on a modal dialog returns at once
    // as `open()` does.
    alert->show();
    return alert;
}

void NoxaAlert::buttonAction(int tag) {
    // A second call, such as from a double click, is ignored, so the completion never runs twice.
    if (ended_) return;
    ended_ = true;
    // The completion may open the next alert; this one is gone first.
    Completion completion = std::move(completion_);
    done(tag);
    if (completion) completion(tag);
    // deleteLater rather than delete: this runs inside the button's clicked signal, and the alert
    // must outlive the current call.
    if (testAttribute(Qt::WA_DeleteOnClose)) deleteLater();
}

void NoxaAlert::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    const QSize own = size();
    if (QWidget* over = parentWidget() ? parentWidget()->window() : nullptr) {
        // frameGeometry includes the parent's window frame, so the alert is centred on the whole
        // window.
        const QRect r = over->frameGeometry();
        const auto origin = windowOriginAgainst({double(r.x()), double(r.y()), double(r.width()), double(r.height())},
                                                {double(own.width()), double(own.height())});
        if (origin) {
            move(QPointF(origin->x, origin->y).toPoint());
            return;
        }
    }
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // Example: with the available area centred at (960, 540) and an alert 420 by 200, the
        // alert moves to (750, 440).
        move(screen->availableGeometry().center() - QPoint(own.width() / 2, own.height() / 2));
    }
}

}  // namespace console
