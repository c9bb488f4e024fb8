/*
 * A flat push button that keeps per-state titles, rich titles, title colours, background colours
 * and images, and picks among them by buttonState() when painting. Hover, press, selection and
 * enabling go through behaviour_, whose calls report whether anything changed, so stateChanged
 * repaints only then. For a given state, setting a plain title or a title colour drops that
 * state's rich title. Dropped files are accepted by buttonDragOperation's verdict and handed to
 * the callback registered for the URI list type. Presets apply colours, image tints, the rounded
 * background and font size in one call.
 */
#include "viewer/widgets/NoxaButton.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QTextDocument>
#include <QTextDocumentFragment>

#include "noxautils/uiqt/UiExtensions.h"
#include "viewer/widgets/DropSupport.h"

namespace viewer {

namespace {

constexpr double kBackgroundCornerRadius = 3.0;
// The one MIME type whose callback dropEvent uses.
const QString kFileNamesType = QStringLiteral("text/uri-list");

}  // namespace

NoxaButton::NoxaButton(QWidget* parent) : QPushButton(parent) {
    setFlat(true);
    setMouseTracking(true);
}

void NoxaButton::setDisabled(bool disabled) { setEnabled(!disabled); }

void NoxaButton::changeEvent(QEvent* event) {
    QPushButton::changeEvent(event);
    if (event->type() != QEvent::EnabledChange) return;
    // A disabled button lets the mouse through to the view behind it.
    setAttribute(Qt::WA_TransparentForMouseEvents, !isEnabled());
    // Runs after the base handler, so isEnabled() already reports the new value.
    stateChanged(behaviour_.setDisabled(!isEnabled()));
}

void NoxaButton::setSelected(bool selected) { stateChanged(behaviour_.setSelected(selected)); }

void NoxaButton::stateChanged(bool changed) {
    if (changed) update();
}

void NoxaButton::addTarget(std::function<void()> action) {
    // Each call adds another connection; actions added earlier keep running too.
    connect(this, &QPushButton::clicked, this, [action = std::move(action)] { action(); });
}

void NoxaButton::setAttributedTitle(const QString& richText, uint64_t state) {
    // Setting the same rich text again is a no-op; the plain text is derived so titleForState
    // matches the rich title.
    if (const QString* current = attributedTitles_.find(state); current != nullptr && *current == richText) return;
    attributedTitles_.set(state, richText);
    titles_.set(state, QTextDocumentFragment::fromHtml(richText).toPlainText());
    update();
}

void NoxaButton::setTitle(const QString& title, uint64_t state) {
    if (const QString* current = titles_.find(state); current != nullptr && *current == title) return;
    titles_.set(state, title);
    // Without a rich title, paintEvent draws this state's plain title in its title colour.
    attributedTitles_.remove(state);
    update();
}

void NoxaButton::setImage(const QImage& image, uint64_t state) {
    images_.set(state, image);
    update();
}

void NoxaButton::setTitleColor(const QColor& color, uint64_t state) {
    if (const QColor* current = colors_.find(state); current != nullptr && *current == color) return;
    colors_.set(state, color);
    // A title colour applies only to plain titles, so this state's rich title is dropped.
    attributedTitles_.remove(state);
    update();
}

void NoxaButton::setBackgroundColor(const QColor& color, uint64_t state) {
    backgroundColors_.set(state, color);
    update();
}

// Clears every per-state image; other states then get tinted versions of this one from
// imageForState.
void NoxaButton::setImage(const QImage& image) {
    images_.clear();
    currentImage_ = image;
    images_.set(kButtonStateNormal, image);
    update();
}

void NoxaButton::setTitle(const QString& title) {
    setText(title);
    titles_.set(kButtonStateNormal, title);
    // Setting both the normal and the current state makes the new title show at once, even when
    // the current state had its own entry.
    titles_.set(buttonState(), title);
    update();
}

void NoxaButton::setAttributedTitle(const QString& richText) {
    setText(QTextDocumentFragment::fromHtml(richText).toPlainText());
    attributedTitles_.set(kButtonStateNormal, richText);
    attributedTitles_.set(buttonState(), richText);
    update();
}

QString NoxaButton::attributedTitle() const {
    if (const QString* rich = attributedTitles_.lookup(buttonState())) return *rich;
    // With no rich title for the current state, the plain text is escaped so it reads as rich
    // text.
    return text().toHtmlEscaped();
}

void NoxaButton::setImageInsets(const QMarginsF& insets) {
    if (insets == imageInsets_) return;
    imageInsets_ = insets;
    update();
}

void NoxaButton::enableBackgroundColorLayer() {
    backgroundLayerEnabled_ = true;
    update();
}

std::optional<QColor> NoxaButton::backgroundColorForState(uint64_t state) const {
    if (const QColor* color = backgroundColors_.lookup(state)) return *color;
    return std::nullopt;
}

QColor NoxaButton::colorForState(uint64_t state) const {
    if (const QColor* color = colors_.lookup(state)) return *color;
    return palette().color(QPalette::ButtonText);
}

std::optional<QString> NoxaButton::attributedTitleForState(uint64_t state) const {
    if (const QString* rich = attributedTitles_.lookup(state)) return *rich;
    return std::nullopt;
}

QString NoxaButton::titleForState(uint64_t state) const {
    // Falls back to the normal state's title, then to the push button's own text.
    if (const QString* title = titles_.lookup(state)) return *title;
    if (const QString* title = titles_.normal()) return *title;
    return text();
}

QImage NoxaButton::imageForState(uint64_t state) const {
    if (const QImage* image = images_.lookup(state)) return *image;
    const QImage* base = images_.normal();
    const QImage& image = base != nullptr ? *base : currentImage_;
    if (image.isNull()) return {};
    // A state without its own image gets the normal (or whole-button) image tinted with that
    // state's title colour.
    return noxa::ui::imageTintedWithColor(image, colorForState(state));
}

void NoxaButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const uint64_t state = buttonState();
    // With no background colour for the state, nothing is filled and the flat button shows what
    // lies behind it.
    if (const auto background = backgroundColorForState(state)) {
        if (backgroundLayerEnabled_) {
            QPainterPath path;
            path.addRoundedRect(QRectF(rect()), kBackgroundCornerRadius, kBackgroundCornerRadius);
            painter.fillPath(path, *background);
        } else {
            painter.fillRect(rect(), *background);
        }
    }
    const QImage image = imageForState(state);
    if (!image.isNull()) {
        const QRectF frame = QRectF(rect()).marginsRemoved(imageInsets_);
        QSizeF size = image.size().scaled(frame.size().toSize(), Qt::KeepAspectRatio);
        // Images are scaled down to fit the inset frame but never up. A 16 by 16 image in a 40 by
        // 30 frame stays 16 by 16; an 80 by 40 image becomes 40 by 20.
        if (image.width() <= frame.width() && image.height() <= frame.height()) size = image.size();
        const QRectF target(frame.center().x() - size.width() / 2, frame.center().y() - size.height() / 2,
                            size.width(), size.height());
        painter.drawImage(target, image);
    }
    const Qt::Alignment alignment = Qt::AlignCenter;
    // A rich title is centred by its laid-out size and coloured by its own markup; the state's
    // title colour is not applied.
    if (const auto rich = attributedTitleForState(state)) {
        QTextDocument document;
        document.setDefaultFont(font());
        document.setHtml(*rich);
        const QSizeF size = document.size();
        painter.translate((width() - size.width()) / 2, (height() - size.height()) / 2);
        document.drawContents(&painter);
        return;
    }
    painter.setPen(colorForState(state));
    painter.setFont(font());
    painter.drawText(rect(), static_cast<int>(alignment), titleForState(state));
}

void NoxaButton::mousePressEvent(QMouseEvent* event) {
    // The delegate hears of the press before the state change and the base handling.
    if (delegate_ != nullptr) delegate_->didNoxaButtonMouseDown(*this);
    stateChanged(behaviour_.mousePressed());
    QPushButton::mousePressEvent(event);
}

void NoxaButton::mouseReleaseEvent(QMouseEvent* event) {
    // The click (and so the action) happens in the base's release.
    QPushButton::mouseReleaseEvent(event);
    // A button disabled by now, including by the click action itself, skips the release state and
    // the delegate.
    if (behaviour_.disabled()) return;
    stateChanged(behaviour_.mouseReleased());
    if (delegate_ != nullptr) delegate_->didNoxaButtonMouseUp(*this);
}

void NoxaButton::enterEvent(QEnterEvent* event) {
    QPushButton::enterEvent(event);
    stateChanged(behaviour_.mouseEntered());
}

void NoxaButton::leaveEvent(QEvent* event) {
    QPushButton::leaveEvent(event);
    stateChanged(behaviour_.mouseExited());
}

void NoxaButton::registerDraggedType(const QString& mimeType, std::function<void(const QStringList&)> callback) {
    draggingCallbacks_[mimeType] = std::move(callback);
    setAcceptDrops(true);
}

void NoxaButton::dragEnterEvent(QDragEnterEvent* event) {
    // Only a Copy verdict is accepted; any other verdict ignores the drag.
    if (buttonDragOperation(dragOfferOf(*event)) == DragOperation::Copy) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void NoxaButton::dropEvent(QDropEvent* event) {
    const auto callback = draggingCallbacks_.find(kFileNamesType);
    // Only the URI list callback is consulted, whatever other types are registered; an empty
    // callback counts as none.
    if (!event->mimeData()->hasUrls() || callback == draggingCallbacks_.end() || !callback->second) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    // Only local files are passed on, so the list can be empty when every URL is remote.
    callback->second(droppedFilePaths(*event->mimeData()));
}

void NoxaButton::applyPreset(const ButtonPresetLook& look) {
    for (const auto& entry : look.titleColors) setTitleColor(noxa::ui::toQColor(entry.color), entry.mask);
    for (const auto& entry : look.backgroundColors) setBackgroundColor(noxa::ui::toQColor(entry.color), entry.mask);
    if (!look.imageTints.empty()) {
        // Tints are taken from the normal image as it is at this call; an image set later is not
        // retinted.
        const QImage base = images_.normal() != nullptr ? *images_.normal() : currentImage_;
        if (!base.isNull()) {
            for (const auto& entry : look.imageTints) {
                setImage(noxa::ui::imageTintedWithColor(base, noxa::ui::toQColor(entry.color)), entry.mask);
            }
        }
    }
    if (look.backgroundLayer) enableBackgroundColorLayer();
    // A font size of zero or below keeps the current font.
    if (look.fontSize > 0) {
        QFont titleFont = font();
        titleFont.setPointSizeF(look.fontSize);
        setFont(titleFont);
    }
}

void NoxaButton::applyTextBasedSettings() { applyPreset(textBasedLook()); }
void NoxaButton::applyBarButtonSettings() { applyPreset(barButtonLook()); }
void NoxaButton::applyImageBasedSettings() { applyPreset(imageBasedLook()); }

}  // namespace viewer
