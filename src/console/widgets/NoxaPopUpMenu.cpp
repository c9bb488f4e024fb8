/*
 * Builds and shows the pop-up menu's list. The add methods only record row specs. Each present
 * call turns them into a new frameless popup window that holds a scroll area of row buttons. The
 * widest title, measured with the application font and scaled, sets the default width. A click on
 * a row goes through itemAction, which stores the tag, calls the selection function and queues the
 * window's close. window_, scrollArea_ and rows_ refer only to the open list, and they become
 * empty when the menu closes it or when the window is destroyed after an outside click.
 */
#include "console/widgets/NoxaPopUpMenu.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

#include "console/widgets/KitAppearance.h"
#include "console/widgets/NoxaPopoverView.h"
#include "console/widgets/PopUpRules.h"
#include "console/widgets/PopoverPlacement.h"

namespace console {

namespace {

// Horizontal inset, in pixels, of a row's title from both edges of the row.
constexpr int kPopUpRowPadding = 5;

// The list window: a popover surface of its own.
class PopUpListWindow : public NoxaPopoverView {
public:
    // Qt::Popup makes a click outside close the window, and WA_DeleteOnClose then deletes it; the
    // destroyed connection in presentMenuFromPoint relies on that deletion.
    PopUpListWindow() : NoxaPopoverView(nullptr, Qt::Popup | Qt::FramelessWindowHint) {
        setAttribute(Qt::WA_DeleteOnClose);
        // A translucent background leaves the area outside NoxaPopoverView's rounded border
        // see-through, since that paint fills only the rounded path.
        setAttribute(Qt::WA_TranslucentBackground);
    }
};

// Converts to the placement rules' rectangle type with the same position and size.
noxa::ui::Rect toPlainRect(const QRect& r) { return {double(r.x()), double(r.y()), double(r.width()), double(r.height())}; }

}  // namespace

NoxaPopUpButtonItem::NoxaPopUpButtonItem(const QString& title, int tag, QWidget* parent)
    : NoxaBaseButton(parent), tag_(tag) {
    setText(title);
    setSupportHoverState(true);
    setColors(popUpButtonItemColors());
}

void NoxaPopUpButtonItem::setSelected(bool selected) {
    selected_ = selected;
    update();
}

void NoxaPopUpButtonItem::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The selected row uses a named colour of the appearance, and the other rows use the current
    // look's background. An absent or invalid colour fills nothing, so the popover surface shows.
    const std::optional<QColor> background =
        selected_ ? namedColor("popup_button_item_selected", appearance()) : lookColor(currentLook().background);
    if (background && background->isValid()) painter.fillRect(rect(), *background);
    painter.setFont(titleFont());
    painter.setPen(titleColor());
    painter.drawText(rect().adjusted(kPopUpRowPadding, 0, -kPopUpRowPadding, 0), Qt::AlignVCenter | Qt::AlignLeft,
                     text());
}

NoxaPopUpMenu::NoxaPopUpMenu(QWidget* lookSource) : lookSource_(lookSource) {}

NoxaPopUpMenu::~NoxaPopUpMenu() {
    // deleteLater hands the window's deletion to the event loop instead of deleting it inside this
    // destructor.
    if (window_) window_->deleteLater();
}

void NoxaPopUpMenu::addItemWithTitle(const QString& title, bool enabled) {
    // The default tag is the row's current position. For example, a row added after two others
    // gets tag 2, even if those two had explicit tags.
    addItemWithTitle(title, enabled, static_cast<int>(specs_.size()));
}

void NoxaPopUpMenu::addItemWithTitle(const QString& title, bool enabled, int tag) {
    const QFont systemFont = QApplication::font();
    // The width is an estimate: the title's advance in the application font, scaled by
    // kPopUpTitleWidthFactor.
    const double width = QFontMetricsF(systemFont).horizontalAdvance(title) * kPopUpTitleWidthFactor;
    specs_.push_back({title, enabled, tag, width});
    maxItemWidth_ = std::max(maxItemWidth_, width);
}

void NoxaPopUpMenu::addItems(const QStringList& titles) {
    for (const QString& title : titles) addItemWithTitle(title);
}

void NoxaPopUpMenu::presentMenuFromPoint(QPoint point, Selection onSelection) {
    // With alignLeft false, presentMenuFromPoint shifts the window left by its own width, so the
    // point marks its right edge.
    presentMenuFromPoint(point, false, maxItemWidth_, std::move(onSelection));
}

void NoxaPopUpMenu::presentMenuFromPoint(QPoint point, double width, Selection onSelection) {
    // A width of 0 or below falls back to the widest row.
    presentMenuFromPoint(point, true, width > 0 ? width : maxItemWidth_, std::move(onSelection));
}

void NoxaPopUpMenu::presentMenuFromPoint(QPoint point, bool alignLeft, double width, Selection onSelection) {
    const int count = static_cast<int>(specs_.size());
    // An empty menu shows nothing and keeps the previous selection function.
    if (count == 0) return;
    // Any list that is already open is closed before a new one is built, and WA_DeleteOnClose then
    // deletes it.
    if (window_) window_->close();
    onSelection_ = std::move(onSelection);
    const int listWidth = qRound(width);

    auto* window = new PopUpListWindow;
    if (lookSource_) window->setPalette(lookSource_->window()->palette());
    window_ = window;
    // A click outside closes and deletes the list on its own.
    QObject::connect(window, &QObject::destroyed, this, [this] { rows_.clear(); });
    auto* frame = new QVBoxLayout(window);
    const int border = NoxaPopoverView::kBorderWidth;
    // Margins equal to the painted border width keep the scroll area inside the border.
    frame->setContentsMargins(border, border, border, border);
    auto* scroll = new QScrollArea(window);
    scrollArea_ = scroll;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The visible height comes from popUpListHeight for the row count, and the vertical scroll bar
    // appears only when the rows are taller than that.
    scroll->setFixedSize(listWidth, qRound(popUpListHeight(count)));
    // The list window's own background shows through. (A style sheet would
    // do the same, but would also give the rows the program's palette in
    // place of the window's.)
    scroll->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    frame->addWidget(scroll);

    auto* stack = new QWidget(scroll->viewport());
    stack->setAutoFillBackground(false);
    // The row stack is as tall as all rows together: count times kPopUpRowHeight.
    stack->setFixedSize(listWidth, qRound(count * kPopUpRowHeight));
    auto* rows = new QVBoxLayout(stack);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    rows_.clear();
    for (int position = 0; position < count; ++position) {
        const RowSpec& spec = specs_[position];
        auto* row = new NoxaPopUpButtonItem(spec.title, spec.tag, stack);
        row->setFixedHeight(qRound(kPopUpRowHeight));
        row->setControlEnabled(spec.enabled);
        // selectedItemIndex_ is compared with the row position, so -1 highlights no row.
        row->setSelected(position == selectedItemIndex_);
        // The tag is captured by value, so a click reports the row's tag, not its position.
        QObject::connect(row, &QAbstractButton::clicked, this, [this, tag = spec.tag] { itemAction(tag); });
        rows->addWidget(row);
        rows_.push_back(row);
    }
    scroll->setWidget(stack);
    // The list's width and height, inside the one-point border.
    window->setFixedSize(listWidth + 2 * border, scroll->height() + 2 * border);

    // For right alignment, a point at x 500 with a window 202 wide puts the left edge at 298.
    QPoint topLeft = alignLeft ? point : point - QPoint(window->width(), 0);
    std::vector<ScreenFrames> screens;
    for (const QScreen* screen : QGuiApplication::screens()) {
        screens.push_back({toPlainRect(screen->geometry()), toPlainRect(screen->availableGeometry())});
    }
    // fitTopLeftOnScreens moves the corner so that the window fits, using each screen's full and
    // available geometry.
    const auto fitted = fitTopLeftOnScreens({double(topLeft.x()), double(topLeft.y())},
                                            {double(window->width()), double(window->height())}, screens);
    window->move(qRound(fitted.x), qRound(fitted.y));
    window->show();
    const VisibleRows visible = visibleRange(count, selectedItemIndex_);
    // Scrolls so that the first row of visibleRange is at the top. For example, a first row of 4
    // gives an offset of four row heights.
    scroll->verticalScrollBar()->setValue(qRound(visible.first * kPopUpRowHeight));
}

void NoxaPopUpMenu::itemAction(int tag) {
    // The tag is stored as selectedItemIndex_, and the callback runs before the list starts
    // closing.
    selectedItemIndex_ = tag;
    if (onSelection_) onSelection_(tag);
    closeMenu();
}

void NoxaPopUpMenu::closeMenu() {
    if (!window_) return;
    // The row that was clicked is still inside its click.
    QTimer::singleShot(0, window_.data(), &QWidget::close);
    // The pointers are dropped at once, so window() returns null and a second closeMenu returns
    // early. The queued close still reaches the window, because the window is the timer's context
    // object.
    window_.clear();
    scrollArea_.clear();
    rows_.clear();
}

}  // namespace console
