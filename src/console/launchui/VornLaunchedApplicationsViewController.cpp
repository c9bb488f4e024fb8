/*
 * Keeps the strip's buttons in step with LaunchedApplicationsStripModel, which holds the ordered
 * items, their states and the selection. setLaunchedRequests first hands the list to the model. It
 * then removes the buttons of requests the model no longer has, inserts buttons for new items at
 * their model index, and reapplies every state. Selection and focus changes go to the model first
 * and then to applyStates. Each button reports presses back to this controller as its delegate: a
 * plain press selects the session, and the other kind builds and pops up the model's context menu,
 * whose actions pass their closing choice to the strip's delegate.
 */
#include "console/launchui/VornLaunchedApplicationsViewController.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QPointer>
#include <QScrollArea>

#include "console/common/NoxaLanguage.h"
#include "console/widgets/NoxaAlert.h"

namespace console {

namespace {

// Every session button gets this width; the height comes from the scroll view's viewport.
constexpr int kSessionWidth = 200;

}  // namespace

VornLaunchedApplicationsViewController::VornLaunchedApplicationsViewController(QWidget* parent) : QWidget(parent) {
    scrollView_ = new QScrollArea(this);
    scrollView_->setFrameShape(QFrame::NoFrame);
    // The stack fills the viewport's height; because vertical scrolling is off, buttons beyond the
    // viewport's width scroll sideways.
    scrollView_->setWidgetResizable(true);
    scrollView_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    stack_ = new QWidget;
    stackLayout_ = new QHBoxLayout(stack_);
    stackLayout_->setContentsMargins(4, 4, 4, 4);
    stackLayout_->setSpacing(4);
    // The trailing stretch keeps the buttons packed at the left; new buttons are inserted before
    // it, at their model index.
    stackLayout_->addStretch(1);
    scrollView_->setWidget(stack_);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scrollView_);
    setMinimumHeight(44);
}

std::vector<VornLaunchedApplicationView*> VornLaunchedApplicationsViewController::applicationViews() const {
    std::vector<VornLaunchedApplicationView*> views;
    for (int i = 0; i < stackLayout_->count(); ++i) {
        // Layout items that are not session buttons, such as the stretch, have no widget or a
        // different one and are skipped.
        if (auto* view = dynamic_cast<VornLaunchedApplicationView*>(stackLayout_->itemAt(i)->widget())) {
            views.push_back(view);
        }
    }
    return views;
}

VornLaunchedApplicationView* VornLaunchedApplicationsViewController::applicationViewForRequest(
    const LaunchRequest& request) const {
    // An empty request never matches a button, not even one holding an empty request.
    if (!request) return nullptr;
    for (auto* view : applicationViews()) {
        if (view->request() == request) return view;
    }
    return nullptr;
}

void VornLaunchedApplicationsViewController::setLaunchedRequests(const std::vector<LaunchRequest>& requests) {
    model_.setLaunchedRequests(requests);
    for (auto* view : applicationViews()) {
        // removeWidget takes the button out of the layout at once, so applicationViews no longer
        // returns it; deleteLater frees it only once control returns to the event loop, so a
        // button still on the call stack is not destroyed under it.
        if (!model_.itemFor(view->request())) {
            stackLayout_->removeWidget(view);
            view->deleteLater();
        }
    }
    // The height fills the viewport less the stack's 4 px top and bottom margins, never below 32
    // px; for example, a 44 px viewport gives 36 px buttons.
    const int height = std::max(32, scrollView_->viewport()->height() - 8);
    const auto& items = model_.items();
    // Buttons already shown are kept as they are; walking the items in order, a button is created
    // only for an item that lacks one and is inserted at that item's index.
    for (size_t at = 0; at < items.size(); ++at) {
        if (applicationViewForRequest(items[at].request)) continue;
        auto* view = new VornLaunchedApplicationView(items[at].request, QSize(kSessionWidth, height), this, stack_);
        stackLayout_->insertWidget(static_cast<int>(at), view);
    }
    // This runs after creation because new buttons start as Normal and must take their item's
    // state.
    applyStates();
}

void VornLaunchedApplicationsViewController::setSelectedRequest(const LaunchRequest& request) {
    model_.setSelectedRequest(request);
    applyStates();
    // The delegate is told on every call, even when the selection did not change.
    if (delegate_) delegate_->launchedApplicationsViewControllerDidUpdateSelection(model_.selectedRequest());
}

void VornLaunchedApplicationsViewController::updateFocusedRequest(const LaunchRequest& active) {
    const LaunchRequest before = model_.selectedRequest();
    model_.updateFocusedRequest(active);
    applyStates();
    // Unlike setSelectedRequest, this tells the delegate only when the model actually moved the
    // selection.
    if (model_.selectedRequest() != before && delegate_) {
        delegate_->launchedApplicationsViewControllerDidUpdateSelection(model_.selectedRequest());
    }
}

void VornLaunchedApplicationsViewController::applyStates() {
    for (const auto& item : model_.items()) {
        if (auto* view = applicationViewForRequest(item.request)) view->setState(item.state);
    }
}

QMenu* VornLaunchedApplicationsViewController::contextMenuFor(VornLaunchedApplicationView& view) {
    auto* menu = new QMenu(QString::fromStdString(view.request()->computername.value_or("")));
    for (const auto& item : model_.contextMenuFor(view.request())) {
        QAction* action = menu->addAction(QString::fromStdString(NoxaLanguage::get(item.titleKey)));
        action->setEnabled(item.enabled);
        // The lambda copies the item's closing choice, so it does not depend on the model's later
        // contents; because the connection's context object is this controller, a menu that
        // outlives it fires nothing.
        QObject::connect(action, &QAction::triggered, this, [this, closes = item.closes] {
            if (delegate_) delegate_->launchedApplicationsViewController(closes);
        });
    }
    return menu;
}

void VornLaunchedApplicationsViewController::launchedApplicationView(VornLaunchedApplicationView& view,
                                                                     bool rightButton, const QPoint& globalPos) {
    if (!rightButton) {
        setSelectedRequest(view.request());
        return;
    }
    QMenu* menu = contextMenuFor(view);
    // The menu has no parent, so it is freed when it closes, taking the ownership that
    // contextMenuFor hands to the caller.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(globalPos);
}

LaunchFailureAlert VornLaunchedApplicationsViewController::alertPresenter() {
    // A QPointer is used so that an alert raised after the strip is gone gets no parent window
    // instead of a destroyed one.
    return [strip = QPointer<QWidget>(this)](const std::string& title, const std::string& message,
                                             const std::string& button) {
        NoxaAlert::showAlertWithType(kNoxaAlertWarning, QString::fromStdString(title), QString::fromStdString(message),
                                     {QString::fromStdString(button)}, {}, strip ? strip->window() : nullptr);
    };
}

}  // namespace console
