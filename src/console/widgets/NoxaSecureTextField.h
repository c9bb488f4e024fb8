#pragma once

#include <QPointer>

#include "noxautils/uiqt/NoxaIconView.h"
#include "console/widgets/NoxaFieldBase.h"

namespace console {

// The kit's password field: the shared states and error display, the text
// masked, and a button at the right end that shows it in plain and masks it
// again. Copying is possible only while the text is shown. During an error
// the warning icon takes the button's place. The text is never logged.
//
// Threads: main thread only.
class NoxaSecureTextField : public NoxaFieldBase {
public:
    explicit NoxaSecureTextField(QWidget* parent = nullptr);

    bool textVisible() const { return textVisible_; }
    // Keeps the text and ends any editing.
    void setTextVisible(bool visible);
    void toggleVisibility() { setTextVisible(!textVisible_); }

    noxa::ui::NoxaIconButton* displayTextButton() const { return displayTextButton_.data(); }

protected:
    void errorDisplayChanged(bool on) override;
    void layoutAccessories() override;
    void changeEvent(QEvent* event) override;

private:
    void updateMargins();

    QPointer<noxa::ui::NoxaIconButton> displayTextButton_;
    bool textVisible_ = false;
};

}  // namespace console
