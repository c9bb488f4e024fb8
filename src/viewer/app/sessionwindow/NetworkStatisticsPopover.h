#pragma once

#include <QPointer>

#include <functional>
#include <memory>

#include "viewer/app/hub/NoxaConnectionInfoModel.h"
#include "viewer/app/sessionwindow/NoxaNetworkStatisticsViewController.h"
#include "viewer/sessionmenuui/NoxaConnectionIndicatorView.h"

class QWidget;

namespace viewer {

class ViewerController;

// The network statistics popover of the session window: made on the first
// opening and kept for the session, it charts the current connection's
// model and opens under the connection indicator that was clicked (the top
// bar's when none), unless the technician tore it off. It answers the
// bottom bar's indicator, whose click goes to the controller.
//
// Threads: main thread only.
class NetworkStatisticsPopover {
public:
    // `topBarIndicator` gives the top bar's indicator.
    NetworkStatisticsPopover(QWidget& window, std::weak_ptr<ViewerController> controller,
                             std::function<QWidget*()> topBarIndicator);
    ~NetworkStatisticsPopover();
    NetworkStatisticsPopover(const NetworkStatisticsPopover&) = delete;
    NetworkStatisticsPopover& operator=(const NetworkStatisticsPopover&) = delete;

    // What the bottom bar's connection indicator asks.
    NoxaConnectionIndicatorViewDelegate* indicatorAnswers() const;
    void show(const ServerInfo& server, std::shared_ptr<NoxaConnectionInfoModel> model);

    QWidget* popover() const { return popover_; }
    NoxaNetworkStatisticsViewController* statistics() const { return statistics_; }

private:
    class IndicatorAnswers;

    QWidget& window_;
    const std::function<QWidget*()> topBarIndicator_;
    const std::unique_ptr<IndicatorAnswers> answers_;
    // It closes on a click outside it.
    QPointer<QWidget> popover_;
    QPointer<NoxaNetworkStatisticsViewController> statistics_;
    // The indicator it opens under next; the top bar's when none.
    QPointer<QWidget> anchor_;
};

}  // namespace viewer
