#include "viewer/sysinfoui/QuickDashboardImages.h"

#include "noxautils/uiqt/IconSource.h"

namespace viewer {

QPixmap quickDashboardImage(const std::string& imageName, int side, const QColor& colour) {
    // The icon source knows the tiles' names as its own and tints the
    // theme's symbolic icons.
    if (!imageName.starts_with("icon-quick-dash-")) return {};
    const QImage image = noxa::ui::iconImage(imageName, side, colour);
    return image.isNull() ? QPixmap() : QPixmap::fromImage(image);
}

}  // namespace viewer
