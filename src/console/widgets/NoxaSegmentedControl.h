#pragma once

#include <QColor>
#include <QPainterPath>
#include <QStringList>
#include <QWidget>

#include <vector>

namespace console {

// A segmented control with flat segments: the first and last segments have
// rounded outer corners (radius 10), the selected one is filled with the
// selection colour and the others are filled and outlined, the borders that
// touch the selected segment hidden. No window of the console creates one.
class NoxaSegmentedControl : public QWidget {
public:
    explicit NoxaSegmentedControl(QWidget* parent = nullptr);

    // Each segment's label and width; a width of 0 draws nothing visible.
    void setSegments(const QStringList& labels, const std::vector<int>& widths);
    int segmentCount() const { return static_cast<int>(labels_.size()); }
    void setSelectedSegment(int index);  // -1: none
    int selectedSegment() const { return selected_; }

    QColor selectionColor{0x00, 0x79, 0xa7};
    QColor borderColor{0xb7, 0xb7, 0xb7};
    QColor backgroundColor{0xff, 0xff, 0xff};

    // A rectangle with the corners of `mask` rounded (1 and 4 at the left,
    // 2 and 8 at the right; 1 and 2 at the top).
    static QPainterPath roundedRect(const QRectF& rect, int mask, double radius);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void drawSegment(class QPainter& painter, int index, const QRectF& frame) const;

    QStringList labels_;
    std::vector<int> widths_;
    int selected_ = -1;
};

}  // namespace console
