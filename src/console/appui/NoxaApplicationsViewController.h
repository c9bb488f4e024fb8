#pragma once

#include <QPoint>
#include <QPointer>
#include <QSize>
#include <QWebEnginePage>

#include <memory>
#include <string>

#include "console/app/WebAddresses.h"

class QWebEngineView;

namespace console {

class NoxaPopoverController;
struct UserData;

// The application switcher: the back end's switcher page in a popover under
// the title bar's button. The page and its own redirects load inside; once
// it has loaded, every link chosen in it opens in the browser and closes
// the popover; a link that no browser takes is told in an alert over the
// window the switcher belongs to.
//
// Threads: main thread only.
class NoxaApplicationsViewController : public std::enable_shared_from_this<NoxaApplicationsViewController> {
public:
    // `owner` is the window the switcher opens from.
    static std::shared_ptr<NoxaApplicationsViewController> create(std::shared_ptr<UserData> userData,
                                                                  QWidget* owner = nullptr);
    NoxaApplicationsViewController(std::shared_ptr<UserData> userData, QWidget* owner);
    ~NoxaApplicationsViewController();

    // Shows the switcher with its right edge at `point`, `size` asked for
    // once (a width of 0 keeps the switcher's own; the height is the most
    // the entries may take). With a `host` it lies inside the host's window,
    // on the kit's popover surface: the page draws through the toolkit's
    // accelerated path, which a window of its own could not show over a
    // main window that draws that way.
    void presentAtPoint(QPoint point, QSize size, QWidget* host = nullptr);
    void openAppSwitch();
    // Once the page has laid out its entries (`contentHeight` pixels tall):
    // the popover takes the asked size, as tall as the entries and no
    // taller than asked; applied once.
    void updateInitialSize(int contentHeight);

    // The web engine's questions, answered here.
    bool decideNavigation(const QUrl& url);
    void navigationFinished(bool ok);

    // The page's view and the popover, while shown.
    QWebEngineView* webView() const { return webView_; }
    std::shared_ptr<NoxaPopoverController> popover() const { return popupWindow_.lock(); }

private:
    std::shared_ptr<UserData> userData_;
    QPointer<QWidget> owner_;
    AppSwitcherNavigation navigation_;
    std::weak_ptr<NoxaPopoverController> popupWindow_;
    QWebEngineView* webView_ = nullptr;
    QSize initialSize_;
};

}  // namespace console
