#pragma once

#include <QBoxLayout>
#include <QColor>
#include <QImage>
#include <QPointer>
#include <QScrollArea>

#include <cstdint>
#include <functional>

#include "console/widgets/TabSelectionModel.h"

class QLabel;

namespace console {

class NoxaBadgeView;
class NoxaTabView;

// The clickable base of every tab button: a tag, a selected flag, a title,
// an icon, a count and the colours of both states, with a rounded
// background. A click reaches the tab view on the next turn of the event
// loop, not inside the click.
class NoxaTabButtonBase : public QWidget {
public:
    explicit NoxaTabButtonBase(QWidget* parent = nullptr);

    int64_t tag() const { return tag_; }
    void setTag(int64_t tag) { tag_ = tag; }
    bool selected() const { return selected_; }
    void setSelected(bool selected);
    QString title() const { return title_; }
    void setTitle(const QString& title);
    QImage image() const { return image_; }
    void setImage(const QImage& image);
    int64_t badge() const { return badge_; }
    void setBadge(int64_t badge);
    QColor backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(const QColor& color);
    QColor selectedBackgroundColor() const { return selectedBackgroundColor_; }
    void setSelectedBackgroundColor(const QColor& color);
    // The title colour when not selected: the one set, else the text colour
    // of the palette the button has now, so that it follows the window it
    // is placed in and that window's light or dark look.
    QColor normalColor() const;
    void setNormalColor(const QColor& color);
    QColor selectedColor() const { return selectedColor_; }
    void setSelectedColor(const QColor& color);

    // Where clicks go (the tab view sets it).
    void setOnClick(std::function<void(NoxaTabButtonBase&)> onClick) { onClick_ = std::move(onClick); }

protected:
    // Called whenever a property that the button shows changes.
    virtual void propertiesChanged() { update(); }
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    int64_t tag_ = 0;
    bool selected_ = false;
    QString title_;
    QImage image_;
    int64_t badge_ = 0;
    QColor backgroundColor_;
    QColor selectedBackgroundColor_;
    QColor normalColor_;  // none: the palette's text colour
    QColor selectedColor_;
    std::function<void(NoxaTabButtonBase&)> onClick_;
};

// The default tab button: icon and title in a row 14 points inside its
// edges, and a count badge on its trailing edge.
class NoxaTabButton : public NoxaTabButtonBase {
public:
    explicit NoxaTabButton(QWidget* parent = nullptr);
    void updateSubviews();
    QSize sizeHint() const override;

    QLabel* imageView() const { return imageView_; }
    QLabel* titleView() const { return titleView_; }
    NoxaBadgeView* badgeView() const { return badgeView_; }

protected:
    void propertiesChanged() override { updateSubviews(); }
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeBadge();

    QLabel* imageView_;
    QLabel* titleView_;
    NoxaBadgeView* badgeView_;
    QHBoxLayout* row_;
};

// What the owner of a tab view hears and decides; every part optional.
class NoxaTabViewDelegate {
public:
    virtual ~NoxaTabViewDelegate() = default;
    virtual bool canSelectTabWithTag(NoxaTabView&, int64_t /*tag*/) { return true; }
    virtual void selectedTabWithTag(NoxaTabView&, int64_t /*tag*/) {}
    // A button of the owner's own making, or null for a default one.
    virtual NoxaTabButtonBase* createButtonForTabView(NoxaTabView&) { return nullptr; }
};

// The console's tab bar: a scrolling strip of tab buttons with a selection
// bar beside (vertical) or under (horizontal) the selected one. It holds no
// content; its owner swaps the content when told of a selection.
//
// Threads: main thread only.
class NoxaTabView : public QScrollArea {
public:
    explicit NoxaTabView(QWidget* parent = nullptr);

    void setDelegate(NoxaTabViewDelegate* delegate) { delegate_ = delegate; }

    NoxaTabButtonBase* addButtonWithTitle(const QString& title, const QImage& image, int64_t tag);
    void selectTabWithTag(int64_t tag);
    NoxaTabButton* tabButtonWithTag(int64_t tag) const;
    int64_t selectedTabTag() const { return model_.selectedTabTag(); }
    void removeAllButtons();
    int tabsCount() const { return static_cast<int>(model_.tabsCount()); }

    TabOrientation orientation() const { return orientation_; }
    void setOrientation(TabOrientation orientation);
    void setButtonsMargin(double margin);

    QColor selectionBarColor() const { return selectionBarColor_; }
    void setSelectionBarColor(const QColor& color);
    void setNotSelectedColor(const QColor& color) { notSelectedColor_ = color; }
    void setSelectedColor(const QColor& color) { selectedColor_ = color; }
    void setTabWidth(double width) { tabWidth_ = width; }
    void setTabHeight(double height) { tabHeight_ = height; }

    QWidget* selectionBar() const { return selectionBar_; }
    QWidget* documentView() const { return document_; }

    // The buttons' click handler: selects unless the owner refuses.
    void onTabClicked(NoxaTabButtonBase& button);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void selectTab(size_t position);
    void placeSelectionBar();
    void updateColors();
    void rebuildForOrientation();

    TabSelectionModel model_;
    QList<QPointer<NoxaTabButtonBase>> buttons_;
    NoxaTabViewDelegate* delegate_ = nullptr;
    TabOrientation orientation_ = TabOrientation::horizontal;
    QWidget* document_;
    QBoxLayout* stack_;
    QWidget* selectionBar_;
    QColor selectionBarColor_;
    QColor notSelectedColor_;
    QColor selectedColor_;
    double tabWidth_ = 0;
    double tabHeight_ = 0;
};

}  // namespace console
