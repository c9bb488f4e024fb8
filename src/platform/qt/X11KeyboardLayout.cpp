#include "platform/qt/X11KeyboardLayout.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <array>

#include "platform/qt/X11Display.h"

namespace platform {

namespace {

// The property is a few short names; more than this is not read.
constexpr long kMaxPropertyWords = 1024;

}  // namespace

KeyboardLayoutNames parseXkbRulesNames(const char* bytes, size_t length) {
    std::array<std::string, 5> names;
    size_t field = 0;
    for (size_t i = 0; i < length && field < names.size(); ++i) {
        if (bytes[i] == '\0') {
            ++field;
        } else {
            names[field].push_back(bytes[i]);
        }
    }
    return {names[0], names[1], names[2], names[3], names[4]};
}

std::optional<KeyboardLayoutNames> x11KeyboardLayoutNames() {
    Display* display = qtX11Display();
    if (display == nullptr) return std::nullopt;
    const Atom property = XInternAtom(display, "_XKB_RULES_NAMES", True);
    if (property == None) return std::nullopt;
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(display, DefaultRootWindow(display), property, 0, kMaxPropertyWords, False,
                                          XA_STRING, &type, &format, &items, &remaining, &data);
    std::optional<KeyboardLayoutNames> names;
    if (status == Success && data != nullptr && type == XA_STRING && format == 8) {
        names = parseXkbRulesNames(reinterpret_cast<const char*>(data), items);
    }
    if (data != nullptr) XFree(data);
    return names;
}

}  // namespace platform
