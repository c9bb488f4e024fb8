#pragma once

#include <QColor>
#include <QPointer>
#include <QPushButton>

namespace viewer {

class VuPopoverV2;

// An entry of a popup menu: highlighted while the mouse is over it,
// possibly marked as the menu's selected entry, and opening an attached
// sub-menu when hovered.
//
// Threads: main thread only.
class VuMenuButton : public QPushButton {
public:
    explicit VuMenuButton(QWidget* parent = nullptr);

    void translate(const QString& text);
    // The sub-menu and the menu this entry is in; neither is owned.
    void setSubmenuV2(VuPopoverV2* submenu, VuPopoverV2* parent);
    bool HasSubmenu() const { return HasSubmenu_; }
    VuPopoverV2* SubmenuV2() const { return SubmenuV2_; }
    VuPopoverV2* ParentV2() const { return ParentV2_; }

    void closeSubmenu();
    void closeAllPopups();

    // The flag only; the look follows at the next default look.
    bool selected() const { return selected_; }
    void setSelected(bool selected) { selected_ = selected; }

    void setDefaultSettings();
    void setSelectedStateOn();
    void setSelectedStateOff();

    // The current look.
    QColor titleColor() const { return titleColor_; }
    // Invalid when the cell has no background.
    QColor cellBackground() const { return cellBackground_; }

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void setLook(const QColor& background, const QColor& title);

    bool HasSubmenu_ = false;
    QPointer<VuPopoverV2> SubmenuV2_;
    QPointer<VuPopoverV2> ParentV2_;
    bool selected_ = false;
    QColor titleColor_;
    QColor cellBackground_;
};

}  // namespace viewer
