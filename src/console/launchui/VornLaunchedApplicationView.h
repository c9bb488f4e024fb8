#pragma once

#include <QSize>
#include <QWidget>

#include <functional>

#include "console/launch/LaunchedApplicationsStripModel.h"

class QLabel;

namespace console {

class VornLaunchedApplicationView;

class VornLaunchedApplicationViewDelegate {
public:
    virtual ~VornLaunchedApplicationViewDelegate() = default;
    virtual void launchedApplicationView(VornLaunchedApplicationView& view, bool rightButton, const QPoint& globalPos) = 0;
};

// One session button of the launched-sessions strip: an icon for a
// support-request or device session, the computer's domain as title and
// its name below, coloured by state (normal, selected, selected while the
// console is active).
//
// Threads: main thread only.
class VornLaunchedApplicationView final : public QWidget {
public:
    VornLaunchedApplicationView(LaunchRequest request, QSize preferredSize,
                                VornLaunchedApplicationViewDelegate* delegate, QWidget* parent = nullptr);

    const LaunchRequest& request() const { return request_; }
    LaunchedApplicationState state() const { return state_; }
    void setState(LaunchedApplicationState state);
    QSize sizeHint() const override { return preferredSize_; }

    QLabel* titleLabel() const { return titleLabel_; }
    QLabel* detailsLabel() const { return detailsLabel_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void updateStateAppereance();

    const LaunchRequest request_;
    const QSize preferredSize_;
    VornLaunchedApplicationViewDelegate* const delegate_;
    LaunchedApplicationState state_ = LaunchedApplicationState::Normal;
    QLabel* ivIcon_ = nullptr;
    QLabel* titleLabel_ = nullptr;
    QLabel* detailsLabel_ = nullptr;
};

}  // namespace console
