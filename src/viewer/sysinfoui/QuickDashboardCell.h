#pragma once

#include <QFrame>

#include "viewer/sysinfo/QuickDashboard.h"

class QLabel;

namespace viewer {

// One tile of the brief panel's quick-dashboard grid: the component's
// picture, its caption and three lines of detail.
//
// Threads: main thread only.
class QuickDashboardCell final : public QFrame {
public:
    static constexpr int kWidth = 230;
    static constexpr int kMinHeight = 108;
    static constexpr int kMaxHeight = kMinHeight + 60;
    static constexpr int kImageSide = 32;

    explicit QuickDashboardCell(QWidget* parent = nullptr);

    // Shows the tile's picture and texts; a line without value shows empty.
    void fillWithModel(const QuickDashboardViewModel& model);

    QLabel* osImageView() const { return osImageView_; }
    QLabel* tfCaption() const { return tfCaption_; }
    QLabel* tfUpperLine() const { return tfUpperLine_; }
    QLabel* tfMiddleLine() const { return tfMiddleLine_; }
    QLabel* tfBottomLine() const { return tfBottomLine_; }

private:
    QLabel* osImageView_ = nullptr;
    QLabel* tfCaption_ = nullptr;
    QLabel* tfUpperLine_ = nullptr;
    QLabel* tfMiddleLine_ = nullptr;
    QLabel* tfBottomLine_ = nullptr;
};

}  // namespace viewer
