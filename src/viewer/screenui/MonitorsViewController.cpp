/*
 * Builds and drives the monitors window: a top-level widget holding a one-column MonitorsTable
 * with one row per monitor, each row a cell widget with a picture label and a text label. Every
 * decision is `MonitorsWindowModel`'s, such as whether to show, which row may be picked and where
 * a picture comes from; the controller only applies the answers to widgets. Calls from the model
 * go through Bridge, which posts them to the main queue and drops them once the controller has
 * detached it. The Window event filter tells the model when the window's own close button hides
 * it.
 */
#include "viewer/screenui/MonitorsViewController.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>

#include "noxautils/log/Log.h"
#include "noxautils/uiqt/UiExtensions.h"
#include "platform/MainQueue.h"
#include "viewer/screenui/FrameImage.h"

namespace viewer {

namespace log = noxa::log;

namespace {

// A stored preview of width × height pixels of 4 bytes (red, green, blue,
// alpha), top row first, copied out of the buffer.
QImage imageOf(noxa::ByteView pixels, uint32_t width, uint32_t height) {
    // Gives a null image when a side is zero or the buffer is too short; a 2 × 3 preview needs 24
    // bytes. The product is taken in size_t so a large width × height does not wrap in 32 bits.
    if (width == 0 || height == 0 || pixels.size() < size_t(width) * height * 4) return {};
    // The QImage constructor only wraps `pixels`, which it does not own; copy() gives the result
    // its own pixels so it stays valid after the buffer goes.
    return QImage(pixels.data(), int(width), int(height), int(width) * 4, QImage::Format_RGBA8888).copy();
}

// Made anew on each call: a dark grey place-holder of the model's please-wait size with "..." in
// its middle.
QPixmap pleaseWait() {
    QPixmap pixmap(MonitorsWindowModel::kPleaseWaitWidth, MonitorsWindowModel::kPleaseWaitHeight);
    pixmap.fill(QColor(0x30, 0x30, 0x30));
    QPainter painter(&pixmap);
    painter.setPen(QColor(0xB0, 0xB0, 0xB0));
    painter.drawText(pixmap.rect(), Qt::AlignCenter, QStringLiteral("..."));
    return pixmap;
}

// Object names by which reloadRow, rowText and rowPictureSize find the two labels inside a row's
// cell widget.
constexpr char kPictureName[] = "MonitorPicture";
constexpr char kLabelName[] = "MonitorLabel";

}  // namespace

// A call without an event or on an invalid index keeps QTableWidget's own behaviour, so selectRow
// from code is not gated. A mouse press or key press is a user pick and goes through gate_; a
// missing or refusing gate gives NoUpdate, and the selection stays where it was.
QItemSelectionModel::SelectionFlags MonitorsTable::selectionCommand(const QModelIndex& index,
                                                                    const QEvent* event) const {
    if (!event || !index.isValid()) return QTableWidget::selectionCommand(index, event);
    const bool pick = event->type() == QEvent::MouseButtonPress || event->type() == QEvent::KeyPress;
    // Any other event, such as a release or a drag over rows, also gets NoUpdate, so only presses
    // can move the selection.
    if (!pick || !gate_ || !gate_(index.row())) return QItemSelectionModel::NoUpdate;
    return QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
}

// Moves the model's calls to the main queue; calls after the controller
// went are dropped.
class MonitorsViewController::Bridge : public MonitorsView, public std::enable_shared_from_this<Bridge> {
public:
    // owner_ is a raw pointer; the controller's destructor clears it with detach before the window
    // is deleted.
    explicit Bridge(MonitorsViewController* owner) : owner_(owner) {}
    void detach() { owner_ = nullptr; }

    void UpdateMonitorOnTable(size_t index) override {
        post([index](MonitorsViewController& c) { c.UpdateMonitorOnTable(index); });
    }
    void UpdateMonitorsState(bool allowed, size_t index) override {
        post([allowed, index](MonitorsViewController& c) { c.UpdateMonitorsState(allowed, index); });
    }

private:
    // When `MainQueue::current()` gives nothing the call is dropped at once. Queued work is
    // skipped if the Bridge is gone by then (the weak pointer fails to lock) or was detached.
    void post(std::function<void(MonitorsViewController&)> work) {
        auto queue = platform::MainQueue::current();
        if (!queue) return;
        // weak_from_this needs the Bridge to be owned by a shared_ptr, as bridge_ is; the lambda
        // keeps only a weak pointer, so it does not keep the Bridge alive.
        queue->async([weak = weak_from_this(), work = std::move(work)] {
            const auto self = weak.lock();
            if (self && self->owner_) work(*self->owner_);
        });
    }
    MonitorsViewController* owner_;  // main thread only
};

// Hears the window's own close button: it only stops the polling.
class MonitorsViewController::Window : public QObject {
public:
    // Parented to window_, so it is deleted together with the window.
    explicit Window(MonitorsViewController* owner) : QObject(owner->window_), owner_(owner) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Only the model is told; the event goes on unchanged. With WA_DeleteOnClose off, the
        // window is just hidden and kept for the next ShowWindow.
        if (event->type() == QEvent::Close) owner_->model_.previewWindowWillClose();
        return QObject::eventFilter(watched, event);
    }

private:
    MonitorsViewController* owner_;
};

// Members are initialised in declaration order, so viewerController_ copies the pointer before
// model_ moves it away.
MonitorsViewController::MonitorsViewController(QWidget* sessionWindow,
                                               std::weak_ptr<MonitorsWindowHost> viewerController,
                                               std::weak_ptr<MonitorsModel> monitorsModel)
    : sessionWindow_(sessionWindow),
      viewerController_(viewerController),
      model_(std::move(viewerController), std::move(monitorsModel)),
      bridge_(std::make_shared<Bridge>(this)) {
    window_ = new QWidget(sessionWindow, Qt::Window);
    window_->setObjectName(QStringLiteral("MonitorsWindow"));
    window_->setAttribute(Qt::WA_DeleteOnClose, false);
    auto* layout = new QVBoxLayout(window_);
    layout->setContentsMargins(0, 0, 0, 0);
    table_ = new MonitorsTable(0, 1, window_);
    table_->setHorizontalHeaderLabels({QString::fromLatin1(MonitorsWindowModel::kColumnIdentifier)});
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->horizontalHeader()->hide();
    table_->verticalHeader()->hide();
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The gate asks the model about the row, passing the table's current row count.
    table_->setGate([this](int row) { return model_.shouldSelectRow(row, size_t(table_->rowCount())); });
    layout->addWidget(table_);
    // Starting height for two monitors; ShowWindow replaces it with the model's height.
    window_->resize(320, MonitorsWindowModel::kTwoMonitorsHeight);
    window_->installEventFilter(new Window(this));
}

// Detaching first means work already queued by the Bridge finds no owner. Deleting the window then
// takes the table, its cells and the Window filter with it; if Qt already deleted the window,
// data() is null and the delete does nothing.
MonitorsViewController::~MonitorsViewController() {
    bridge_->detach();
    delete window_.data();
}

std::shared_ptr<MonitorsView> MonitorsViewController::viewBridge() const { return bridge_; }

// The window is hidden only when both the model and the widget say it is visible. After the close
// button hid it, for example, a click shows it again.
void MonitorsViewController::HandleMonitorsClick() {
    if (model_.previewWindowIsVisible() && window_ && window_->isVisible()) {
        DismissWindow();
    } else {
        ShowWindow();
    }
}

void MonitorsViewController::ShowWindow() {
    // The model gives the height to use, or nothing when the window should not be shown. Rows are
    // rebuilt from the model's current monitor list before showing.
    const auto height = model_.ShowWindow();
    if (!height || !window_) return;
    const auto monitors = model_.monitors();
    table_->setRowCount(int(monitors->size()));
    for (int row = 0; row < table_->rowCount(); ++row) reloadRow(row);
    window_->resize(window_->width(), *height);
    if (sessionWindow_) noxa::ui::alignNextToWindow(*window_, sessionWindow_);
    window_->show();
    window_->raise();
}

void MonitorsViewController::DismissWindow() {
    // The widget is hidden only when visible, but the model is told in every case.
    if (model_.previewWindowIsVisible() && window_ && window_->isVisible()) window_->hide();
    model_.DismissWindow();
}

void MonitorsViewController::SelectMonitorOnTable(size_t index) {
    // The model decides whether the index fits the table's rows; selectRow from code does not go
    // through the table's gate.
    if (!model_.canShowSelection(index, size_t(table_->rowCount()))) return;
    table_->selectRow(int(index));
}

void MonitorsViewController::UpdateMonitorOnTable(size_t index) {
    // Only rows the model agrees to refresh are rebuilt.
    if (!model_.refreshRow(index, size_t(table_->rowCount()))) return;
    reloadRow(int(index));
}

void MonitorsViewController::UpdateMonitorsState(bool allowed, size_t index) {
    // The state goes to the model first, so the selection check below sees the new state.
    model_.UpdateMonitorsState(allowed);
    SelectMonitorOnTable(index);
}

// drawSize is set for every source: the preview's size for Live, the decoded image's size for
// Stored (0 × 0 when decoding failed) and the place-holder constants for PleaseWait.
QPixmap MonitorsViewController::pictureFor(const Monitor& monitor, QSize& drawSize) const {
    switch (model_.pictureFor(monitor)) {
    case MonitorsWindowModel::PictureSource::Live: {
        // The shown monitor comes from the session's own frame, drawn at
        // the size of its stored preview.
        drawSize = QSize(int(monitor.PreviewWidth()), int(monitor.PreviewHeight()));
        // When the host is gone or has no frame, an empty pixmap comes back while drawSize keeps
        // the preview size, so the row's picture label keeps that size but shows nothing.
        const auto host = viewerController_.lock();
        const auto frame = host ? host->liveFrame() : nullptr;
        if (!frame || drawSize.isEmpty()) return {};
        // Scaled straight from the frame's pixels, which `frame` keeps alive
        // meanwhile.
        const QImage image = frameImage(*frame);
        if (image.isNull()) return {};
        // The frame is stretched to exactly the preview size, for example a 1920 × 1080 frame into
        // a 160 × 100 preview, without keeping its proportions.
        return QPixmap::fromImage(image.scaled(drawSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    }
    case MonitorsWindowModel::PictureSource::Stored: {
        QImage image;
        // If the callback never runs or the data is bad, image stays null and drawSize becomes 0 ×
        // 0.
        monitor.readPreview([&](noxa::ByteView pixels, uint32_t width, uint32_t height) {
            image = imageOf(pixels, width, height);
        });
        drawSize = image.size();
        return QPixmap::fromImage(image);
    }
    case MonitorsWindowModel::PictureSource::PleaseWait:
        break;
    }
    drawSize = QSize(MonitorsWindowModel::kPleaseWaitWidth, MonitorsWindowModel::kPleaseWaitHeight);
    return pleaseWait();
}

void MonitorsViewController::reloadRow(int row) {
    const auto monitors = model_.monitors();
    // Rows outside the model's current list are ignored.
    if (row < 0 || size_t(row) >= monitors->size()) return;
    const Monitor& monitor = *(*monitors)[size_t(row)];
    // Rows refresh about once a second: the cell is made once and only its
    // picture and label change afterwards.
    QWidget* cell = table_->cellWidget(row, 0);
    auto* picture = cell ? cell->findChild<QLabel*>(QString::fromLatin1(kPictureName)) : nullptr;
    auto* label = cell ? cell->findChild<QLabel*>(QString::fromLatin1(kLabelName)) : nullptr;
    // A cell is built when the row has none, or when its cell lacks either named label.
    if (!picture || !label) {
        cell = new QWidget;
        auto* layout = new QHBoxLayout(cell);
        picture = new QLabel(cell);
        picture->setObjectName(QString::fromLatin1(kPictureName));
        label = new QLabel(cell);
        label->setObjectName(QString::fromLatin1(kLabelName));
        label->setTextInteractionFlags(Qt::NoTextInteraction);
        layout->addWidget(picture);
        layout->addWidget(label, 1);
        // The table takes ownership of the new cell.
        table_->setCellWidget(row, 0, cell);
    }
    QSize drawSize;
    const QPixmap pixmap = pictureFor(monitor, drawSize);
    picture->setFixedSize(drawSize);
    if (pixmap.isNull()) {
        picture->clear();
    } else {
        picture->setPixmap(pixmap);
    }
    label->setText(QString::fromStdString(MonitorsWindowModel::rowLabel(size_t(row), monitor)));
    // The row height is the picture height, at least 20, plus 12: a 90-pixel picture gives 102,
    // and a 0 × 0 one gives 32.
    table_->setRowHeight(row, std::max(drawSize.height(), 20) + 12);
    // While nothing is picked yet, asks to select row 0; the model's check in SelectMonitorOnTable
    // can still refuse.
    if (model_.selectedIndex() == MonitorsWindowModel::kNotPicked) SelectMonitorOnTable(0);
}

// Gives an empty string when the row has no cell or no label.
QString MonitorsViewController::rowText(int row) const {
    const QWidget* cell = table_->cellWidget(row, 0);
    const auto* label = cell ? cell->findChild<QLabel*>(QString::fromLatin1(kLabelName)) : nullptr;
    return label ? label->text() : QString();
}

QSize MonitorsViewController::rowPictureSize(int row) const {
    const QWidget* cell = table_->cellWidget(row, 0);
    const auto* picture = cell ? cell->findChild<QLabel*>(QString::fromLatin1(kPictureName)) : nullptr;
    return picture ? picture->size() : QSize();
}

}  // namespace viewer
