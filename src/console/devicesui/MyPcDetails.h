/*
 * Declares the classic details pane and the interface it uses to reach the list that holds it. The
 * pane keeps only a raw, non-owning pointer to that owner, which stays null until
 * `setComputersViewController` is called, so any owner must be set before the pane's actions can
 * reach it. The remaining accessors hand out the pane's child widgets directly, so code outside
 * the pane can read or change them.
 */
#pragma once

#include <QWidget>

#include <map>
#include <memory>
#include <string>

#include "console/devices/ClassicDeviceRules.h"

class QLabel;
class QPushButton;
class QToolButton;

namespace console {

class LimitedNSTextField;
class NoxaButton;

// What the classic details pane asks of the classic device list that
// holds it.
class MyPcDetailsOwner {
public:
    virtual ~MyPcDetailsOwner() = default;
    virtual void connectToServer(const std::string& serverUid) = 0;
    virtual void handleWakeOnLanClick() = 0;
    virtual void handleChatToServerClick() = 0;
    // Receives the customer details as a string-to-string map, together with the UID of the server
    // they belong to.
    virtual void savePCDetails(const std::map<std::string, std::string>& details, const std::string& serverUid) = 0;
    virtual void handleInvalidCustomerEmail() = 0;
};

// The classic device list's details pane: one device's facts, connect,
// wake-on-LAN and chat, the limited-connection warning and the customer
// details with their save button. It sends nothing itself.
//
// Threads: main thread only.
class MyPcDetails : public QWidget {
public:
    explicit MyPcDetails(QWidget* parent = nullptr);

    // Stores the pointer as given and takes no ownership; the owner must outlive the pane or be
    // replaced first.
    void setComputersViewController(MyPcDetailsOwner* owner) { computersViewController_ = owner; }
    void showDetails(const Computer& computer, bool canEdit);
    void btnConnectClick();
    void btnClientSaveClick();

    const std::string& serverUid() const { return serverUid_; }
    QLabel* lblPcDetailsName() const { return lblPcDetailsName_; }
    QLabel* lblGroup() const { return lblGroup_; }
    QLabel* lblLastConn() const { return lblLastConn_; }
    QLabel* lcWarningLabel() const { return lcWarningLabel_; }
    QWidget* lcWarningView() const { return lcWarningView_; }
    QPushButton* btnConnect() const { return btnConnect_; }
    QToolButton* wolImage() const { return wolImage_; }
    QToolButton* wolChatButton() const { return wolChatButton_; }
    LimitedNSTextField* tfClientName() const { return tfClientName_; }
    LimitedNSTextField* tfClientEmail() const { return tfClientEmail_; }
    LimitedNSTextField* tfClientNr() const { return tfClientNr_; }
    LimitedNSTextField* tfClientComputerDesc() const { return tfClientComputerDesc_; }

private:
    // Null until an owner is set, because nothing else assigns it in this declaration.
    MyPcDetailsOwner* computersViewController_ = nullptr;
    // Read back through `serverUid()` by reference, so callers see the value the pane currently
    // holds.
    std::string serverUid_;
    QLabel* ivComputer_;
    QLabel* lblPcDetailsName_;
    QLabel* lblGroup_;
    QLabel* lblName_;
    QLabel* lblVersion_;
    QLabel* lblNetwork_;
    QLabel* lblLastConn_;
    QLabel* lblLastAccess_;
    QPushButton* btnConnect_;
    QToolButton* wolImage_;
    QToolButton* wolChatButton_;
    QWidget* lcWarningView_;
    QLabel* lcWarningLabel_;
    LimitedNSTextField* tfClientName_;
    LimitedNSTextField* tfClientEmail_;
    LimitedNSTextField* tfClientNr_;
    LimitedNSTextField* tfClientComputerDesc_;
    NoxaButton* btnClientSave_;
};

}  // namespace console
