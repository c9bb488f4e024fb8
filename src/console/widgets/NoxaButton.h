#pragma once

#include "console/widgets/NoxaBaseButton.h"

namespace console {

// The kit's push button in its primary, secondary or borderless look:
// corner radius 3, 30 points wider than its content. With `isTintImage` its
// icon takes the title's colour.
//
// Threads: main thread only.
class NoxaButton : public NoxaBaseButton {
public:
    explicit NoxaButton(QWidget* parent = nullptr);
    explicit NoxaButton(const QString& title, QWidget* parent = nullptr);

    bool isSecondary() const { return style_.isSecondary(); }
    bool isBorderless() const { return style_.isBorderless(); }
    bool isTintImage() const { return isTintImage_; }
    void setIsSecondary(bool secondary);
    void setIsBorderless(bool borderless);
    void setIsTintImage(bool tint);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuildColors();

    NoxaButtonStyle style_;
    bool isTintImage_ = false;
};

}  // namespace console
