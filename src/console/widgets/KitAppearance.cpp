/*
 * Connects the colour catalogue to Qt: a palette's window lightness picks the light or dark
 * variant, kit colours and catalogue names become QColor values, and the kit's font and the
 * console's dark palette are built here. Widgets pass the appearance of their current palette into
 * kitColor or namedColor, so a palette change shows on the next lookup.
 */
#include "console/widgets/KitAppearance.h"

#include <QFontDatabase>
#include <QWidget>

#include "noxautils/log/Log.h"
#include "noxautils/uiqt/UiExtensions.h"

namespace console {

Appearance appearanceOf(const QPalette& palette) {
    // Only the Window role counts; a palette with a light window and dark text is still light.
    return appearanceForWindowLightness(palette.color(QPalette::Window).lightnessF());
}

Appearance appearanceOf(const QWidget& widget) { return appearanceOf(widget.palette()); }

std::optional<QColor> kitColor(const std::optional<KitColor>& color, Appearance appearance) {
    if (!color) return std::nullopt;
    const auto resolved = resolve(*color, appearance);
    // An absent role and a name the catalogue lacks both end as nullopt, so callers cannot tell
    // them apart.
    if (!resolved) return std::nullopt;
    return noxa::ui::toQColor(*resolved);
}

QColor namedColor(std::string_view name, Appearance appearance, const QColor& fallback) {
    const auto resolved = colorNamed(name, appearance);
    return resolved ? noxa::ui::toQColor(*resolved) : fallback;
}

QFont openSansFont(double pointSize, OpenSansFace face) {
    // A function-local static, so the check runs once per process on the first call: the warning
    // is logged at most once and a font installed later is not seen.
    static const bool available = [] {
        const bool found = QFontDatabase::families().contains("Open Sans");
        if (!found) noxa::log::warning("Open Sans is not installed; the system's sans-serif font stands in");
        return found;
    }();
    QFont font = available ? QFont("Open Sans") : QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSizeF(pointSize);
    switch (face) {
        case OpenSansFace::regular: break;
        case OpenSansFace::italic: font.setItalic(true); break;
        case OpenSansFace::light: font.setWeight(QFont::Light); break;
        case OpenSansFace::bold: font.setWeight(QFont::Bold); break;
        case OpenSansFace::semiBold: font.setWeight(QFont::DemiBold); break;
    }
    return font;
}

QPalette consoleDarkPalette() {
    QPalette palette;
    // This window colour has a lightness of about 0.14, under one half, so appearanceOf on a
    // widget using this palette gives dark.
    const QColor window(0x1f, 0x22, 0x27);
    const QColor base(0x27, 0x2b, 0x31);
    const QColor text(0xe6, 0xe8, 0xeb);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, window);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, base);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::ToolTipBase, base);
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::Highlight, QColor(0x2f, 0x80, 0xed));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::PlaceholderText, QColor(0x8a, 0x90, 0x99));
    return palette;
}

}  // namespace console
