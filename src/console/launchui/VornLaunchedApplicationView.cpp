/*
 * Builds and draws one session button: a fixed-size widget with the session-kind icon at the left
 * and two stacked labels, domain over name, in a column. The constructor builds the parts and
 * calls updateStateAppereance once; after that, setState calls it again only when the state
 * actually changes. paintEvent fills and outlines a rounded rectangle in the colours
 * launchedApplicationLook gives the current state. mousePressEvent turns a left press, or a right
 * or Control-left press, into one delegate call that says which kind it was and where the press
 * happened on screen. The labels ignore the mouse, so a press anywhere on the button reaches the
 * widget itself.
 */
#include "console/launchui/VornLaunchedApplicationView.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "console/common/NoxaLanguage.h"
#include "noxautils/uiqt/IconSource.h"
#include "noxautils/uiqt/UiExtensions.h"

namespace console {

namespace {

// The icon is a square of this many pixels; the image is also rendered at this size, so the
// label's scaling leaves it at its own size.
constexpr int kIconSize = 25;

// An absent text and an empty one both become an empty QString, which the constructor then
// replaces with the "Unknown" text.
QString textOf(const std::optional<std::string>& text) { return QString::fromStdString(text.value_or("")); }

// The icon of a session kind, in the state's text colour.
QPixmap sessionIcon(bool supportRequest, const QColor& color) {
    return QPixmap::fromImage(noxa::ui::iconImage(supportRequest ? "session_applet" : "computer_new", kIconSize, color));
}

}  // namespace

// The request is stored before any label is built, because the labels and the tooltip read its
// domain and name; updateStateAppereance runs last because it needs the icon and both labels to
// exist.
VornLaunchedApplicationView::VornLaunchedApplicationView(LaunchRequest request, QSize preferredSize,
                                                         VornLaunchedApplicationViewDelegate* delegate, QWidget* parent)
    : QWidget(parent), request_(std::move(request)), preferredSize_(preferredSize), delegate_(delegate) {
    setFixedSize(preferredSize_);
    // The button draws its own fill; a background that a window's style
    // sheet gives every widget inside it must not cover the names.
    setStyleSheet(QStringLiteral("background: transparent;"));
    ivIcon_ = new QLabel(this);
    // The icon is placed by hand at the left edge; the row layout's 41 px left margin keeps the
    // labels clear of it (8 px offset + 25 px icon = 33 px, then an 8 px gap).
    ivIcon_->setGeometry(8, 4, kIconSize, kIconSize);
    ivIcon_->setScaledContents(true);

    const QString unknown = QString::fromStdString(NoxaLanguage::get("Unknown"));
    const QString domain = textOf(request_->computerdomain);
    const QString name = textOf(request_->computername);
    titleLabel_ = new QLabel(domain.isEmpty() ? unknown : domain);
    detailsLabel_ = new QLabel(name.isEmpty() ? unknown : name);
    auto* labels = new QWidget(this);
    auto* column = new QVBoxLayout(labels);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (QLabel* label : {titleLabel_, detailsLabel_}) {
        label->setTextInteractionFlags(Qt::NoTextInteraction);
        label->setContextMenuPolicy(Qt::NoContextMenu);
        // Presses on the text pass through to the button, so mousePressEvent sees clicks anywhere
        // on it.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        column->addWidget(label);
    }
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(41, 2, 6, 2);
    row->addWidget(labels, 1, Qt::AlignVCenter);

    // The tooltip shows the name, then the domain, one per line, skipping empty ones; when both
    // are empty the tooltip text is empty and none appears.
    QStringList tip;
    if (!name.isEmpty()) tip << name;
    if (!domain.isEmpty()) tip << domain;
    setToolTip(tip.join("\n"));
    updateStateAppereance();
}

void VornLaunchedApplicationView::setState(LaunchedApplicationState state) {
    if (state == state_) return;
    state_ = state;
    updateStateAppereance();
}

void VornLaunchedApplicationView::updateStateAppereance() {
    const QColor text = noxa::ui::toQColor(launchedApplicationLook(state_).text);
    // Both selected states are bold; only Normal is not.
    const bool bold = state_ != LaunchedApplicationState::Normal;
    QFont title = QApplication::font();
    title.setBold(bold);
    QFont details = title;
    // The details text is 85% of the title size; for example, a 13 pt title gives 11.05 pt
    // details.
    details.setPointSizeF(title.pointSizeF() * 0.85);
    for (auto [label, font] : {std::pair{titleLabel_, title}, std::pair{detailsLabel_, details}}) {
        // The text colour is the button's own, whatever look the window
        // around it has.
        label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(text.name()));
        label->setFont(font);
        // Long names are cut at the end.
        label->setText(label->fontMetrics().elidedText(label->text(), Qt::ElideRight, preferredSize_.width() - 47));
    }
    // The icon is re-rendered in the new text colour, so it changes with the state as the labels
    // do.
    ivIcon_->setPixmap(sessionIcon(request_->IsApplet, text));
    update();
}

void VornLaunchedApplicationView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const LaunchedApplicationLook look = launchedApplicationLook(state_);
    QPainterPath shape;
    // The shape is inset by half a pixel so the 1 px border falls on pixel centres and is not
    // clipped at the widget edge.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    painter.fillPath(shape, noxa::ui::toQColor(look.background));
    painter.setPen(QPen(noxa::ui::toQColor(look.border), 1));
    painter.drawPath(shape);
}

void VornLaunchedApplicationView::mousePressEvent(QMouseEvent* event) {
    // Control with the left button counts as a right press, so "left" means only a plain left
    // press; any other button goes to QWidget's own handling and never reaches the delegate.
    const bool right = event->button() == Qt::RightButton ||
                       (event->button() == Qt::LeftButton && event->modifiers().testFlag(Qt::ControlModifier));
    const bool left = event->button() == Qt::LeftButton && !right;
    if (!left && !right) {
        QWidget::mousePressEvent(event);
        return;
    }
    // With no delegate, a left or right press is swallowed and not passed on to QWidget.
    if (delegate_) delegate_->launchedApplicationView(*this, right, event->globalPosition().toPoint());
}

}  // namespace console
