#include "console/widgets/KitAppearance.h"

#include <QFontDatabase>
#include <QWidget>

#include "noxautils/log/Log.h"
#include "noxautils/uiqt/UiExtensions.h"

namespace console {

Appearance appearanceOf(const QPalette& palette) {
    return appearanceForWindowLightness(palette.color(QPalette::Window).lightnessF());
}

Appearance appearanceOf(const QWidget& widget) { return appearanceOf(widget.palette()); }

std::optional<QColor> kitColor(const std::optional<KitColor>& color, Appearance appearance) {
    if (!color) return std::nullopt;
    const auto resolved = resolve(*color, appearance);
    if (!resolved) return std::nullopt;
    return noxa::ui::toQColor(*resolved);
}

QColor namedColor(std::string_view name, Appearance appearance, const QColor& fallback) {
    const auto resolved = colorNamed(name, appearance);
    return resolved ? noxa::ui::toQColor(*resolved) : fallback;
}

QFont openSansFont(double pointSize, OpenSansFace face) {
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

}  // namespace console
