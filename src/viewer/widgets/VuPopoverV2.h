#pragma once

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <memory>

#include "viewer/widgets/NoxaViewController.h"

namespace viewer {

// Where a popup of `popup`'s size opens for a button at `anchor` (global
// coordinates) of a window at `window`: under the button, or over it when
// the button sits in the window's lower half (the bottom bar's menus open
// upwards, into the window); then moved as little as needed to stay on
// `screen`.
QPoint popupOrigin(const QRect& anchor, const QRect& window, const QRect& screen, const QSize& popup);
// The same for a widget shown on a screen.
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
