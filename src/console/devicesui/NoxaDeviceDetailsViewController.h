#pragma once

#include <QWidget>

#include <memory>

#include "console/devices/DevicesTabModel.h"

class QLabel;
class QTableWidget;

namespace console {

class NoxaButton;

// What the details panel asks of the devices tab.
class NoxaDeviceDetailsViewControllerDelegate {
public:
    virtual ~NoxaDeviceDetailsViewControllerDelegate() = default;
    virtual void connectToComputer(const std::shared_ptr<Computer>& computer) = 0;
    virtual void startChatWithComputer(const std::shared_ptr<Computer>& computer) = 0;
    virtual void wolComputer(const std::shared_ptr<Computer>& computer) = 0;
    virtual void closeDetails() = 0;
};

// The devices tab's details panel: the device's status picture and name,
// buttons to connect, chat and wake it, and the table of its nine facts.
// Connecting and chatting need the device reachable; waking is always
// offered.
//
// Threads: main thread only.
class NoxaDeviceDetailsViewController : public QWidget {
public:
    NoxaDeviceDetailsViewController(NoxaDeviceDetailsViewControllerDelegate* delegate, DeviceDateText dateText,
                                    QWidget* parent = nullptr);

    void setComputer(std::shared_ptr<Computer> computer);
    const std::shared_ptr<Computer>& computer() const { return computer_; }

    QLabel* titleLabel() const { return titleLabel_; }
    QLabel* statusImage() const { return statusImage_; }
    NoxaButton* connectButton() const { return connectButton_; }
    NoxaButton* startChatButton() const { return startChatButton_; }
    NoxaButton* wolButton() const { return wolButton_; }
    QTableWidget* tableView() const { return tableView_; }

private:
    NoxaDeviceDetailsViewControllerDelegate* delegate_;
    DeviceDateText dateText_;
    std::shared_ptr<Computer> computer_;
    QLabel* statusImage_;
    QLabel* titleLabel_;
    NoxaButton* connectButton_;
    NoxaButton* startChatButton_;
    NoxaButton* wolButton_;
    QTableWidget* tableView_;
};

// The picture of a device status (0 offline, 1 online, 2 limited).
QImage deviceStatusImage(int32_t status, int side);

}  // namespace console
