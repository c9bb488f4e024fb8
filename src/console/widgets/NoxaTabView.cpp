/*
 * Builds a scrolling tab bar. Each button holds its tag, title, icon, count and colours, paints a
 * rounded fill and reports a left click on the next event-loop turn. The view lays the buttons in
 * a box layout that ends in a stretch, inside a content widget, and keeps `buttons_` in step with
 * `model_`: the same positions, appended together and cleared together. A click runs through
 * onTabClicked to the model. The model was given a veto that asks the delegate and a selection
 * callback that moves the selection bar, updates the default buttons' selected state and tells the
 * delegate. The bar is a loose child widget, placed by hand from the selected button's geometry.
 */
#include "console/widgets/NoxaTabView.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include "console/widgets/NoxaBadgeView.h"
#include "noxautils/uiqt/UiExtensions.h"

namespace console {

namespace {

// The stack's own spacing between buttons.
constexpr int kTabStackSpacing = 8;

// Converts Qt's integer rect into the double rect taken by selectionBarFrame.
noxa::ui::Rect plainRect(const QRect& r) { return {double(r.x()), double(r.y()), double(r.width()), double(r.height())}; }

}  // namespace

NoxaTabButtonBase::NoxaTabButtonBase(QWidget* parent) : QWidget(parent) {
    // The selected fill is read from the palette once, at construction; unlike normalColor it does
    // not follow later palette changes.
    selectedBackgroundColor_ = palette().color(QPalette::HighlightedText);
    setCursor(Qt::PointingHandCursor);
}

void NoxaTabButtonBase::setSelected(bool selected) {
    // Shown properties go through propertiesChanged, so a NoxaTabButton rebuilds its labels, icon
    // and badge.
    selected_ = selected;
    propertiesChanged();
}
void NoxaTabButtonBase::setTitle(const QString& title) {
    title_ = title;
    propertiesChanged();
}
void NoxaTabButtonBase::setImage(const QImage& image) {
    image_ = image;
    propertiesChanged();
}
void NoxaTabButtonBase::setBadge(int64_t badge) {
    badge_ = badge;
    propertiesChanged();
}
// Colour setters only repaint. A NoxaTabButton applies a new selectedColor to its title and tinted
// icon only at its next propertiesChanged, such as setSelected.
void NoxaTabButtonBase::setBackgroundColor(const QColor& color) {
    backgroundColor_ = color;
    update();
}
void NoxaTabButtonBase::setSelectedBackgroundColor(const QColor& color) {
    selectedBackgroundColor_ = color;
    update();
}
QColor NoxaTabButtonBase::normalColor() const {
    // Taken when asked: a button is made before it joins its window, whose
    // palette may be another than the program's.
    return normalColor_.isValid() ? normalColor_ : palette().color(QPalette::WindowText);
}

void NoxaTabButtonBase::setNormalColor(const QColor& color) {
    normalColor_ = color;
    update();
}
void NoxaTabButtonBase::setSelectedColor(const QColor& color) {
    selectedColor_ = color;
    update();
}

void NoxaTabButtonBase::paintEvent(QPaintEvent*) {
    const QColor fill = selected_ ? selectedBackgroundColor_ : backgroundColor_;
    // A default QColor is invalid, so a button given no fill colours paints no background at all.
    if (!fill.isValid() || fill.alpha() == 0) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), kTabCornerRadius, kTabCornerRadius);
    painter.fillPath(path, fill);
}

void NoxaTabButtonBase::mouseReleaseEvent(QMouseEvent* event) {
    QWidget::mouseReleaseEvent(event);
    // A release outside the button cancels the click, so dragging off a tab does not select it.
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) return;
    // The tab view hears of it after the click has been handled.
    QTimer::singleShot(0, this, [this] {
        if (onClick_) onClick_(*this);
    });
}

void NoxaTabButtonBase::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Placed in a window, or the window's look changed: the colours that
    // follow the palette are drawn anew.
    if (event->type() == QEvent::PaletteChange) propertiesChanged();
}

NoxaTabButton::NoxaTabButton(QWidget* parent) : NoxaTabButtonBase(parent) {
    row_ = new QHBoxLayout(this);
    // One spacing serves as both the inner margin on every side and the gap between icon and
    // title.
    const int inner = int(kTabContentSpacing);
    row_->setContentsMargins(inner, inner, inner, inner);
    row_->setSpacing(inner);
    imageView_ = new QLabel(this);
    imageView_->setFixedSize(int(kTabImageSize), int(kTabImageSize));
    imageView_->setAlignment(Qt::AlignCenter);
    titleView_ = new QLabel(this);
    titleView_->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
    row_->addWidget(imageView_);
    row_->addWidget(titleView_);
    row_->setAlignment(Qt::AlignCenter);
    // The badge is not in the row; placeBadge positions it by hand over the button.
    badgeView_ = new NoxaBadgeView(this);
    updateSubviews();
}

void NoxaTabButton::updateSubviews() {
    titleView_->setText(title());
    // Hiding an empty title lets the row shrink to the icon alone.
    titleView_->setVisible(!title().isEmpty());
    QPalette text = titleView_->palette();
    text.setColor(QPalette::WindowText, selected() ? selectedColor() : normalColor());
    titleView_->setPalette(text);
    // The icon is tinted only when selected, with an image and a valid selected colour; otherwise
    // the original image is shown.
    const QImage shown = selected() && !image().isNull() && selectedColor().isValid()
                             ? noxa::ui::imageTintedWithColor(image(), selectedColor())
                             : image();
    // The image is fitted into the fixed square while keeping its aspect ratio; a null image
    // clears the pixmap.
    imageView_->setPixmap(shown.isNull() ? QPixmap()
                                         : QPixmap::fromImage(shown.scaled(int(kTabImageSize), int(kTabImageSize),
                                                                            Qt::KeepAspectRatio,
                                                                            Qt::SmoothTransformation)));
    imageView_->setVisible(!image().isNull());
    badgeView_->setIntValue(badge());
    placeBadge();
    // updateGeometry makes the layout ask sizeHint again, since a title or icon change alters the
    // width.
    updateGeometry();
    update();
}

QSize NoxaTabButton::sizeHint() const {
    // The row's own size (its margins left out) plus the padding around it.
    const QMargins margins = row_->contentsMargins();
    // For a row hint of 100×52 with margins of 14 on every side, the inner size is 72×24, and
    // kTabIntrinsicExtra is then added to both sides.
    const QSize inner = row_->sizeHint().shrunkBy(margins);
    const int extra = int(kTabIntrinsicExtra);
    return inner + QSize(extra, extra);
}

void NoxaTabButton::resizeEvent(QResizeEvent* event) {
    NoxaTabButtonBase::resizeEvent(event);
    placeBadge();
}

void NoxaTabButton::placeBadge() {
    // Widgets clip to their parent, so the badge stands just inside the
    // trailing edge rather than across it.
    const QSize hint = badgeView_->sizeHint();
    // The badge is made square from its larger side: a 22×18 hint gives a 22×22 badge at x = width
    // − 22.
    const int side = std::max(hint.width(), hint.height());
    badgeView_->setGeometry(width() - side, int(kTabCornerRadius) / 2, side, side);
    badgeView_->raise();
}

NoxaTabView::NoxaTabView(QWidget* parent) : QScrollArea(parent) {
    // The bar colour starts as the palette's highlight and is kept in `selectionBarColor_`, which
    // is also handed to new buttons as their selected colour.
    selectionBarColor_ = palette().color(QPalette::Highlight);
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setAutoFillBackground(false);
    // setWidget below gives the scroll area ownership of `document_`, which holds the buttons and
    // the bar.
    document_ = new QWidget;
    document_->setAutoFillBackground(false);
    stack_ = new QBoxLayout(QBoxLayout::LeftToRight, document_);
    const int margin = int(kTabButtonsMargin);
    stack_->setContentsMargins(margin, margin, margin, margin);
    stack_->setSpacing(kTabStackSpacing);
    // The trailing stretch keeps the buttons packed at the start; addButtonWithTitle inserts each
    // one just before it.
    stack_->addStretch(1);
    setWidget(document_);
    // The bar is a child of the content widget but not in the layout, so it scrolls with the
    // buttons and is placed only by placeSelectionBar.
    selectionBar_ = new QWidget(document_);
    selectionBar_->setAutoFillBackground(true);
    selectionBar_->hide();
    updateColors();

    // With no delegate, every tab may be selected.
    model_.setCanSelect([this](int64_t tag) { return !delegate_ || delegate_->canSelectTabWithTag(*this, tag); });
    model_.setSelected([this](int64_t tag) {
        placeSelectionBar();
        // Positions here index both `buttons_` and the model, which stay aligned because they are
        // appended and cleared together.
        for (qsizetype position = 0; position < buttons_.size(); ++position) {
            // Only default buttons show the selection themselves.
            if (dynamic_cast<NoxaTabButton*>(buttons_[position].data())) {
                buttons_[position]->setSelected(model_.isSelected(size_t(position)));
            }
        }
        // The delegate hears of the selection only after the bar and the buttons already show it.
        if (delegate_) delegate_->selectedTabWithTag(*this, tag);
    });
}

void NoxaTabView::setOrientation(TabOrientation orientation) {
    orientation_ = orientation;
    rebuildForOrientation();
}

void NoxaTabView::rebuildForOrientation() {
    const bool vertical = orientation_ == TabOrientation::vertical;
    // Only the direction changes; existing buttons keep the fixed sizes they were given when they
    // were added.
    stack_->setDirection(vertical ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
}

void NoxaTabView::setButtonsMargin(double margin) {
    // qRound rounds halves away from zero, so a margin of 7.5 becomes 8.
    const int m = qRound(margin);
    stack_->setContentsMargins(m, m, m, m);
}

NoxaTabButtonBase* NoxaTabView::addButtonWithTitle(const QString& title, const QImage& image, int64_t tag) {
    // `isDefault` is decided before the fallback, so a delegate-made NoxaTabButton counts as a
    // default button too.
    NoxaTabButtonBase* button = delegate_ ? delegate_->createButtonForTabView(*this) : nullptr;
    const bool isDefault = button == nullptr || dynamic_cast<NoxaTabButton*>(button) != nullptr;
    if (!button) button = new NoxaTabButton;
    button->setParent(document_);
    button->setImage(image);
    button->setTitle(title);
    button->setTag(tag);

    // All four margins are set equal, so the left one stands for all of them.
    const int margin = stack_->contentsMargins().left();
    const QSize area = viewport()->size();
    // A tab width or height of 0 means automatic; the helper turns these and the viewport size
    // into optional extents.
    const TabButtonExtent extent = tabButtonExtent(orientation_, tabWidth_, tabHeight_,
                                                   {double(area.width()), double(area.height())}, margin);
    // An automatic extent across the bar follows the bar's size; a given
    // one is fixed.
    if (orientation_ == TabOrientation::vertical) {
        // Vertical tabs always get a fixed height. Their width is fixed only when tabHeight_ is
        // positive; otherwise they expand across the bar.
        button->setFixedHeight(qRound(*extent.height));
        if (tabHeight_ > 0) button->setFixedWidth(qRound(*extent.width));
        else button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    } else {
        // Horizontal tabs get a fixed width when the helper gives one, else keep their sizeHint
        // width. Their height is fixed only for a positive tabHeight_; otherwise they fill the
        // bar's height.
        if (extent.width) button->setFixedWidth(qRound(*extent.width));
        else button->setSizePolicy(QSizePolicy::Fixed, button->sizePolicy().verticalPolicy());
        if (tabHeight_ > 0) button->setFixedHeight(qRound(*extent.height));
        else button->setSizePolicy(button->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    }
    // Inserting at count − 1 keeps the stretch last.
    stack_->insertWidget(stack_->count() - 1, button);
    button->setOnClick([this](NoxaTabButtonBase& clicked) { onTabClicked(clicked); });
    // The colours are copied when the button is added. The view's colour setters only store, so
    // existing default buttons receive new fill colours only when updateColors runs, through
    // setSelectionBarColor.
    button->setSelectedBackgroundColor(selectedColor_);
    button->setBackgroundColor(notSelectedColor_);
    button->setSelectedColor(selectionBarColor_);
    button->show();
    // The model and `buttons_` grow together, so a tab's model position is its index in
    // `buttons_`.
    model_.addTab(tag, isDefault);
    buttons_.push_back(button);
    return button;
}

void NoxaTabView::onTabClicked(NoxaTabButtonBase& button) {
    // A button no longer in the list gives −1 and the click is ignored.
    const auto position = buttons_.indexOf(&button);
    if (position >= 0) model_.click(size_t(position));
}

void NoxaTabView::selectTabWithTag(int64_t tag) { model_.selectTabWithTag(tag); }

NoxaTabButton* NoxaTabView::tabButtonWithTag(int64_t tag) const {
    const auto position = model_.positionOfTag(tag);
    // Returns null for an unknown tag, and for a tag whose button is a custom one.
    return position ? dynamic_cast<NoxaTabButton*>(buttons_[qsizetype(*position)].data()) : nullptr;
}

void NoxaTabView::removeAllButtons() {
    selectionBar_->hide();
    for (const auto& button : buttons_) {
        if (button) {
            // Only the buttons are removed from the layout, so the stretch stays for the next
            // buttons.
            stack_->removeWidget(button);
            // deleteLater defers deletion to the event loop, and hide removes the button from view
            // at once; the QPointers go null when deletion happens.
            button->deleteLater();
            button->hide();
        }
    }
    buttons_.clear();
    model_.removeAll();
}

void NoxaTabView::setSelectionBarColor(const QColor& color) {
    selectionBarColor_ = color;
    updateColors();
}

void NoxaTabView::updateColors() {
    // The bar paints its palette's Window colour because it has autoFillBackground.
    QPalette fill = selectionBar_->palette();
    fill.setColor(QPalette::Window, selectionBarColor_);
    selectionBar_->setPalette(fill);
    for (const auto& button : buttons_) {
        // Custom buttons keep whatever fill colours their maker gave them.
        if (!dynamic_cast<NoxaTabButton*>(button.data())) continue;
        button->setSelectedBackgroundColor(selectedColor_);
        button->setBackgroundColor(notSelectedColor_);
    }
}

void NoxaTabView::placeSelectionBar() {
    const auto position = model_.barPosition();
    // The bar is hidden when there is no selection, when the position is past the list, or when
    // the button has already been deleted.
    if (!position || qsizetype(*position) >= buttons_.size() || !buttons_[qsizetype(*position)]) {
        selectionBar_->hide();
        return;
    }
    // Activating the layout first makes the button's geometry current; a button just added could
    // otherwise still report its old or empty rect.
    stack_->activate();
    const QRect button = buttons_[qsizetype(*position)]->geometry();
    const auto bar = selectionBarFrame(orientation_, plainRect(button), plainRect(document_->rect()));
    selectionBar_->setGeometry(QRectF(bar.x, bar.y, bar.width, bar.height).toRect());
    selectionBar_->show();
    selectionBar_->raise();
}

void NoxaTabView::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    // A resize can move or stretch the buttons, so the bar is placed again whenever there is a
    // selection.
    if (model_.barPosition()) placeSelectionBar();
}

}  // namespace console
