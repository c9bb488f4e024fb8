#pragma once

#include <QColor>
#include <QPixmap>

#include <string>

namespace viewer {

// The picture of a quick-dashboard tile by its image name
// ("icon-quick-dash-os", "-mac", "-cpu", "-ram", "-network", "-disk") in a
// `side` x `side` square, drawn in `colour`; a null pixmap for an unknown
// name.
QPixmap quickDashboardImage(const std::string& imageName, int side, const QColor& colour);

}  // namespace viewer
