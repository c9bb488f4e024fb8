/*
 * Sets up the kit's plain label and keeps its text in the catalogue's "label_color", re-read on
 * each palette change. applyingColour_ keeps the label's own setPalette from re-entering
 * setupLabel.
 */
#include "console/widgets/NoxaLabel.h"

#include <QEvent>

#include "console/widgets/KitAppearance.h"

namespace console {

NoxaLabel::NoxaLabel(QWidget* parent) : QLabel(parent) { setupLabel(); }

NoxaLabel::NoxaLabel(const QString& text, QWidget* parent) : QLabel(text, parent) { setupLabel(); }

void NoxaLabel::setupLabel() {
    setFrameShape(QFrame::NoFrame);
    setAutoFillBackground(false);
    setTextInteractionFlags(Qt::NoTextInteraction);
    applyingColour_ = true;
    QPalette colours = palette();
    // The appearance is read from the palette being edited, so a palette set by the parent decides
    // which variant applies.
    colours.setColor(QPalette::WindowText, namedColor("label_color", appearanceOf(colours)));
    setPalette(colours);
    applyingColour_ = false;
}

void NoxaLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    // Our own palette change is not a new appearance.
    if (!applyingColour_ &&
        (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)) {
        setupLabel();
    }
}

}  // namespace console

