#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>

#include "console/widgets/NoxaBaseButton.h"

#include <QScrollArea>

namespace console {

// One row of a pop-up menu: a left-aligned title, hover on, and the
// selected row's own background.
class NoxaPopUpButtonItem : public NoxaBaseButton {
public:
    NoxaPopUpButtonItem(const QString& title, int tag, QWidget* parent = nullptr);
    int tag() const { return tag_; }
    bool selected() const { return selected_; }
    void setSelected(bool selected);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int tag_;
    bool selected_ = false;
};

// The kit's pop-up menu: rows in a list window at a screen point, at most
// ten visible with the selected one sixth. A chosen row's tag reaches the
// selection function; a click outside closes the list without a choice.
//
// Threads: main thread only.
class NoxaPopUpMenu : public QObject {
public:
    using Selection = std::function<void(int tag)>;

    // The list takes the look (palette) of `lookSource`'s window, so that
    // it matches the window it opens over; without one, the program's.
    explicit NoxaPopUpMenu(QWidget* lookSource = nullptr);
    ~NoxaPopUpMenu() override;

    // Adds a row tagged with its position, or with `tag` when given.
    void addItemWithTitle(const QString& title, bool enabled = true);
    void addItemWithTitle(const QString& title, bool enabled, int tag);
    void addItems(const QStringList& titles);

    int selectedItemIndex() const { return selectedItemIndex_; }
    void setSelectedItemIndex(int index) { selectedItemIndex_ = index; }

    // Right edge at the point, as wide as the widest row.
    void presentMenuFromPoint(QPoint point, Selection onSelection);
    // Left edge at the point, `width` wide (the widest row's width when not
    // above 0).
    void presentMenuFromPoint(QPoint point, double width, Selection onSelection);
    void presentMenuFromPoint(QPoint point, bool alignLeft, double width, Selection onSelection);

    // Closes the list on the next turn of the event loop.
    void closeMenu();

    // The open list window, its scroll area and the rows; null while closed.
    QWidget* window() const { return window_.data(); }
    QScrollArea* scrollArea() const { return scrollArea_.data(); }
    const QList<NoxaPopUpButtonItem*>& buttons() const { return rows_; }
    double maxItemWidth() const { return maxItemWidth_; }

    void itemAction(int tag);

private:
    struct RowSpec {
        QString title;
        bool enabled;
        int tag;
        double width;
    };
    QList<RowSpec> specs_;
    QList<NoxaPopUpButtonItem*> rows_;
    QPointer<QWidget> lookSource_;
    QPointer<QWidget> window_;
    QPointer<QScrollArea> scrollArea_;
    Selection onSelection_;
    int selectedItemIndex_ = -1;
    double maxItemWidth_ = 0;
};

}  // namespace console
