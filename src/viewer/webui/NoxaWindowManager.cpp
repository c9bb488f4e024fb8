#include "viewer/webui/NoxaWindowManager.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>

#include <algorithm>

#include "platform/MainQueue.h"

namespace viewer {

NoxaWindowManager& NoxaWindowManager::defaultManager() {
    static NoxaWindowManager* const manager = new NoxaWindowManager;
    return *manager;
}

void NoxaWindowManager::presentWindowController(std::shared_ptr<NoxaWindowController> controller) {
    if (!controller) return;
    QWidget* window = controller->window();
    if (!window) return;
    window->installEventFilter(this);
    window->show();
    window->raise();
    window->activateWindow();
    controllersArray_.push_back(std::move(controller));
}

bool NoxaWindowManager::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Close && watched->isWidgetType()) windowWillClose(static_cast<QWidget*>(watched));
    return QObject::eventFilter(watched, event);
}

void NoxaWindowManager::windowWillClose(QWidget* window) {
    // Released after every observer has heard of the close, so that none of
    // them meets a destroyed controller; a close that was refused keeps the
    // window open and its controller held.
    platform::MainQueue::shared().async([this, window = QPointer<QWidget>(window)] {
        if (window && window->isVisible()) return;
        const auto found = std::find_if(controllersArray_.begin(), controllersArray_.end(),
                                        [&window](const auto& controller) { return controller->window() == window; });
        if (found == controllersArray_.end()) return;
        if (window) window->removeEventFilter(this);
        controllersArray_.erase(found);
    });
}

}  // namespace viewer
