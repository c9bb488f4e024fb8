#pragma once

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QString>

#include <optional>
#include <string>

class QPainter;

// The one place where both programs turn an icon name of their widget kits
// into a picture, so that they show one set of icons: the desktop's
// freedesktop icon theme first, the program's own icon font otherwise.
// Main thread only.
namespace noxa::ui {

// The freedesktop theme icon that stands for a kit icon name; none where no
// theme icon fits (the icon font then draws it).
std::optional<QString> themeIconName(const std::string& iconName);

// Points the theme lookup at the installed icon themes, with the bundled
// theme as the fallback, once per process. Callers that ask
// `QIcon::fromTheme` themselves call it first.
void prepareIconTheme();

// The icon `iconName` in a `side` x `side` square, in `color`: the theme's
// icon (a symbolic one takes the colour), else the icon font's glyph at
// point size `side`. A null image when neither knows the name.
QImage iconImage(const std::string& iconName, double side, const QColor& color, double devicePixelRatio = 1);

// Draws the icon centred in `bounds` at `side` points; false when nothing
// was drawn.
bool paintIcon(QPainter& painter, const QRectF& bounds, const std::string& iconName, double side, const QColor& color);

}  // namespace noxa::ui
