/*
 * Builds the technicians list: a row widget for one session, a view that stacks rows in a scroll
 * area, and a controller that edits those rows from update batches. The controller keeps no list
 * of its own. Each time, it finds rows by walking the stack layout, so the layout is the only
 * record of which sessions are shown and in what order. Each row holds its session ref, and that
 * ref is how an update finds the row to change or remove.
 */
#include "console/backendui/VornTechSessionsViewController.h"

#include <QFont>
#include <QHBoxLayout>
#include <QPainter>
#include <QPixmap>

#include "console/common/NoxaLanguage.h"

namespace console {

namespace {

// The "active user" image: a head and shoulders in the highlight colour,
// drawn here so that the list looks the same under every icon theme.
QPixmap activeUserImage(int size, const QColor& colour) {
    // The pixmap is twice the requested size with a device pixel ratio of 2, so it shows at `size`
    // logical pixels and stays sharp on high-density screens; the drawing below uses logical
    // coordinates.
    QPixmap image(size * 2, size * 2);
    image.setDevicePixelRatio(2);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    const qreal s = size;
    // With kImageSize 20 the head is an 8-pixel circle whose box starts at (6, 1.6), and the
    // shoulders' box is (2, 11, 16, 16).
    painter.drawEllipse(QRectF(s * 0.3, s * 0.08, s * 0.4, s * 0.4));
    // Angles are in sixteenths of a degree, so 0 to 180*16 keeps the upper half of the circle; for
    // size 20 the shoulders span y 11 to 19 and stay inside the image.
    painter.drawChord(QRectF(s * 0.1, s * 0.55, s * 0.8, s * 0.8), 0, 180 * 16);
    return image;
}

}  // namespace

VornTechSessionView::VornTechSessionView(QWidget* parent)
    : QWidget(parent), imageView_(new QLabel(this)), textLabel_(new QLabel(this)) {
    imageView_->setPixmap(activeUserImage(kImageSize, palette().color(QPalette::Highlight)));
    imageView_->setFixedSize(kImageSize, kImageSize);
    QFont font("HelveticaNeueu");
    // Takes the point size of the application's default font so the row text matches the rest of
    // the interface.
    font.setPointSizeF(QFont().pointSizeF());
    textLabel_->setFont(font);
    textLabel_->setForegroundRole(QPalette::WindowText);
    textLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(imageView_, 0, Qt::AlignVCenter);
    layout->addWidget(textLabel_, 1, Qt::AlignVCenter);
}

void VornTechSessionView::configureWithSession(VornTechSessionRef session) {
    session_ = std::move(session);
    // A null session is stored, but the row keeps its previous text.
    if (!session_) return;
    // A session named "Ann" with a count of 3 shows "Ann: 3".
    textLabel_->setText(QString::fromStdString(session_->tech.name) + QStringLiteral(": ") +
                        QString::number(session_->sessionsCount));
}

VornTechSessionsView::VornTechSessionsView(QWidget* parent)
    : QWidget(parent),
      titleTextField(new QLabel(this)),
      noTechsPlaceholder(new QLabel(this)),
      scrollView(new QScrollArea(this)),
      containerView(new QWidget),
      stackView(new QVBoxLayout(containerView)) {
    titleTextField->setText(QString::fromStdString(NoxaLocalizedString("Active Users")).toUpper());
    noTechsPlaceholder->setText(QString::fromStdString(NoxaLocalizedString("Loading Techs List")));
    noTechsPlaceholder->setAlignment(Qt::AlignCenter);
    stackView->setContentsMargins(8, 4, 8, 4);
    // The stretch after the rows keeps them packed at the top when they don't fill the area.
    stackView->addStretch(1);
    scrollView->setWidget(containerView);
    // Lets the container follow the viewport's width instead of keeping its size hint.
    scrollView->setWidgetResizable(true);
    scrollView->setFrameShape(QFrame::NoFrame);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(titleTextField);
    layout->addWidget(noTechsPlaceholder);
    layout->addWidget(scrollView, 1);
}

void VornTechSessionsViewController::processUpdate(const VornTechSessionsUpdate& update) {
    // An empty update changes nothing, so the placeholder also stays as it is.
    if (update.isEmpty() || !mainView_) return;
    for (const auto& session : update.removedSessions) {
        // Rows are matched by session ref, so a removed session must be the same ref that was
        // added.
        if (auto* row = viewForTech(session)) {
            mainView_->stackView->removeWidget(row);
            // The row is deleted only after it has left the layout, so the layout keeps no item
            // for a destroyed widget.
            delete row;
        }
    }
    for (const auto& session : update.updatedSessions) {
        if (auto* row = viewForTech(session)) row->configureWithSession(session);
    }
    for (const auto& session : update.addedSessions) {
        auto* row = new VornTechSessionView(mainView_->containerView);
        row->configureWithSession(session);
        // Each added row goes to index 0: adding A then B leaves B, A, then the older rows.
        mainView_->stackView->insertWidget(0, row);
    }
    // Hidden as soon as any row exists, and shown again once the last row is removed.
    mainView_->noTechsPlaceholder->setVisible(rows().empty());
}

std::vector<VornTechSessionView*> VornTechSessionsViewController::rows() const {
    std::vector<VornTechSessionView*> result;
    if (!mainView_) return result;
    for (int i = 0; i < mainView_->stackView->count(); ++i) {
        // The trailing stretch has no widget; dynamic_cast of that null pointer gives null, so
        // only rows are collected.
        if (auto* row = dynamic_cast<VornTechSessionView*>(mainView_->stackView->itemAt(i)->widget())) {
            result.push_back(row);
        }
    }
    return result;
}

std::vector<VornTechSessionRef> VornTechSessionsViewController::techSessions() const {
    std::vector<VornTechSessionRef> sessions;
    for (auto* row : rows()) sessions.push_back(row->session());
    return sessions;
}

VornTechSessionView* VornTechSessionsViewController::viewForTech(const VornTechSessionRef& session) const {
    for (auto* row : rows()) {
        // Compares the refs with ==, not the technicians' names.
        if (row->session() == session) return row;
    }
    return nullptr;
}

}  // namespace console
