#include "viewer/input/MacKeyCodes.h"

#include <array>
#include <utility>

namespace viewer::keys {

namespace {

// X11 key code (evdev + 8) > Mac key code, by the key's place on the
// keyboard. The PC keys take the Mac keys of the same job: Ctrl is
// Control, Alt is Option, the Super (Windows) keys are Command, Num Lock is
// the keypad's Clear. Keys the Mac keyboard lacks (Insert, Print, Pause,
// Scroll Lock, the menu key) are left out, so they send nothing.
constexpr std::pair<uint16_t, uint16_t> kX11ToMac[] = {
    {9, 53},    // Escape
    {10, 18},   {11, 19},  {12, 20},  {13, 21},  {14, 23},  {15, 22},  {16, 26},  {17, 28},  {18, 25},
    {19, 29},   // 1..9, 0
    {20, 27},   // minus
    {21, 24},   // equal
    {22, 51},   // backspace
    {23, 48},   // tab
    {24, 12},   {25, 13},  {26, 14},  {27, 15},  {28, 17},  {29, 16},  {30, 32},  {31, 34},  {32, 31},
    {33, 35},   // q w e r t y u i o p
    {34, 33},   // left bracket
    {35, 30},   // right bracket
    {36, 36},   // return
    {37, 59},   // left Ctrl
    {38, 0},    {39, 1},   {40, 2},   {41, 3},   {42, 5},   {43, 4},   {44, 38},  {45, 40},  {46, 37},
    // a s d f g h j k l
    {47, 41},   // semicolon
    {48, 39},   // apostrophe
    {49, 50},   // grave
    {50, 56},   // left Shift
    {51, 42},   // backslash
    {52, 6},    {53, 7},   {54, 8},   {55, 9},   {56, 11},  {57, 45},  {58, 46},  // z x c v b n m
    {59, 43},   // comma
    {60, 47},   // period
    {61, 44},   // slash
    {62, 60},   // right Shift
    {63, 67},   // keypad *
    {64, 58},   // left Alt
    {65, 49},   // space
    {66, 57},   // Caps Lock
    {67, 122},  {68, 120}, {69, 99},  {70, 118}, {71, 96},  {72, 97},  {73, 98},  {74, 100}, {75, 101},
    {76, 109},  // F1..F10
    {77, 71},   // Num Lock: keypad Clear
    {79, 89},   {80, 91},  {81, 92},  // keypad 7 8 9
    {82, 78},   // keypad -
    {83, 86},   {84, 87},  {85, 88},  // keypad 4 5 6
    {86, 69},   // keypad +
    {87, 83},   {88, 84},  {89, 85},  // keypad 1 2 3
    {90, 82},   // keypad 0
    {91, 65},   // keypad decimal
    {94, 10},   // the key beside left Shift on ISO keyboards
    {95, 103},  // F11
    {96, 111},  // F12
    {104, 76},  // keypad Enter
    {105, 62},  // right Ctrl
    {106, 75},  // keypad /
    {108, 61},  // right Alt
    {110, 115}, // Home
    {111, 126}, // Up
    {112, 116}, // Page Up
    {113, 123}, // Left
    {114, 124}, // Right
    {115, 119}, // End
    {116, 125}, // Down
    {117, 121}, // Page Down
    {119, 117}, // Delete
    {121, 74},  {122, 73}, {123, 72},  // mute, volume down, volume up
    {125, 81},  // keypad =
    {133, 55},  // left Super
    {134, 54},  // right Super
    {191, 105}, {192, 107}, {193, 113}, {194, 106}, {195, 64}, {196, 79}, {197, 80}, {198, 90},
    // F13..F20
};

constexpr size_t kX11Codes = 256;

constexpr std::array<int16_t, kX11Codes> buildX11Table() {
    std::array<int16_t, kX11Codes> table{};
    for (auto& entry : table) entry = -1;
    for (const auto& [x11, mac] : kX11ToMac) table[x11] = static_cast<int16_t>(mac);
    return table;
}

constexpr std::array<int16_t, kX11Codes> kMacForX11 = buildX11Table();

}  // namespace

std::optional<uint16_t> macKeyCodeForX11(uint32_t x11Keycode) {
    if (x11Keycode >= kX11Codes || kMacForX11[x11Keycode] < 0) return std::nullopt;
    return static_cast<uint16_t>(kMacForX11[x11Keycode]);
}

std::optional<uint32_t> x11KeycodeForMac(uint16_t macCode) {
    for (const auto& [x11, mac] : kX11ToMac) {
        if (mac == macCode) return x11;
    }
    return std::nullopt;
}

}  // namespace viewer::keys
