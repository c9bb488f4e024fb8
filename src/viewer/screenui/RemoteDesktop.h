#pragma once

#include <QFileDialog>
#include <QImage>
#include <QPointF>
#include <QPointer>
#include <QScrollArea>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "noxautils/Bytes.h"
#include "platform/Timer.h"
#include "viewer/input/KeyboardManager.h"
#include "viewer/screen/ImageFlowWindow.h"
#include "viewer/screen/RemoteDesktopModel.h"

namespace viewer {

class RemoteDesktopImageView;

// The remote-desktop tab of the session window: the remote screen in a
// scroll view, at its own size (scrolling by itself when the mouse nears an
// edge) or fitted to the window, with the remote cursor drawn on top. The
// technician's mouse over the picture leaves it as mouse records through
// the delegate, his keys through the keyboard translation; screenshots are
// saved from it. Every decision lives in `RemoteDesktopModel` and
// `KeyboardManager`; this class does the drawing and the event plumbing.
//
// Threads: a widget, used on the main thread. `DrawOnSublayer`,
// `HandleMouseImage` and `remoteMouseMovedToPosition` may be called from
// any thread: they move their work to the main queue.
class RemoteDesktop : public QScrollArea {
public:
    // What the view asks of the session window.
    class Delegate {
    public:
        virtual ~Delegate() = default;
        // Sends a mouse record: order flags, position in the remote
        // 0..65535 space, wheel data.
        virtual void SendMouseOrder(uint32_t order, double x, double y, uint32_t data) = 0;
        // The monitors model's virtual-desktop mapping.
        virtual DesktopMapping desktopMapping() { return {}; }
        // Whether the session window holds Option (Meta) as pressed.
        virtual bool GetIsAltActive() { return false; }
        // The local mouse moved over the picture.
        virtual void onMouseMoved() {}
    };
    // Looks up a language key; the key itself when none is given.
    using Texts = std::function<std::string(const std::string& key)>;

    // `delegate` outlives the view, or is null while nothing listens.
    explicit RemoteDesktop(Delegate* delegate, Texts texts = {}, QWidget* parent = nullptr);
    ~RemoteDesktop() override;

    void setDelegate(Delegate* delegate) { delegate_ = delegate; }
    // The picture view, the scroll view's document.
    QWidget* rdImage() const;
    RemoteDesktopImageView* imageView() const { return image_; }
    const RemoteDesktopModel& model() const { return model_; }

    // Frames.
    void setSubLayerSize(int32_t width, int32_t height);
    void DrawOnSublayer(std::shared_ptr<const ScreenFrame> frame);
    // The last frame drawn, or a null picture.
    QImage currentImage() const;
    // Takes a new image size; `first` shows the waiting picture until the
    // first frame comes.
    void resetImage(int32_t width, int32_t height, uint32_t screenWidth, uint32_t screenHeight, bool first);

    // Scale.
    float getScaledWidth() const { return model_.resizedWidth; }
    float getScaledHeight() const { return model_.resizedHeight; }
    void setFitToWindow(bool fit);
    bool fitToWindow() const { return model_.fitToWindow; }
    // Lays the picture out again: fitted, or at its own size with the
    // auto-scroll running.
    void adjustSize();

    // Auto-scroll, stopped while another tab is shown or the window is not
    // the main one.
    void ResumeSizeScroller();
    void PauseSizeScroller();
    bool isSizeScrollerRunning() const { return scroller_.isValid(); }
    void controlAutoScroller();

    void FullScreenView();
    bool isFullscreen() const { return model_.isFullscreen; }
    void setIsFullscreen(bool on) { model_.isFullscreen = on; }

    // View-only: no mouse records leave the view.
    void ViewOnly();
    void setViewOnly(bool on);
    bool viewOnly() const { return model_.viewOnly; }

    // From the picture view: an order at a point in the picture view's
    // coordinates, and a wheel turn.
    void mouseActionReceived(uint32_t order, QPointF point);
    void mouseScrollActionReceived(int32_t delta);
    bool optionHeld() const;
    void mouseMoved();

    // Keyboard: the translation that the view's keys go to (none: keys
    // are dropped). Replaced when the session builds the keyboard again.
    void setKeyboardManager(std::unique_ptr<KeyboardManager> manager) { keyboardManager_ = std::move(manager); }
    KeyboardManager* keyboardManager() const { return keyboardManager_.get(); }
    // From the picture view: a local key pressed or released (its X11
    // key code and what the toolkit reports with it).
    void keyEventReceived(uint32_t x11Keycode, bool press, const LocalKeyboard::Reported& reported);
    // The window lost the keyboard: every key sent as pressed is released,
    // and the modifiers held here are forgotten (their releases go
    // elsewhere).
    void sendDownKeys();

    // Remote cursor: shown or hidden, its picture (rows bottom up, 4 bytes
    // a pixel) and its position on the remote screen.
    void handleShowRemoteCursor(bool show);
    void HandleMouseImage(noxa::ByteView pixels, int32_t width, int32_t height, int32_t hotspotX,
                          int32_t hotspotY);
    void remoteMouseMovedToPosition(double x, double y);
    // The cursor box as drawn, for the session window and tests.
    QRect cursorGeometry() const;
    bool cursorVisible() const;

    // Screenshots: `takeScreenshot` saves the last frame drawn; the save
    // panel proposes the next "Picture_NNNN.jpeg" in the Pictures folder's
    // "Farlink".
    void takeScreenshot();
    void showSaveScreenShotAlertWithImageRef(const QImage& image);
    // The open save panel, if any.
    QFileDialog* savePanel() const { return savePanel_; }
    void ShowAlertBox(bool success, const std::string& message);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    std::string text(const std::string& key) const;
    // Runs `work` now on the main thread, else queues it there.
    void onMain(std::function<void(RemoteDesktop&)> work);
    void saveScreenshot(const QByteArray& jpeg, const QString& path);

    Delegate* delegate_;
    Texts texts_;
    RemoteDesktopModel model_;
    RemoteDesktopImageView* image_;
    platform::Timer scroller_;
    QPointer<QFileDialog> savePanel_;
    std::unique_ptr<KeyboardManager> keyboardManager_;
    LocalKeyboard localKeyboard_;
};

}  // namespace viewer
