#include "platform/qt/X11Display.h"

#include <QGuiApplication>

#include <X11/Xlib.h>

namespace platform {

_XDisplay* qtX11Display() {
    auto* app = qGuiApp;
    if (!app) return nullptr;
    auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->display() : nullptr;
}

}  // namespace platform
