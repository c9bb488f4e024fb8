/*
 * Shows one device in the devices tab: its status picture, its name, three action buttons and a
 * two-column table of labelled facts. `setComputer` stores the device, fills the table from
 * `deviceFacts` using the date formatter given at construction, and enables connect and chat only
 * for a device that can be connected. Each button click is forwarded to the delegate with the
 * stored device, and nothing is forwarded while no device is set. `deviceStatusImage` draws the
 * status picture that this panel and the devices table both use.
 */
#include "console/devicesui/NoxaDeviceDetailsViewController.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QTableWidget>
#include <QVBoxLayout>

#include "console/common/NoxaLanguage.h"
#include "console/devices/DeviceDetailsModel.h"
#include "console/widgets/NoxaButton.h"
#include "noxautils/uiqt/IconSource.h"

namespace console {

namespace {

// Localises the key for the panel's buttons and the table's fact labels.
QString keyText(const std::string& key) { return QString::fromStdString(NoxaLocalizedString(key)); }

}  // namespace

// Status 1 is green and 2 is orange; every other value is grey. Only status 0 gets a hollow dot,
// so an unknown status draws a grey computer with a filled dot.
QImage deviceStatusImage(int32_t status, int side) {
    // A computer in the status colour with a dot that repeats it, so the
    // status reads without colour too (the dot is hollow when offline).
    const QColor color = status == 1 ? QColor(0x2e, 0xa0, 0x43) : status == 2 ? QColor(0xe8, 0x9b, 0x1a)
                                                                              : QColor(0x8a, 0x90, 0x99);
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QImage computer = noxa::ui::iconImage("workstation_20", side * 0.8, color);
    // If the icon cannot be loaded, the status dot is still drawn on a transparent image.
    if (!computer.isNull()) painter.drawImage(QPointF(0, 0), computer);
    const double dot = side * 0.4;
    // The dot sits in the bottom-right corner: for side 32 it is 12.8 wide at 18.7, 18.7, so half
    // a pixel is kept for the 1.5 pen.
    const QRectF spot(side - dot - 0.5, side - dot - 0.5, dot, dot);
    painter.setPen(QPen(color, 1.5));
    painter.setBrush(status == 0 ? QBrush(Qt::NoBrush) : QBrush(color));
    painter.drawEllipse(spot);
    return image;
}

// The table starts with no rows and two columns: the localised label first, then the value.
NoxaDeviceDetailsViewController::NoxaDeviceDetailsViewController(NoxaDeviceDetailsViewControllerDelegate* delegate,
                                                                 DeviceDateText dateText, QWidget* parent)
    : QWidget(parent), delegate_(delegate), dateText_(std::move(dateText)), statusImage_(new QLabel),
      titleLabel_(new QLabel), connectButton_(new NoxaButton(keyText("devices_connect"))),
      startChatButton_(new NoxaButton(keyText("devices_chat"))), wolButton_(new NoxaButton(keyText("devices_wake"))),
      tableView_(new QTableWidget(0, 2)) {
    auto* column = new QVBoxLayout(this);
    auto* head = new QHBoxLayout;
    statusImage_->setFixedSize(32, 32);
    head->addWidget(statusImage_);
    QFont bold = titleLabel_->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    titleLabel_->setFont(bold);
    head->addWidget(titleLabel_, 1);
    auto* close = new NoxaButton(QStringLiteral("✕"));
    close->setIsBorderless(true);
    close->setAccessibleName(keyText("close"));
    head->addWidget(close);
    column->addLayout(head);
    auto* buttons = new QHBoxLayout;
    for (auto* button : {connectButton_, startChatButton_, wolButton_}) buttons->addWidget(button);
    startChatButton_->setIsSecondary(true);
    wolButton_->setIsSecondary(true);
    buttons->addStretch(1);
    column->addLayout(buttons);
    tableView_->horizontalHeader()->hide();
    tableView_->verticalHeader()->hide();
    tableView_->horizontalHeader()->setStretchLastSection(true);
    tableView_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tableView_->setSelectionMode(QAbstractItemView::NoSelection);
    tableView_->setShowGrid(false);
    tableView_->setFrameShape(QFrame::NoFrame);
    column->addWidget(tableView_, 1);

    // The close button calls the delegate without a null check, so the delegate must be set and
    // must outlive the panel.
    QObject::connect(close, &QAbstractButton::clicked, this, [this] { delegate_->closeDetails(); });
    // Connect, chat and wake do nothing until a device is set.
    QObject::connect(connectButton_, &QAbstractButton::clicked, this, [this] {
        if (computer_) delegate_->connectToComputer(computer_);
    });
    QObject::connect(startChatButton_, &QAbstractButton::clicked, this, [this] {
        if (computer_) delegate_->startChatWithComputer(computer_);
    });
    QObject::connect(wolButton_, &QAbstractButton::clicked, this, [this] {
        if (computer_) delegate_->wolComputer(computer_);
    });
}

void NoxaDeviceDetailsViewController::setComputer(std::shared_ptr<Computer> computer) {
    computer_ = std::move(computer);
    // The facts are built even for a null device, so the table is refilled whether or not a device
    // is given.
    const auto facts = deviceFacts(computer_.get(), dateText_);
    // For a null device the title, picture and button states keep their previous values.
    if (computer_) {
        titleLabel_->setText(QString::fromStdString(computer_->name.value_or("")));
        statusImage_->setPixmap(QPixmap::fromImage(deviceStatusImage(computer_->status(), 32)));
        const bool reachable = deviceCanConnect(*computer_);
        connectButton_->setControlEnabled(reachable);
        startChatButton_->setControlEnabled(reachable);
    }
    // The row count follows the facts, and `setItem` replaces every earlier cell in the rows that
    // remain.
    tableView_->setRowCount(static_cast<int>(facts.size()));
    for (size_t row = 0; row < facts.size(); ++row) {
        auto* label = new QTableWidgetItem(keyText(facts[row].labelKey));
        // Labels are drawn in the palette's placeholder colour so they differ from the values.
        label->setForeground(palette().placeholderText());
        tableView_->setItem(static_cast<int>(row), 0, label);
        tableView_->setItem(static_cast<int>(row), 1, new QTableWidgetItem(QString::fromStdString(facts[row].value)));
    }
    // The label column is fitted to its texts, and the value column stretches as the last section.
    tableView_->resizeColumnToContents(0);
}

}  // namespace console
