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
// Threads: main thread only.
class NoxaPopoverController : public QObject, public std::enable_shared_from_this<NoxaPopoverController> {
public:
    using Completion = std::function<void(NoxaPopoverController&)>;

    // A popover whose window shows `view` (the window takes it over).
    static std::shared_ptr<NoxaPopoverController> initWithView(QWidget* view);
    ~NoxaPopoverController() override;

    // Shows the window at `point` (its right edge there when
    // `alignRightEdge`), kept on screen, and gives it the focus.
    void presentWindowOnPosition(QPoint point, bool alignRightEdge, Completion completion);
    // The top-left corner corrected so that the window stays inside the
    // available area of the screen holding the point (the first screen when
    // none does); unchanged without screens.
    QPoint allignToScreenWithTopLeft(QPoint topLeft) const;
    void close();

    QWidget* window() const { return window_.data(); }
    bool isShown() const { return strongSelf_ != nullptr; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    NoxaPopoverController() = default;
    void focusMoved(QWindow* now);
    void windowClosing();

    QPointer<QWidget> window_;
    Completion completion_;
    std::shared_ptr<NoxaPopoverController> strongSelf_;
    bool closed_ = false;
};

}  // namespace console
