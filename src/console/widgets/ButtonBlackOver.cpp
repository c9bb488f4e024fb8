/*
 * Provides push-button variants that restyle themselves under the pointer or when pressed, plus a
 * few small widget tweaks. Each hover button runs the base enter or leave handler and then its own
 * setMouseInside, which changes the font, palette or icon. OverButton keeps two images: the one it
 * was given, which leaving restores, and the one currently shown, which entering tints. The cells
 * repaint themselves from stored state, such as a highlight colour or an image name.
 */
#include "console/widgets/ButtonBlackOver.h"

#include <QMouseEvent>
#include <QPainter>

#include "console/widgets/HoverControlRules.h"
#include "noxautils/uiqt/UiExtensions.h"

namespace console {

ButtonBlackOver::ButtonBlackOver(const QString& title, QWidget* parent) : QPushButton(title, parent) { setFlat(true); }

// Only entering checks the enabled state; leaving always clears the underline, so a button
// disabled under the pointer still loses it. font() returns a copy, so the font is changed and set
// back.
void ButtonBlackOver::setMouseInside(bool inside) {
    if (inside && !isEnabled()) return;
    QFont titleFont = font();
    titleFont.setUnderline(inside);
    setFont(titleFont);
}

void ButtonBlackOver::enterEvent(QEnterEvent* event) {
    QPushButton::enterEvent(event);
    setMouseInside(true);
}

void ButtonBlackOver::leaveEvent(QEvent* event) {
    QPushButton::leaveEvent(event);
    setMouseInside(false);
}

namespace {
// The hover colour for both the title and the image tint.
const QColor kOverButtonBrand(0xC0, 0x46, 0xFF);
}  // namespace

OverButton::OverButton(const QString& title, QWidget* parent) : QPushButton(title, parent) {
    setFlat(true);
}

// Records the image as the shown one; a null image clears the icon.
void OverButton::showImage(const QImage& image) {
    shown_ = image;
    setIcon(image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image)));
}

// The given image becomes the one that leaving restores.
void OverButton::setImage(const QImage& image) {
    originalImage_ = image;
    showImage(image);
}

// Entering tints the image currently shown. Leaving restores the original only if one was set;
// otherwise the icon is left as it is.
void OverButton::setMouseInside(bool inside) {
    QFont titleFont = font();
    titleFont.setUnderline(inside);
    setFont(titleFont);
    QPalette colors = palette();
    colors.setColor(QPalette::ButtonText, inside ? kOverButtonBrand : QColor(Qt::white));
    setPalette(colors);
    if (inside) {
        if (!shown_.isNull()) showImage(noxa::ui::imageTintedWithColor(shown_, kOverButtonBrand));
    } else if (!originalImage_.isNull()) {
        showImage(originalImage_);
    }
}

void OverButton::enterEvent(QEnterEvent* event) {
    QPushButton::enterEvent(event);
    setMouseInside(true);
}

void OverButton::leaveEvent(QEvent* event) {
    QPushButton::leaveEvent(event);
    setMouseInside(false);
}

CustomCell::CustomCell(const QString& title, QWidget* parent) : QPushButton(title, parent) {
    connect(this, &QAbstractButton::pressed, this, [this] { setHighlighted(true); });
    connect(this, &QAbstractButton::released, this, [this] { setHighlighted(false); });
}

// A press on a disabled cell is ignored, but a release always applies. The colour text gets a '#'
// prefix to form a hex colour name.
void CustomCell::setHighlighted(bool highlighted) {
    if (highlighted && !isEnabled()) return;
    background_ = QColor(QStringLiteral("#") + QString::fromLatin1(legacyHighlightCellColor(highlighted)));
    update();
}

void CustomCell::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Nothing is filled before the first highlight, because a default QColor is invalid.
    if (background_.isValid()) painter.fillRect(rect(), background_);
    painter.setPen(palette().color(QPalette::ButtonText));
    painter.drawText(rect(), Qt::AlignCenter, text());
}

void CenteredTextCell::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const int titleHeight = fontMetrics().height();
    // The centred top, for example (30 - 14) / 2 = 8, which the legacy rule then adjusts.
    const int standardTop = (height() - titleHeight) / 2;
    const double top = legacyCellTitleTop(0, height(), standardTop, titleHeight);
    painter.setPen(palette().color(QPalette::ButtonText));
    painter.drawText(QRectF(0, top, width(), titleHeight), Qt::AlignCenter, text());
}

void DisabledSameCell::setImageName(const QString& name) {
    imageName_ = name;
    update();
}

QString DisabledSameCell::shownImageName() const {
    if (isEnabled()) return imageName_;
    return QString::fromStdString(disabledSameImageName(imageName_.toStdString()));
}

// An icon is drawn only when there is a name and a lookup. For example, a height of 24 gives a
// 16-point icon at x 2 and y 4, and the title then starts at x 20.
void DisabledSameCell::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QString name = shownImageName();
    int x = 0;
    if (!name.isEmpty() && imageForName) {
        const QIcon image = imageForName(name);
        const int side = std::min(height(), 16);
        image.paint(&painter, QRect(2, (height() - side) / 2, side, side));
        x = side + 4;
    }
    QFont titleFont = font();
    if (!isEnabled()) titleFont.setUnderline(false);
    painter.setFont(titleFont);
    painter.setPen(isEnabled() ? palette().color(QPalette::ButtonText) : QColor(Qt::white));
    // The title's text height centred in the bounds.
    const int titleHeight = fontMetrics().height();
    painter.drawText(QRect(x, (height() - titleHeight) / 2, width() - x, titleHeight), Qt::AlignCenter, text());
}

void CustomOutlineView::mousePressEvent(QMouseEvent* event) {
    // Control-clicks never reach the tree view, so they change no selection.
    if (event->modifiers() & Qt::ControlModifier) return;
    QTreeView::mousePressEvent(event);
}

WhiteNSView::WhiteNSView(QWidget* parent) : QWidget(parent) {
    // Auto-fill is needed for the palette's Window colour to be painted.
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
}

}  // namespace console
