#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

namespace console {

// The kit's popover: a frameless window shown with its top-left corner at a
// screen point, kept inside the screen's available area, and closed when
// another window of the program takes the focus. It keeps itself alive
// while shown; its completion runs once, when it closes. A closed popover is
// not shown again: callers make a new one each time.
//
// A popover may also lie inside a window of the program, over its content:
// for a view that draws through the toolkit's accelerated path (a web
// page), which a second window cannot show on an X11 desktop while the
// program's main window draws that way (it shows nothing of its own, black
// or see-through). It is then kept inside that window and also closes on a
// click elsewhere in it.
//
// Threads: main thread only.
class NoxaPopoverController : public QObject, public std::enable_shared_from_this<NoxaPopoverController> {
public:
    using Completion = std::function<void(NoxaPopoverController&)>;

    // A popover whose window shows `view` (the window takes it over).
    static std::shared_ptr<NoxaPopoverController> initWithView(QWidget* view);
    // A popover that shows `view` inside the window of `host`.
    static std::shared_ptr<NoxaPopoverController> initWithView(QWidget* view, QWidget* host);
    ~NoxaPopoverController() override;

    // Shows the window at `point` (its right edge there when
    // `alignRightEdge`), kept on screen, and gives it the focus.
    void presentWindowOnPosition(QPoint point, bool alignRightEdge, Completion completion);
    // The top-left corner corrected so that the window stays inside the
    // available area of the screen holding the point (the first screen when
    // none does); unchanged without screens.
    QPoint allignToScreenWithTopLeft(QPoint topLeft) const;
    void close();

    // The popover's own window, or its view inside the host's window.
    QWidget* window() const { return window_.data(); }
    bool isShown() const { return strongSelf_ != nullptr; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    NoxaPopoverController() = default;
    // A popover whose `frame` (a window, or a view in the host's) holds `view`.
    static std::shared_ptr<NoxaPopoverController> showing(QWidget* frame, QWidget* view);
    void focusMoved(QWindow* now);
    void windowClosing();
    // `topLeft` (in the popover's own coordinates: the screen's, or the
    // host window's) corrected to keep it inside.
    QPoint keptInside(QPoint topLeft) const;

    QPointer<QWidget> window_;
    Completion completion_;
    std::shared_ptr<NoxaPopoverController> strongSelf_;
    bool closed_ = false;
};

}  // namespace console
