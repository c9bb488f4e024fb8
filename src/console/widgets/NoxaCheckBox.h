#pragma once

#include "console/widgets/ButtonCellGeometry.h"
#include "console/widgets/NoxaBaseButton.h"

namespace console {

// A button drawn as a 14 x 14 state icon and a title, the shape of the
// check box and the radio button. `leftPadding` indents the title by 10
// points; a second image may sit at the right edge.
//
// Threads: main thread only.
class NoxaActionButton : public NoxaBaseButton {
public:
    explicit NoxaActionButton(QWidget* parent = nullptr);

    bool leftPadding() const { return leftPadding_; }
    void setLeftPadding(bool padding);
    QImage secondaryImage() const { return secondaryImage_; }
    void setSecondaryImage(const QImage& image);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ActionCellContent content() const;

    bool leftPadding_ = false;
    QImage secondaryImage_;
};

// The kit's check box: off, on, or mixed (set by code; a click goes from
// mixed or off to on, and from on to off).
class NoxaCheckBox : public NoxaActionButton {
public:
    explicit NoxaCheckBox(QWidget* parent = nullptr);
    explicit NoxaCheckBox(const QString& title, QWidget* parent = nullptr);

    CheckState checkValue() const override;
    void setCheckValue(CheckState value);

protected:
    void nextCheckState() override;
    void checkStateSet() override;

private:
    bool mixed_ = false;
};

}  // namespace console
