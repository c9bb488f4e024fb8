#pragma once

#include <QAbstractButton>
#include <QColor>

#include <optional>

#include "console/widgets/ButtonLooks.h"
#include "console/widgets/ControlStateMachine.h"
#include "console/widgets/NamedColors.h"

namespace console {

// The base of every kit button: a state machine (normal, disabled, hover,
// active) and one colour set per state, applied on every layout pass and
// resolved for the palette's light or dark appearance.
//
// A disabled kit button keeps Qt's enabled flag on and is disabled in its
// own state: it refuses focus and lets the mouse through to what lies
// behind it. A button that Qt disables (by its own flag or a disabled
// parent) takes no input either, and looks disabled as well.
//
// Threads: main thread only.
class NoxaBaseButton : public QAbstractButton {
public:
    explicit NoxaBaseButton(QWidget* parent = nullptr);

    NoxaControlState currentState() const { return machine_.currentState(); }
    void setCurrentState(NoxaControlState state);
    void setControlEnabled(bool enabled);
    bool isControlEnabled() const { return machine_.isEnabled(); }

    bool supportHoverState() const { return machine_.supportHoverState(); }
    void setSupportHoverState(bool support) { machine_.setSupportHoverState(support); }
    bool underlinedOnHover() const { return underlinedOnHover_; }
    void setUnderlinedOnHover(bool underlined);

    const ControlColorTable& colors() const { return colors_; }
    void setColors(ControlColorTable colors);
    const ImageNameTable& imageNames() const { return imageNames_; }
    void setImageNames(ImageNameTable names);

    // The button's on/off value as its state icon shows it.
    virtual CheckState checkValue() const { return isChecked() ? CheckState::on : CheckState::off; }

    // What the last layout pass chose, and the colours it resolved to.
    const ButtonLook& currentLook() const { return look_; }
    Appearance appearance() const { return appearance_; }
    std::optional<QColor> lookColor(const std::optional<KitColor>& color) const;

protected:
    // Lays the button out again: the shown state's colours, resolved for
    // the current palette. A state without colours keeps the previous look.
    void applyLook();
    // The state the button shows: disabled while Qt disables it, else its
    // own state.
    NoxaControlState shownState() const;

    // Fill and border in the look's colours with the button's radius.
    void paintFrame(QPainter& painter) const;
    // The title colour: the look's text colour or the palette's.
    QColor titleColor() const;
    QFont titleFont() const;

    double cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(double radius) { cornerRadius_ = radius; }

    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void checkStateSet() override;
    void nextCheckState() override;

private:
    void stateChanged();

    ControlStateMachine machine_;
    ControlColorTable colors_;
    ImageNameTable imageNames_;
    bool underlinedOnHover_ = false;
    ButtonLook look_;
    Appearance appearance_ = Appearance::light;
    double cornerRadius_ = 0;
};

}  // namespace console
