#pragma once

#include <QTableView>

#include <functional>

namespace console {

// A table that hands right-button releases to its owner; the right-button
// press itself does nothing (no selection change, no menu). Without an
// owner's handler right clicks are ignored.
class CustomTableView : public QTableView {
public:
    using QTableView::QTableView;
    std::function<void(QMouseEvent& event, CustomTableView& table)> rightClick;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};

}  // namespace console
