/*
 * Builds the network statistics popup once and places it on every show(). The first show() makes
 * the popup, its layout and the statistics controller. Every show() then passes a non-null model
 * on and picks an anchor: the indicator last clicked if it is still visible, otherwise the widget
 * `topBarIndicator_` returns. The popup is centred under that anchor unless it has been detached.
 * IndicatorAnswers is the delegate handed to the bottom bar's indicator; a click records that
 * indicator as the anchor before the controller is told.
 */
#include "viewer/app/sessionwindow/NetworkStatisticsPopover.h"

#include <QVBoxLayout>
#include <QWidget>

#include <string>
#include <utility>

#include "viewer/app/sessionwindow/SessionPopovers.h"
#include "viewer/app/sessionwindow/ViewerController.h"
#include "viewer/sessionmenu/VuPopoverRules.h"

namespace viewer {

class NetworkStatisticsPopover::IndicatorAnswers final : public NoxaConnectionIndicatorViewDelegate {
public:
    IndicatorAnswers(NetworkStatisticsPopover& popover, std::weak_ptr<ViewerController> controller)
        : popover_(popover), controller_(std::move(controller)) {}

    void connectionIndicatorViewDidDetectClick(NoxaConnectionIndicatorView& view) override {
        const auto controller = controller_.lock();
        if (!controller) return;
        // The anchor is set before the controller hears of the click, so a show() reached from
        // that call opens under this view.
        popover_.anchor_ = &view;
        controller->connectionIndicatorViewDidDetectClick();
    }
    bool connectionIndicatorViewHoveringEnabled(NoxaConnectionIndicatorView&) override {
        const auto controller = controller_.lock();
        // Hovering is off once the controller has been destroyed.
        return controller && controller->connectionIndicatorViewHoveringEnabled();
    }

private:
    NetworkStatisticsPopover& popover_;
    // Held weakly, so the delegate does not keep the controller alive.
    const std::weak_ptr<ViewerController> controller_;
};

NetworkStatisticsPopover::NetworkStatisticsPopover(QWidget& window, std::weak_ptr<ViewerController> controller,
                                                   std::function<QWidget*()> topBarIndicator)
    : window_(window),
      topBarIndicator_(std::move(topBarIndicator)),
      answers_(std::make_unique<IndicatorAnswers>(*this, std::move(controller))) {}

NetworkStatisticsPopover::~NetworkStatisticsPopover() = default;

NoxaConnectionIndicatorViewDelegate* NetworkStatisticsPopover::indicatorAnswers() const { return answers_.get(); }

void NetworkStatisticsPopover::show(const ServerInfo& server, std::shared_ptr<NoxaConnectionInfoModel> model) {
    // popover_ is a QPointer: it reads null on the first call and again after Qt deletes the
    // popup. In either case the popup is rebuilt, together with the statistics controller that is
    // its child.
    if (!popover_) {
        popover_ = new DetachablePopup(std::string(popover::kNetworkStatisticsNib), &window_);
        auto* layout = new QVBoxLayout(popover_);
        layout->setContentsMargins(0, 0, 0, 0);
        statistics_ = new NoxaNetworkStatisticsViewController(server, popover_);
        statistics_->loadViewIfNeeded();
        layout->addWidget(statistics_);
    }
    // A null model keeps the controller on the model it already has. setModel itself ignores a
    // repeat of the current model.
    if (model) statistics_->setModel(model);
    // Below the indicator that was clicked, centred on it.
    QWidget* anchor = anchor_ && anchor_->isVisible() ? anchor_.data() : topBarIndicator_();
    // A click anchors a single show(); a later show() without a click falls back to the top bar's
    // indicator.
    anchor_ = nullptr;
    popover_->adjustSize();
    // A torn-off popover stays where the technician put it.
    const auto* detachable = dynamic_cast<DetachablePopup*>(popover_.data());
    if (detachable && detachable->detached()) {
        popover_->show();
        return;
    }
    // The popup is sized by adjustSize first, so the geometry is centred for its current content
    // size.
    popover_->setGeometry(popupGeometry(anchor, popover_->size(), PopupAlign::Centred));
    popover_->show();
}

}  // namespace viewer
