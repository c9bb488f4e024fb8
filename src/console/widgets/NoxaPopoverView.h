#pragma once

#include <QColor>
#include <QWidget>

namespace console {

// The surface of the kit's popovers: the main background inside a thin
// rounded border, in the colours of its palette's light or dark look. It
// stands apart from the window it lies over; what it holds draws on it.
//
// Threads: main thread only.
class NoxaPopoverView : public QWidget {
public:
    explicit NoxaPopoverView(QWidget* parent = nullptr, Qt::WindowFlags flags = {});

    // The fill and the border, for the view's look as it is now.
    QColor backgroundColor() const;
    QColor borderColor() const;

    // The border's width, inside the view's edges.
    static constexpr int kBorderWidth = 1;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace console
