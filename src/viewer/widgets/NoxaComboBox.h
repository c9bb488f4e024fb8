#pragma once

#include <QColor>
#include <QComboBox>
#include <QFrame>
#include <QString>
#include <QWidget>

#include <vector>

namespace noxa::ui {
class NoxaIconView;
}  // namespace noxa::ui

namespace viewer {

using noxa::ui::NoxaIconView;

// A borderless combo box whose arrow is a square icon box at its right
// end, with an optional one-point border and a left padding of its text.
//
// Threads: main thread only.
class NoxaComboBox : public QComboBox {
public:
    explicit NoxaComboBox(QWidget* parent = nullptr);

    void setLeftPadding(double padding);
    double leftPadding() const { return leftPadding_; }
    void setBorderColor(const QColor& color);
    QColor borderColor() const { return borderColor_; }
    QFrame* customButtonContainer() const { return customButtonContainer_; }
    NoxaIconView* iconView() const { return iconView_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void styleBox();

    QFrame* customButtonContainer_;
    NoxaIconView* iconView_;
    QColor borderColor_;
    double leftPadding_ = 0;
};

// A row of flat segments with rounded outer corners; the selected segment
// is filled with the selection colour and has a white label. Segments
// need explicit widths: one of width 0 is drawn with no width.
//
// Threads: main thread only.
class NoxaSegmentedControl : public QWidget {
public:
    explicit NoxaSegmentedControl(QWidget* parent = nullptr);

    void setSegments(const std::vector<QString>& labels, const std::vector<double>& widths);
    int segmentCount() const { return static_cast<int>(labels_.size()); }
    // Negative: none selected.
    void setSelectedSegment(int index);
    int selectedSegment() const { return selected_; }
    void setSelectionColor(const QColor& color);
    void setBorderColor(const QColor& color);
    void setBackgroundColor(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    QSize sizeHint() const override;

private:
    std::vector<QString> labels_;
    std::vector<double> widths_;
    int selected_ = -1;
    QColor selectionColor_{0x00, 0x79, 0xAA};
    QColor borderColor_{0xC0, 0xC8, 0xD0};
    QColor backgroundColor_{Qt::white};
};

}  // namespace viewer
