#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace viewer {

// The technician's choice of colour depth and image quality, and the one
// image format code (the "colour mode") it stands for. The options dialog
// edits it, and the session window's colour menu goes through it, so both
// request the same formats.
struct AdvancedOptionsModel {
    // Colour levels, rows of the grid.
    static constexpr uint32_t kGrey = 0;
    static constexpr uint32_t kLowColor = 1;
    static constexpr uint32_t kMediumColor = 2;
    static constexpr uint32_t kHighColor = 3;
    static constexpr uint32_t kTrueColor = 4;
    static constexpr uint32_t kColorLevels = 5;
    // The bandwidth value that means "adjust automatically".
    static constexpr uint32_t kAutoBandwidth = 4;
    // The colour menu's five entries, grey to true colour.
    static constexpr int64_t kMenuFirstColor = 4368;
    static constexpr int64_t kMenuLastColor = 4372;

    using Grid = std::array<std::array<int32_t, 2>, kColorLevels>;

    // 0 grey .. 4 true colour.
    uint32_t currentColor = kLowColor;
    // 0 or 1; any value other than 0 counts as 1.
    uint32_t imageQuality = 0;
    uint32_t networkBandwidth = 0;

    AdvancedOptionsModel() = default;
    // A model filled from the colour mode, bandwidth 0.
    explicit AdvancedOptionsModel(int32_t colorMode);

    // Rows by colour level, columns by image quality; each cell an image
    // format code.
    static const Grid& colorModeGrid();

    // The grid's cell for this choice.
    int32_t colorMode() const;
    // The first cell holding the code (rows top to bottom, quality 0 before
    // 1); a code that is not in the grid gives low colour, quality 0.
    void fillWithColorMode(int32_t colorMode);

    // The colour mode that a colour-menu entry asks for: the stored mode's
    // model with the entry's colour level; the stored image quality stays.
    // Nothing for a code that is not a colour entry.
    static std::optional<int32_t> colorModeForMenuCode(int64_t code, int32_t storedColorMode);
};

}  // namespace viewer
