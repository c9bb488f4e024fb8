/*
 * Builds the four command-line output themes, each a language-key name, its type number and
 * foreground and background colours, and maps a stored type number back to its theme.
 */
#include "viewer/admin/NoxaShellTheme.h"

#include "viewer/widgets/NoxaColor.h"

namespace viewer {

namespace {

using noxa::ui::colorWithHex;

constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kBlack = 0x000000;
// A terminal green that reads well on black.
constexpr uint32_t kGreenText = 0x34C759;

}  // namespace

NoxaShellTheme NoxaShellTheme::darkTheme() {
    return {"system.shell.theme.dark", kDark, colorWithHex(kWhite), colorWithHex(kBlack)};
}

NoxaShellTheme NoxaShellTheme::lightTheme() {
    return {"system.shell.theme.light", kLight, colorWithHex(kBlack), colorWithHex(kWhite)};
}

NoxaShellTheme NoxaShellTheme::greenTheme() {
    return {"system.shell.theme.green", kGreen, colorWithHex(kGreenText), colorWithHex(kBlack)};
}

NoxaShellTheme NoxaShellTheme::orangeTheme() {
    return {"system.shell.theme.orange", kOrange, NoxaColor::applicationTabIconHoveredColor(), colorWithHex(kBlack)};
}

// The uint64 constants are cast so that a signed number compares correctly: -1 from an empty
// setting matches no case and gives the dark theme, as does 4.
NoxaShellTheme NoxaShellTheme::themeForType(int64_t type) {
    switch (type) {
        case static_cast<int64_t>(kLight):
            return lightTheme();
        case static_cast<int64_t>(kGreen):
            return greenTheme();
        case static_cast<int64_t>(kOrange):
            return orangeTheme();
        default:
            return darkTheme();
    }
}

}  // namespace viewer
