/*
 * Two palettes for the widget tests to render the kit in. Each is built from one base colour with
 * QPalette's single-colour constructor, which derives the other roles, and then overrides the text
 * roles; the dark one also sets Window and ButtonText.
 */
#pragma once

#include <QColor>
#include <QPalette>

namespace farlink::test {

// A light and a dark desktop palette, as a desktop theme would set them.
inline QPalette lightKitPalette() {
    QPalette palette(QColor(0xF2, 0xF3, 0xF5));
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Text, QColor(0x1F, 0x24, 0x30));
    palette.setColor(QPalette::WindowText, QColor(0x1F, 0x24, 0x30));
    return palette;
}

inline QPalette darkKitPalette() {
    QPalette palette(QColor(0x1C, 0x1E, 0x24));
    // Set again so the window colour is exactly the base colour rather than a derived shade.
    palette.setColor(QPalette::Window, QColor(0x1C, 0x1E, 0x24));
    palette.setColor(QPalette::Base, QColor(0x26, 0x29, 0x32));
    palette.setColor(QPalette::Text, QColor(0xE6, 0xE8, 0xEC));
    palette.setColor(QPalette::WindowText, QColor(0xE6, 0xE8, 0xEC));
    palette.setColor(QPalette::ButtonText, QColor(0xE6, 0xE8, 0xEC));
    return palette;
}

}  // namespace farlink::test
