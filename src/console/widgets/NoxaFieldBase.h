#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

#include "noxautils/uiqt/NoxaIconView.h"
#include "console/widgets/FieldStateMachine.h"
#include "console/widgets/NamedColors.h"



namespace console {

// What a screen hears of its field: the user's changes of the text and the
// end of editing. Both are optional.
class NoxaTextFieldDelegate {
public:
    virtual ~NoxaTextFieldDelegate() = default;
    virtual void controlTextDidChange(QLineEdit& /*field*/) {}
    virtual void controlTextDidEndEditing(QLineEdit& /*field*/) {}
};

// What the kit's text field and password field share: a flat field with a
// 1-point border and radius 3, coloured by its state (normal, disabled,
// focused, error); a validation rule whose message slides in below the
// field, with a warning icon at its right end.
//
// A disabled field keeps Qt's enabled flag on and is disabled in its own
// state: it refuses focus and lets the mouse through.
//
// Threads: main thread only.
class NoxaFieldBase : public QLineEdit {
public:
    explicit NoxaFieldBase(QWidget* parent = nullptr);
    ~NoxaFieldBase() override;

    NoxaControlState currentState() const { return machine_.currentState(); }
    void setCurrentState(NoxaControlState state);
    void setControlEnabled(bool enabled);
    bool isControlEnabled() const { return machine_.isEnabled(); }

    void setValidateBlock(ValidateBlock block) { validateBlock_ = std::move(block); }
    const ValidateBlock& validateBlock() const { return validateBlock_; }
    // True when the rule accepts the text (or there is none); otherwise the
    // rule's message is shown and the answer is false.
    bool validate();
    // A message puts the field in error and shows it; none takes it away.
    void showErrorMessage(const std::optional<QString>& message);

    // The caller's delegate, held weakly.
    void setDelegate(std::weak_ptr<NoxaTextFieldDelegate> delegate) { delegate_ = std::move(delegate); }

    // The square at the right end shared by the accessories.
    QRect accessoryRect() const;

    // The error display, for the screens' layouts and the tests.
    QLabel* errorLabel() const { return errorLabel_.data(); }
    QWidget* errorContainer() const { return errorContainer_.data(); }
    noxa::ui::NoxaIconView* errorIcon() const { return errorIcon_.data(); }
    Appearance appearance() const;

protected:
    // The error display went on or off (the password field swaps its
    // show/hide button for the icon).
    virtual void errorDisplayChanged(bool /*on*/) {}
    // Lays out the accessories after a resize or an accessory change.
    virtual void layoutAccessories();
    // Runs the steps of a change of the text made by the user or by clearing.
    void textDidChange();
    void applyLook();

    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void stateChanged();
    void updateErrorDisplay();
    void showErrorLabel(const QString& message);
    void removeErrorLabel();
    void editingEnded();

    FieldStateMachine machine_;
    ControlColorTable colors_;
    ValidateBlock validateBlock_;
    std::weak_ptr<NoxaTextFieldDelegate> delegate_;
    QPointer<QWidget> errorContainer_;
    QPointer<QLabel> errorLabel_;
    QPointer<noxa::ui::NoxaIconView> errorIcon_;
    bool applyingLook_ = false;
};

}  // namespace console
