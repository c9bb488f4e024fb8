#pragma once

#include <QDialog>

#include <filesystem>
#include <memory>

#include "console/uploaderui/NoxaVideoUploaderSettingsViewController.h"

class QLabel;

namespace console {

class NoxaButton;
class NoxaCheckBox;
class NoxaPopUpButton;
class NoxaSegmentedControl;
class NoxaTextField;
class NoxaTimeSelectionGrid;
class NoxaVideoUploaderConfig;

// The older window for the uploader's settings, opened from the older
// console window: the same settings as the tabbed view in one window whose
// three boxes a segmented control switches. It loads the configuration
// from `configPath` and writes it there on Save; a limit is written only
// while throttling is on (-1 when off). Save stays disabled until the
// chosen storage's fields are filled and the Amazon values can be written
// and read back whole.
//
// Threads: main thread only; credential results arrive on the main queue.
class NoxaVideoUploaderSettingsController final : public QDialog {
public:
    explicit NoxaVideoUploaderSettingsController(std::filesystem::path configPath,
                                                 CredentialTester tester = toolCredentialTester(),
                                                 QWidget* parent = nullptr);

    void boxSelectionControllerSelected(int segment);
    void locationButtonChanged();
    void enableThrottlingCheckboxToggle();
    void updateSaveButtonState();
    void saveButtonClick();
    void cancelButtonClick();
    void validateAWSCredentials();
    void validateAzureCredentials();

    NoxaSegmentedControl* segmentedController = nullptr;
    QWidget* locationsBox = nullptr;
    QWidget* timingBox = nullptr;
    QWidget* bandwidthBox = nullptr;
    NoxaPopUpButton* locationPopUpButton = nullptr;
    QWidget* amazonBox = nullptr;
    NoxaTextField* amazonRegionTextField = nullptr;
    NoxaTextField* amazonBucketTextField = nullptr;
    NoxaTextField* amazonAccessKeyIDTextField = nullptr;
    NoxaTextField* amazonSecretAccesKeyTextField = nullptr;
    QWidget* azureBox = nullptr;
    NoxaTextField* azureSignatureTextField = nullptr;
    NoxaCheckBox* enableThrottlingCheckbox = nullptr;
    QWidget* bandwithFieldBox = nullptr;
    NoxaTextField* bandwithField = nullptr;
    NoxaButton* saveButton = nullptr;
    NoxaButton* cancelButton = nullptr;
    NoxaButton* validateAzureButton = nullptr;
    NoxaButton* validateAWSButton = nullptr;
    QLabel* validateAzureLabel = nullptr;
    QLabel* validateAWSLabel = nullptr;
    QLabel* problemLabel = nullptr;
    NoxaTimeSelectionGrid* timeSelectionVC = nullptr;
    std::shared_ptr<NoxaVideoUploaderConfig> uploaderConfig;

private:
    void copyCredentialFields();

    CredentialTester tester_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace console
