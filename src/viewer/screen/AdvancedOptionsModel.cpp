#include "viewer/screen/AdvancedOptionsModel.h"

namespace viewer {

AdvancedOptionsModel::AdvancedOptionsModel(int32_t colorMode) {
    fillWithColorMode(colorMode);
}

const AdvancedOptionsModel::Grid& AdvancedOptionsModel::colorModeGrid() {
    // JPEG formats in the first column, the lossless ones in the second,
    // except the high level, whose two columns are both JPEG.
    static constexpr Grid grid{{
        {13, 4},   // grey
        {14, 6},   // low: 3-3-2 colour
        {15, 2},   // medium: 4 bits a channel
        {8, 12},   // high: 5 bits a channel
        {18, 16},  // true colour
    }};
    return grid;
}

int32_t AdvancedOptionsModel::colorMode() const {
    return colorModeGrid()[currentColor % kColorLevels][imageQuality != 0 ? 1 : 0];
}

void AdvancedOptionsModel::fillWithColorMode(int32_t colorMode) {
    const Grid& grid = colorModeGrid();
    for (uint32_t level = 0; level < kColorLevels; ++level) {
        for (uint32_t quality = 0; quality < 2; ++quality) {
            if (grid[level][quality] == colorMode) {
                currentColor = level;
                imageQuality = quality;
                return;
            }
        }
    }
    currentColor = kLowColor;
    imageQuality = 0;
}

std::optional<int32_t> AdvancedOptionsModel::colorModeForMenuCode(int64_t code, int32_t storedColorMode) {
    if (code < kMenuFirstColor || code > kMenuLastColor) return std::nullopt;
    AdvancedOptionsModel model(storedColorMode);
    model.currentColor = uint32_t(code - kMenuFirstColor);
    return model.colorMode();
}

}  // namespace viewer
