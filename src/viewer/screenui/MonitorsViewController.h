#pragma once

#include <QPointer>
#include <QTableWidget>
#include <QWidget>

#include <memory>

#include "viewer/screen/MonitorsModel.h"
#include "viewer/screen/MonitorsWindowModel.h"

namespace viewer {

// The table of the monitors window: a pick by mouse or keyboard asks the
// window's gate first; selections made by the code do not.
class MonitorsTable : public QTableWidget {
public:
    using QTableWidget::QTableWidget;
    void setGate(std::function<bool(int row)> gate) { gate_ = std::move(gate); }

protected:
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event) const override;

private:
    std::function<bool(int row)> gate_;
};

// The monitors window of one session window: one row per remote monitor
// with its label and picture (the live frame for the shown monitor, else
// its stored preview, else a place-holder), a pick switching the session
// to that monitor. The decisions are `MonitorsWindowModel`'s.
//
// Threads: main thread only; `viewBridge` may be called from any thread and
// moves the work to the main queue.
class MonitorsViewController {
public:
    MonitorsViewController(QWidget* sessionWindow, std::weak_ptr<MonitorsWindowHost> viewerController,
                           std::weak_ptr<MonitorsModel> monitorsModel);
    ~MonitorsViewController();
    MonitorsViewController(const MonitorsViewController&) = delete;
    MonitorsViewController& operator=(const MonitorsViewController&) = delete;

    // What the model calls; hand it to `MonitorsModel::SetMonitorsViewController`.
    std::shared_ptr<MonitorsView> viewBridge() const;

    // The session window's monitors buttons: hides a visible window, else
    // shows it.
    void HandleMonitorsClick();
    void ShowWindow();
    void DismissWindow();
    void SelectMonitorOnTable(size_t index);
    void UpdateMonitorOnTable(size_t index);
    void UpdateMonitorsState(bool allowed, size_t index);

    QWidget* window() const { return window_; }
    MonitorsTable* monitorsTableView() const { return table_; }
    const MonitorsWindowModel& model() const { return model_; }
    // The row's label text, for tests.
    QString rowText(int row) const;
    // The row's picture size, for tests; 0 × 0 without one.
    QSize rowPictureSize(int row) const;

private:
    class Bridge;
    class Window;

    void reloadRow(int row);
    QPixmap pictureFor(const Monitor& monitor, QSize& drawSize) const;

    QPointer<QWidget> sessionWindow_;
    const std::weak_ptr<MonitorsWindowHost> viewerController_;
    MonitorsWindowModel model_;
    QPointer<QWidget> window_;
    QPointer<MonitorsTable> table_;
    std::shared_ptr<Bridge> bridge_;
};

}  // namespace viewer
