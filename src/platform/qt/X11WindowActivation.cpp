#include "platform/qt/X11WindowActivation.h"

#include <QGuiApplication>
#include <QSocketNotifier>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <spdlog/spdlog.h>

#include <optional>

namespace platform {

namespace {

// One property of a window as a list of 32-bit values (Xlib hands them
// over as longs).
std::vector<unsigned long> longProperty(Display* display, Window window, Atom property, Atom type, long count) {
    Atom actualType = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> values;
    if (XGetWindowProperty(display, window, property, 0, count, False, type, &actualType, &format, &items, &remaining,
                           &data) == Success &&
        data != nullptr && actualType == type && format == 32) {
        const auto* list = reinterpret_cast<const unsigned long*>(data);
        values.assign(list, list + items);
    }
    if (data != nullptr) XFree(data);
    return values;
}

// A window that goes away while it is asked about makes an X error; the
// answer is then just empty.
int ignoreErrors(Display*, XErrorEvent*) { return 0; }

class X11WindowActivationImpl final : public WindowActivation {
public:
    explicit X11WindowActivationImpl(Display* display)
        : display_(display),
          root_(DefaultRootWindow(display)),
          activeWindow_(XInternAtom(display, "_NET_ACTIVE_WINDOW", False)),
          wmPid_(XInternAtom(display, "_NET_WM_PID", False)),
          clientList_(XInternAtom(display, "_NET_CLIENT_LIST", False)),
          notifier_(ConnectionNumber(display), QSocketNotifier::Read) {
        XSetErrorHandler(&ignoreErrors);
        XSelectInput(display_, root_, PropertyChangeMask);
        XFlush(display_);
        QObject::connect(&notifier_, &QSocketNotifier::activated, [this] { readEvents(); });
    }
    ~X11WindowActivationImpl() override { XCloseDisplay(display_); }

    void setActiveProcessObserver(ActiveProcessObserver observer) override {
        observer_ = std::move(observer);
        if (observer_) observer_(activeProcess());
    }

    bool raise(pid_t pid) override {
        const auto windows = longProperty(display_, root_, clientList_, XA_WINDOW, 4096);
        for (const unsigned long window : windows) {
            const auto owner = longProperty(display_, window, wmPid_, XA_CARDINAL, 1);
            if (owner.empty() || static_cast<pid_t>(owner.front()) != pid) continue;
            XEvent event{};
            event.xclient.type = ClientMessage;
            event.xclient.window = window;
            event.xclient.message_type = activeWindow_;
            event.xclient.format = 32;
            // Source 2: a request on the user's behalf, which window
            // managers grant without focus-stealing checks.
            event.xclient.data.l[0] = 2;
            event.xclient.data.l[1] = CurrentTime;
            XSendEvent(display_, root_, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
            XFlush(display_);
            return true;
        }
        return false;
    }

private:
    std::optional<pid_t> activeProcess() {
        const auto active = longProperty(display_, root_, activeWindow_, XA_WINDOW, 1);
        if (active.empty() || active.front() == None) return std::nullopt;
        const auto owner = longProperty(display_, active.front(), wmPid_, XA_CARDINAL, 1);
        if (owner.empty()) return std::nullopt;
        return static_cast<pid_t>(owner.front());
    }

    void readEvents() {
        bool changed = false;
        while (XPending(display_) > 0) {
            XEvent event;
            XNextEvent(display_, &event);
            changed = changed || (event.type == PropertyNotify && event.xproperty.atom == activeWindow_);
        }
        if (!changed) return;
        const auto active = activeProcess();
        if (active == lastActive_) return;
        lastActive_ = active;
        if (observer_) observer_(active);
    }

    Display* const display_;
    const Window root_;
    const Atom activeWindow_;
    const Atom wmPid_;
    const Atom clientList_;
    QSocketNotifier notifier_;
    ActiveProcessObserver observer_;
    std::optional<pid_t> lastActive_;
};

}  // namespace

std::shared_ptr<WindowActivation> X11WindowActivation::create() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        spdlog::warn("WindowActivation - Not an X11 session: viewers are never seen active and can't be raised");
        return nullptr;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return nullptr;
    return std::make_shared<X11WindowActivationImpl>(display);
}

}  // namespace platform
