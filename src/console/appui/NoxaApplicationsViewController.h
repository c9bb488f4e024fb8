#pragma once

#include <QPoint>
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
// the popover.
//
// Threads: main thread only.
class NoxaApplicationsViewController : public std::enable_shared_from_this<NoxaApplicationsViewController> {
public:
    static std::shared_ptr<NoxaApplicationsViewController> create(std::shared_ptr<UserData> userData);
    explicit NoxaApplicationsViewController(std::shared_ptr<UserData> userData);
    ~NoxaApplicationsViewController();

    // Shows the switcher with its right edge at `point`, `size` asked for
    // once (a dimension of 0 keeps the view's own).
    void presentAtPoint(QPoint point, QSize size);
    void openAppSwitch();
    void updateInitialSize();

    // The web engine's questions, answered here.
    bool decideNavigation(const QUrl& url);
    void navigationFinished(bool ok);

private:
    std::shared_ptr<UserData> userData_;
    AppSwitcherNavigation navigation_;
    std::weak_ptr<NoxaPopoverController> popupWindow_;
    QWebEngineView* webView_ = nullptr;
    QSize initialSize_;
};

}  // namespace console
