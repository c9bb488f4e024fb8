#pragma once

#include <QDialog>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "console/widgets/NoxaTabView.h"

class QLabel;
class QVBoxLayout;

namespace console {

class NoxaButton;
class NoxaCheckBox;
class NoxaPopUpButton;
class NoxaTextField;
class NoxaTimeSelectionGrid;
class NoxaVideoUploaderConfig;

// Runs the uploader tool's credential test for the configuration: Amazon
// when `amazon`, else Azure. The result comes back on the main queue.
using CredentialTester =
    std::function<void(const NoxaVideoUploaderConfig& config, bool amazon, std::function<void(bool valid)> done)>;
// The tool's own test.
CredentialTester toolCredentialTester();

// One page of the uploader settings: it starts from the shared
// configuration and copies its controls back into it.
class NoxaVideoUploaderSettingsTabViewController : public QWidget {
public:
    explicit NoxaVideoUploaderSettingsTabViewController(std::shared_ptr<NoxaVideoUploaderConfig> config)
        : config_(std::move(config)) {}
    virtual void saveDataToConfig() {}

protected:
    std::shared_ptr<NoxaVideoUploaderConfig> config_;
};

// Where recordings go, and the credentials for it with their check.
class NoxaLocationsSettingsViewController final : public NoxaVideoUploaderSettingsTabViewController {
public:
    NoxaLocationsSettingsViewController(std::shared_ptr<NoxaVideoUploaderConfig> config, CredentialTester tester,
                                        std::function<void()> changed);
    void saveDataToConfig() override;

    void storageLocationChanged();
    void validateAmazonCredentials();
    void validateAzureCredentials();

    NoxaPopUpButton* storageLocationPopUp = nullptr;
    NoxaTextField* amazonRegionTextField = nullptr;
    NoxaTextField* amazonBucketTextField = nullptr;
    NoxaTextField* amazonKeyTextField = nullptr;
    NoxaTextField* amazonSecretTextField = nullptr;
    NoxaTextField* azureSignatureTextField = nullptr;
    QLabel* amazonValidationLabel = nullptr;
    QLabel* azureValidationLabel = nullptr;
    QWidget* amazonSettingsView = nullptr;
    QWidget* azureSettingsView = nullptr;
    NoxaButton* amazonValidateButton = nullptr;
    NoxaButton* azureValidateButton = nullptr;

private:
    void showResult(QLabel* label, bool valid);

    CredentialTester tester_;
    std::function<void()> changed_;
    // Results arrive after the page may have gone.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The weekly timetable of blocked hours.
class NoxaTimingSettingsViewController final : public NoxaVideoUploaderSettingsTabViewController {
public:
    explicit NoxaTimingSettingsViewController(std::shared_ptr<NoxaVideoUploaderConfig> config);
    void saveDataToConfig() override;

    NoxaTimeSelectionGrid* collectionView = nullptr;
};

// The optional bandwidth limit.
class NoxaBandwidthSettingsViewController final : public NoxaVideoUploaderSettingsTabViewController {
public:
    explicit NoxaBandwidthSettingsViewController(std::shared_ptr<NoxaVideoUploaderConfig> config);
    void saveDataToConfig() override;
    void enableAction();

    NoxaCheckBox* enabledCheckBox = nullptr;
    NoxaTextField* bandwidthTextField = nullptr;
    QWidget* bandwidthInputView = nullptr;
};

// The uploader's settings in three pages (Locations, Timing, Bandwidth)
// over one unsaved configuration. Save copies the shown page into it, runs
// `onSuccess` with it and closes; Cancel closes and drops it. Save stays
// disabled, with the reason shown, while the Amazon or Azure values could
// not be written and read back whole.
//
// Threads: main thread only; credential results arrive on the main queue.
class NoxaVideoUploaderSettingsViewController final : public QDialog, public NoxaTabViewDelegate {
public:
    using OnSuccess = std::function<void(NoxaVideoUploaderConfig& config)>;

    NoxaVideoUploaderSettingsViewController(std::shared_ptr<NoxaVideoUploaderConfig> config, OnSuccess onSuccess,
                                            CredentialTester tester = toolCredentialTester(),
                                            QWidget* parent = nullptr);
    ~NoxaVideoUploaderSettingsViewController() override;

    void selectTab(int64_t index);
    void saveAction();
    void cancelAction();
    void selectedTabWithTag(NoxaTabView& tabView, int64_t tag) override;

    NoxaVideoUploaderSettingsTabViewController* selectedController() const { return selectedController_; }
    NoxaTabView* tabView() const { return tabView_; }
    NoxaButton* saveButton() const { return saveButton_; }
    QLabel* problemLabel() const { return problemLabel_; }
    const std::shared_ptr<NoxaVideoUploaderConfig>& config() const { return config_; }

    // Enables Save and shows why not, from the shown page and the
    // configuration.
    void updateSaveButtonState();

private:
    std::shared_ptr<NoxaVideoUploaderConfig> config_;
    OnSuccess onSuccess_;
    CredentialTester tester_;
    NoxaTabView* tabView_ = nullptr;
    QWidget* containerView_ = nullptr;
    QVBoxLayout* containerLayout_ = nullptr;
    QPointer<NoxaVideoUploaderSettingsTabViewController> selectedController_;
    NoxaButton* saveButton_ = nullptr;
    NoxaButton* cancelButton_ = nullptr;
    QLabel* problemLabel_ = nullptr;
};

}  // namespace console
