/*
 * Paints the kit's pop-up look and wires a pop-up button to its item list. PopUpItemList holds the
 * items, their data and the selection, and the title is set again from the selected item after
 * every change made through the button. A click builds a fresh NoxaPopUpMenu that lists the items
 * tagged by their index. Choosing a row writes that index back through setSelectedItemIndex, and
 * then the action runs on a later turn of the event loop.
 */
#include "console/widgets/NoxaPopUpButton.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include <algorithm>

#include "console/widgets/KitAppearance.h"
#include "console/widgets/NoxaPopUpMenu.h"
#include "noxautils/uiqt/IconSource.h"

namespace console {

namespace {

constexpr int kPopUpTitleLeftPadding = 8;
constexpr int kPopUpTitleRightPadding = 5;
constexpr double kPopUpAccessoryGlyph = 15;
constexpr double kPopUpCornerRadius = 3;

}  // namespace

NoxaPopUpStyleButton::NoxaPopUpStyleButton(QWidget* parent) : NoxaBaseButton(parent) {
    setSupportHoverState(false);
    setCornerRadius(kPopUpCornerRadius);
    setColors(popUpStyleButtonColors(false));
}

void NoxaPopUpStyleButton::setIsBorderless(bool borderless) {
    isBorderless_ = borderless;
    // Hover follows the borderless flag, and the colour table is swapped to match.
    setSupportHoverState(borderless);
    setColors(popUpStyleButtonColors(borderless));
}

QSize NoxaPopUpStyleButton::sizeHint() const {
    const QFontMetrics metrics(titleFont());
    // The height is at least 28, or the font height plus 10. The width adds one height-sized
    // square for the arrow; e.g. a 60-wide title with 16-high text gives 8 + 60 + 5 + 28 = 101 by
    // 28.
    const int height = std::max(28, metrics.height() + 10);
    return {kPopUpTitleLeftPadding + metrics.horizontalAdvance(text()) + kPopUpTitleRightPadding + height, height};
}

void NoxaPopUpStyleButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (const auto background = lookColor(currentLook().background)) {
        QPainterPath path;
        path.addRoundedRect(bounds, cornerRadius(), cornerRadius());
        painter.fillPath(path, *background);
    }
    // A border with no alpha is not stroked at all.
    if (const auto border = lookColor(currentLook().border); border && border->alpha() > 0) {
        painter.setPen(QPen(*border, 1));
        painter.drawRoundedRect(bounds, cornerRadius(), cornerRadius());
    }
    // The arrow takes a square as wide as the button is high at the right edge, and the title is
    // clipped before it.
    const int side = height();
    painter.setFont(titleFont());
    painter.setPen(titleColor());
    painter.drawText(QRect(kPopUpTitleLeftPadding, 0, width() - kPopUpTitleLeftPadding - side, height()),
                     Qt::AlignVCenter | Qt::AlignLeft, text());
    // The arrow keeps its own colour in every state.
    noxa::ui::paintIcon(painter, QRectF(width() - side, 0, side, side), "pointer_down", kPopUpAccessoryGlyph,
                        namedColor("popup_button_accessory", appearance(), titleColor()));
}

NoxaPopUpButton::NoxaPopUpButton(QWidget* parent) : NoxaPopUpStyleButton(parent) {
    connect(this, &QAbstractButton::clicked, this, [this] { showMenu(); });
}

NoxaPopUpButton::~NoxaPopUpButton() = default;

void NoxaPopUpButton::addItemWithTitle(const QString& title) { list_.addItemWithTitle(title.toStdString()); }

void NoxaPopUpButton::addItemWithTitle(const QString& title, PopUpItemData data) {
    list_.addItemWithTitle(title.toStdString(), std::move(data));
}

void NoxaPopUpButton::setItems(std::vector<PopUpItem> items) {
    list_.setItems(std::move(items));
    // The title is refreshed after each change so it always shows the selected item's title.
    showSelectedTitle();
}

void NoxaPopUpButton::setSelectedItemIndex(int64_t index) {
    list_.setSelectedItemIndex(index);
    showSelectedTitle();
}

void NoxaPopUpButton::selectItemWithData(const PopUpItemData& value) {
    list_.selectItemWithData(value);
    showSelectedTitle();
}

void NoxaPopUpButton::showSelectedTitle() { setText(QString::fromStdString(list_.selectedTitle())); }

void NoxaPopUpButton::showMenu() {
    auto menu = std::make_unique<NoxaPopUpMenu>(this);
    const auto& items = list_.items();
    for (size_t index = 0; index < items.size(); ++index) {
        // Every item is added as enabled, and its index doubles as its tag, which comes back to
        // the callback below.
        menu->addItemWithTitle(QString::fromStdString(items[index].title), true, static_cast<int>(index));
    }
    const int64_t selected = list_.selectedItemIndex();
    // A selection outside the items, such as -1, marks no row in the menu.
    menu->setSelectedItemIndex(selected >= 0 && selected < static_cast<int64_t>(items.size()) ? int(selected) : -1);
    // The menu opens at the button's bottom-left corner in screen coordinates, as wide as the
    // button.
    menu->presentMenuFromPoint(mapToGlobal(QPoint(0, height())), double(width()), [this](int tag) {
        // The title updates at once; the action waits for the next turn of the event loop.
        setSelectedItemIndex(tag);
        // The caller hears of it after the click that chose the row.
        QTimer::singleShot(0, this, [this] {
            if (action_) action_(*this);
        });
    });
    // The previous menu may still be closing; its window goes on its own.
    menu_ = std::move(menu);
}

}  // namespace console
