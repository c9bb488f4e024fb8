#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>

#include <optional>

#include "console/widgets/NamedColors.h"
#include "console/widgets/NoxaControlColorSet.h"

class QWidget;

namespace console {

// The light or dark variant a palette asks for, by its window colour's
// lightness (Qt 6.4 has no colour-scheme call). Widgets ask again whenever
// their palette or the application's changes.
Appearance appearanceOf(const QPalette& palette);
Appearance appearanceOf(const QWidget& widget);

// A kit colour as a Qt colour; none for an absent role or a name the
// catalogue lacks.
std::optional<QColor> kitColor(const std::optional<KitColor>& color, Appearance appearance);
// A catalogue colour by name, or `fallback` when the name is unknown.
QColor namedColor(std::string_view name, Appearance appearance, const QColor& fallback = QColor());

// The console windows' dark look (sign-in and main window); the kit's
// controls read their appearance from its window colour.
QPalette consoleDarkPalette();

// The kit's text font. Open Sans when the system has it, else the system's
// sans-serif font.
enum class OpenSansFace { regular, italic, light, bold, semiBold };
QFont openSansFont(double pointSize, OpenSansFace face = OpenSansFace::regular);

}  // namespace console
