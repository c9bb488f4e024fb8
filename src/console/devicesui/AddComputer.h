#pragma once

#include <QWidget>

#include <memory>
#include <string>

#include "console/devices/ClassicDeviceRules.h"

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QPushButton;

namespace console {

class AddToGroupController;
class LimitedNSTextField;
class MyComputersModel;
class VuComServerComm;
struct UserData;

// The classic device list's add-device form: the device and customer
// texts, both expiry pickers with their never-expires boxes, the number of
// installations, the device type and the group (through the group
// picker); it posts its own install-link request and shows the PIN and the
// link of the answer, which can be copied or mailed. Refusals and failures
// show an alert over the console window.
//
// Threads: main thread only.
class AddComputer : public QWidget {
public:
    explicit AddComputer(QWidget* parent = nullptr);
    ~AddComputer() override;

    // The session data signs the request; alerts and the picker open over
    // `mainWindow` (not owned).
    void setConsole(std::shared_ptr<UserData> userData, QWidget* mainWindow) {
        userData_ = std::move(userData);
        mainWindow_ = mainWindow;
    }

    void setDataModel(std::shared_ptr<MyComputersModel> model) { computersModel_ = std::move(model); }
    // Empties the texts, restores the pickers, boxes and installations.
    void ClearForm();
    void btnChooseGroupClick();
    // The picker's confirmed group and its name path.
    void updateDestinationGroupLbl(const OptionalText& groupId, const std::string& path);
    void btnGenerateLinkClick();
    void cbLinkNeverExpiresClick();
    void cbPcNeverExpiresClick();
    void btnPinClick();
    void btnCopyLinkClick();
    void btnEmailLinkClick();

    // The form's values as the request would carry them.
    ClassicAddDeviceForm form() const;

    LimitedNSTextField* tbComputerName() const { return tbComputerName_; }
    LimitedNSTextField* tbClientName() const { return tbClientName_; }
    LimitedNSTextField* tbClientEmail() const { return tbClientEmail_; }
    LimitedNSTextField* tbClientNumber() const { return tbClientNumber_; }
    QDateTimeEdit* dpExpirationLink() const { return dpExpirationLink_; }
    QDateTimeEdit* dpExpirationPc() const { return dpExpirationPc_; }
    QCheckBox* cbLinkNeverExpires() const { return cbLinkNeverExpires_; }
    QCheckBox* cbPcNeverExpires() const { return cbPcNeverExpires_; }
    QComboBox* cbInstallationsNumber() const { return cbInstallationsNumber_; }
    QComboBox* cbDeviceType() const { return cbDeviceType_; }
    QPushButton* btnGroup() const { return btnGroup_; }
    QWidget* generatedLinkView() const { return generatedLinkView_; }
    QPushButton* btnPin() const { return btnPin_; }
    QPushButton* btnLink() const { return btnLink_; }
    AddToGroupController* addToGroupController() const { return addToGroupController_.get(); }

private:
    class Link;
    void responseReceived(const std::string& answer);
    void requestFailed();
    void showMessage(const std::string& text);

    std::shared_ptr<UserData> userData_;
    QWidget* mainWindow_ = nullptr;
    std::shared_ptr<Link> link_;
    std::shared_ptr<MyComputersModel> computersModel_;
    std::shared_ptr<VuComServerComm> addPc_;
    std::unique_ptr<AddToGroupController> addToGroupController_;
    OptionalText confirmedGroupId_;
    std::string mailToSubject_;
    std::string mailToBody_;
    LimitedNSTextField* tbComputerName_;
    LimitedNSTextField* tbClientName_;
    LimitedNSTextField* tbClientEmail_;
    LimitedNSTextField* tbClientNumber_;
    QDateTimeEdit* dpExpirationLink_;
    QDateTimeEdit* dpExpirationPc_;
    QCheckBox* cbLinkNeverExpires_;
    QCheckBox* cbPcNeverExpires_;
    QComboBox* cbInstallationsNumber_;
    QComboBox* cbDeviceType_;
    QPushButton* btnGroup_;
    QPushButton* btnGenerateLink_;
    QWidget* generatedLinkView_;
    QPushButton* btnPin_;
    QPushButton* btnLink_;
};

}  // namespace console
