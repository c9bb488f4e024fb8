#pragma once

#include <memory>
#include <vector>

#include <QObject>

class QWidget;

namespace viewer {

// A controller of one top-level window, which it makes when first asked.
class NoxaWindowController {
public:
    virtual ~NoxaWindowController() = default;
    virtual QWidget* window() = 0;
};

// Keeps window controllers that have no other owner alive while their
// windows are open: it shows a controller's window and lets the controller
// go once the window has closed.
//
// Threads: main thread only.
class NoxaWindowManager final : public QObject {
public:
    static NoxaWindowManager& defaultManager();

    // Shows the controller's window in front, active, and holds the
    // controller until the window closes.
    void presentWindowController(std::shared_ptr<NoxaWindowController> controller);

    const std::vector<std::shared_ptr<NoxaWindowController>>& controllersArray() const { return controllersArray_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    NoxaWindowManager() = default;
    void windowWillClose(QWidget* window);

    std::vector<std::shared_ptr<NoxaWindowController>> controllersArray_;
};

}  // namespace viewer
