#pragma once

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <memory>

#include "viewer/widgets/NoxaViewController.h"

namespace viewer {

// How a popup hangs from its button: from the button's left edge, under
// it or over it when the button sits in the window's lower half (the
// bottom bar's menus open upwards, into the window); or below the button,
// centred on it.
enum class PopupAlign { LeftEdge, Centred };

// Where a popup of `popup`'s size opens for a button at `anchor` (global
// coordinates) of a window at `window`: hung as `align` says, then kept
// inside the window (no wider than it, moved as little as needed), then
// moved as little as needed to stay on `screen`. An empty `window` or
// `screen` keeps nothing inside it. Every popover and menu of the session
// window is placed here.
QRect popupGeometry(const QRect& anchor, const QRect& window, const QRect& screen, const QSize& popup,
                    PopupAlign align = PopupAlign::LeftEdge);
// The same for a button shown on a screen: kept inside the window the
// button belongs to; a button on a popup without an owner window (a
// submenu's entry) keeps the popup on the screen only.
QRect popupGeometry(const QWidget* anchor, const QSize& popup, PopupAlign align = PopupAlign::LeftEdge);
// The top left corner of `popupGeometry`.
QPoint popupOrigin(const QRect& anchor, const QRect& window, const QRect& screen, const QSize& popup);
QPoint popupOrigin(const QWidget* anchor, const QSize& popup);

// The background view of the toolbar menus: a menu whose first child is
// one holds its entries in it.
class VuPopoverView : public QWidget {
public:
    using QWidget::QWidget;
};

// A small menu shown in a transient popup under a button. It widens itself
// to its longest entry and can close together with the menu that opened
// it.
//
// Threads: main thread only.
class VuPopoverV2 : public NoxaViewController {
public:
    explicit VuPopoverV2(QWidget* parent = nullptr);
    ~VuPopoverV2() override;

    // Widen to the longest entry: entries inside the background view, or
    // (the second form) directly in this view.
    void checkIfNeedsToBeResized();
    void checkIfNeedsToBeResized_V2();

    bool IsShown() const;
    void SetPreferredEdge(int32_t edge) { preferedEdge_ = edge; }
    int32_t preferedEdge() const { return preferedEdge_; }
    // Opens under `view`, anchored at its left edge; the popup is made on
    // the first opening and reused.
    virtual void showPopup(QWidget* view);
    void ClosePopover();
    void CloseAll();
    void CloseParent();

    // The menu that opened this one; not owned. (This `setParent` hides
    // the widget's own; the widget parent is set through QWidget.)
    VuPopoverV2* Parent() const { return Parent_; }
    void setParent(VuPopoverV2* parent) { Parent_ = parent; }

    // The popup window this menu is shown in, once made.
    QWidget* popover() const { return popover_; }

protected:
    void onViewDidLoad() override;

private:
    QPointer<QWidget> popover_;
    int32_t preferedEdge_ = 0;
    QPointer<VuPopoverV2> Parent_;
};

}  // namespace viewer
