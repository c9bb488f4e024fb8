/*
 * A line edit that opens a list of suggestions under itself from a square drop-down button at its
 * right end. The list lives in a frameless tool window that is built on first show. setItems only
 * refills the list once that window exists, and creating the window replays the stored items.
 * While the list is open, an application-wide event filter watches mouse presses and the
 * deactivation of the field's window, and closes the list on most of them. Choosing a row copies
 * that item's value into the field and hides the list.
 */
#include "viewer/widgets/NoxaPopupTextField.h"

#include <QApplication>
#include <QListWidget>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace viewer {

// The button never takes focus, so clicking it leaves the caret in the field. It shows an arrow
// cursor rather than the field's text cursor.
NoxaPopupTextField::NoxaPopupTextField(QWidget* parent) : QLineEdit(parent), popupButton_(new QToolButton(this)) {
    popupButton_->setArrowType(Qt::DownArrow);
    popupButton_->setAutoRaise(false);
    popupButton_->setFocusPolicy(Qt::NoFocus);
    popupButton_->setCursor(Qt::ArrowCursor);
    QObject::connect(popupButton_, &QToolButton::clicked, this, [this] { onPopupButton(); });
    // editingFinished comes on Return or loss of focus and closes the list, unless ignoreEndEdit_
    // is set. The flag is cleared after every signal, so it lets at most one signal pass.
    QObject::connect(this, &QLineEdit::editingFinished, this, [this] {
        if (!ignoreEndEdit_) hidePopup();
        ignoreEndEdit_ = false;
    });
}

// The filter is removed before the field goes away. The popup window is a child of the top-level
// window, not of the field, so it is deleted here by hand; the QPointer is null if that window was
// already destroyed.
NoxaPopupTextField::~NoxaPopupTextField() {
    stopMonitor();
    delete popupWindow_.data();
}

// The items are kept even before the list exists. Each row shows the item's info, else its value,
// else an empty string.
void NoxaPopupTextField::setItems(std::vector<NoxaPopupTextItem> items) {
    items_ = std::move(items);
    if (tableView_ == nullptr) return;
    tableView_->clear();
    for (const auto& item : items_) {
        tableView_->addItem(QString::fromStdString(item.description().value_or(std::string())));
    }
}

const NoxaPopupTextItem* NoxaPopupTextField::valueForIndex(int64_t index) const {
    return PopupSuggestions::valueForIndex(items_, index);
}

// For example, a 200 by 24 field puts the button at x 176 with width 24. textWidth gives 174, so
// the right text margin is 26.
void NoxaPopupTextField::resizeEvent(QResizeEvent* event) {
    QLineEdit::resizeEvent(event);
    const auto frame = PopupSuggestions::buttonFrame(width(), height());
    popupButton_->setGeometry(static_cast<int>(frame.x), 0, static_cast<int>(frame.width), height());
    // Neither text nor caret runs under the square button.
    setTextMargins(0, 0, static_cast<int>(width() - PopupSuggestions::textWidth(width(), height())), 0);
}

// The window is parented to the field's top-level window rather than to the field.
void NoxaPopupTextField::createPopupWindow() {
    // Never active: the field's window keeps the keyboard while the list
    // is open.
    popupWindow_ = new QWidget(window(), Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
    popupWindow_->setAttribute(Qt::WA_ShowWithoutActivating);
    auto* layout = new QVBoxLayout(popupWindow_);
    layout->setContentsMargins(0, 0, 0, 0);
    // The list takes no focus either, so clicks on its rows leave typing in the field.
    tableView_ = new QListWidget(popupWindow_);
    tableView_->setFocusPolicy(Qt::NoFocus);
    tableView_->setFrameShape(QFrame::Box);
    tableView_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    tableView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tableView_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(tableView_);
    QObject::connect(tableView_, &QListWidget::itemClicked, this,
                     [this](QListWidgetItem* item) { selectRow(tableView_->row(item)); });
    // The items stored before the window existed are loaded into the new list here.
    setItems(items_);
}

// The list's height is its frame on both sides plus each row's height, capped at 150. For example,
// three 20-pixel rows with a 1-pixel frame need 62, while ten such rows are cut to 150. The window
// is as wide as the field, its top-left corner at the field's bottom-left corner on screen.
void NoxaPopupTextField::showPopup() {
    if (!popupWindow_) createPopupWindow();
    // The height the rows need, at most the list's limit.
    int needed = 2 * tableView_->frameWidth();
    for (int row = 0; row < tableView_->count(); ++row) needed += tableView_->sizeHintForRow(row);
    const int height = static_cast<int>(PopupSuggestions::listHeight(needed));
    popupWindow_->resize(width(), height);
    popupWindow_->move(mapToGlobal(QPoint(0, this->height())));
    popupWindow_->show();
    popupWindow_->raise();
    startMonitor();
}

// This also works when the list was never built, and it always removes the event filter.
void NoxaPopupTextField::hidePopup() {
    if (popupWindow_ && popupWindow_->isVisible()) popupWindow_->hide();
    stopMonitor();
}

bool NoxaPopupTextField::isPopupVisible() const { return popupWindow_ && popupWindow_->isVisible(); }

// The button toggles the list and then gives focus back to the field.
void NoxaPopupTextField::onPopupButton() {
    if (isPopupVisible()) {
        hidePopup();
    } else {
        showPopup();
        ignoreEndEdit_ = true;
    }
    setFocus(Qt::OtherFocusReason);
    ignoreEndEdit_ = false;
}

// A row outside the items, or an item without a value, leaves the text as it was. The list hides
// in every case.
void NoxaPopupTextField::selectRow(int row) {
    if (const NoxaPopupTextItem* item = valueForIndex(row); item != nullptr && item->value) {
        setText(QString::fromStdString(*item->value));
    }
    hidePopup();
}

// The guard keeps the filter from being installed twice, so a single removal undoes it.
void NoxaPopupTextField::startMonitor() {
    if (monitoring_) return;
    monitoring_ = true;
    qApp->installEventFilter(this);
}

void NoxaPopupTextField::stopMonitor() {
    if (!monitoring_) return;
    monitoring_ = false;
    qApp->removeEventFilter(this);
}

// Every event passes on unchanged, since the filter always returns false. A left or right press,
// or a right release, is placed in one of three ways. In the list window it keeps the list open.
// In the field's window it closes the list unless it falls inside the field's own rectangle,
// button included. Anywhere else it closes the list.
bool NoxaPopupTextField::eventFilter(QObject* watched, QEvent* event) {
    if (!monitoring_) return QLineEdit::eventFilter(watched, event);
    const auto type = event->type();
    if (type == QEvent::WindowDeactivate && watched == window()) {
        // The field's window gave up the keyboard to another window.
        if (!(popupWindow_ && popupWindow_->isActiveWindow())) hidePopup();
        return false;
    }
    auto* target = qobject_cast<QWidget*>(watched);
    const bool pressed = type == QEvent::MouseButtonPress &&
                         (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton ||
                          static_cast<QMouseEvent*>(event)->button() == Qt::RightButton);
    const bool rightReleased =
        type == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::RightButton;
    if (target == nullptr || !(pressed || rightReleased)) return false;
    PopupSuggestions::PressPlace place = PopupSuggestions::PressPlace::Elsewhere;
    bool insideField = false;
    if (popupWindow_ && target->window() == popupWindow_) {
        place = PopupSuggestions::PressPlace::InList;
    } else if (target->window() == window()) {
        place = PopupSuggestions::PressPlace::InFieldWindow;
        // The press's screen position is mapped into the field's coordinates to test it against
        // rect().
        const QPoint local = mapFromGlobal(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
        insideField = rect().contains(local);
    }
    // The event always goes on unchanged.
    if (PopupSuggestions::pressHidesList(place, insideField)) hidePopup();
    return false;
}

}  // namespace viewer
