/*
 * Drives the older settings window, NoxaVideoUploaderSettingsController, through its storage and
 * bandwidth pages and reads the config it saves from disk. The credential-check callback only
 * stores its completion in pending, so each test decides when and how a check ends. Handlers such
 * as locationButtonChanged are called by hand after each widget change, and screenshots of the
 * finished pages are saved to the gallery folder.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>

#include <filesystem>

#include "console/uploader/NoxaVideoUploaderConfig.h"
#include "console/uploaderui/NoxaVideoUploaderSettingsController.h"
#include "console/widgets/NoxaButton.h"
#include "console/widgets/NoxaCheckBox.h"
#include "console/widgets/NoxaPopUpButton.h"
#include "console/widgets/NoxaTextField.h"
#include "support/QtApplication.h"

namespace console {
namespace {

namespace fs = std::filesystem;

class OlderUploaderWindowTest : public ::testing::Test {
protected:
    OlderUploaderWindowTest() {
        farlink::test::qtApplication();
        folder = fs::path(::testing::TempDir()) / ("older-uploader-" + std::to_string(::getpid()));
        fs::remove_all(folder);
    }
    ~OlderUploaderWindowTest() override { fs::remove_all(folder); }

    std::unique_ptr<NoxaVideoUploaderSettingsController> open() {
        auto window = std::make_unique<NoxaVideoUploaderSettingsController>(
            folder, [this](const NoxaVideoUploaderConfig&, bool, std::function<void(bool)> done) {
                pending = std::move(done);
            });
        window->show();
        return window;
    }

    fs::path folder;
    std::function<void(bool)> pending;
};

// Storage starts at index 2, which shows neither credential box and leaves Save enabled.
TEST_F(OlderUploaderWindowTest, SaveFollowsTheChosenStoragesFields) {
    auto window = open();
    EXPECT_FALSE(window->amazonBox->isVisible());
    EXPECT_FALSE(window->azureBox->isVisible());
    EXPECT_TRUE(window->saveButton->isEnabled());

    window->locationPopUpButton->setSelectedItemIndex(0);
    // Changing the selection alone does not refresh the window, so the handler is called after it.
    window->locationButtonChanged();
    EXPECT_TRUE(window->amazonBox->isVisible());
    EXPECT_FALSE(window->saveButton->isEnabled());
    window->amazonBucketTextField->setText("b");
    window->amazonRegionTextField->setText("r");
    window->amazonAccessKeyIDTextField->setText("AKIA");
    EXPECT_FALSE(window->saveButton->isEnabled());
    window->amazonSecretAccesKeyTextField->setText("s");
    // Save is re-checked on each text change, not only when the storage choice changes.
    EXPECT_TRUE(window->saveButton->isEnabled()) << "typing the missing text enables Save at once";

    window->validateAWSCredentials();
    EXPECT_FALSE(window->validateAWSButton->isEnabled());
    // The stored completion stands in for the tool's answer and turns the validate button back on.
    pending(true);
    EXPECT_TRUE(window->validateAWSButton->isEnabled());
    EXPECT_FALSE(window->validateAWSLabel->text().isEmpty());
    window->locationPopUpButton->setSelectedItemIndex(1);
    window->locationButtonChanged();
    EXPECT_TRUE(window->validateAWSLabel->text().isEmpty()) << "a new storage choice clears the results";
    window->locationPopUpButton->setSelectedItemIndex(0);
    window->locationButtonChanged();

    QDir().mkpath(QStringLiteral(FARLINK_GALLERY_DIR));
    window->grab().save(QStringLiteral(FARLINK_GALLERY_DIR) + "/older-uploader-locations.png");
    // Index 0 is selected again first, so the saved storage type is Amazon.
    window->saveButtonClick();
    const NoxaVideoUploaderConfig saved(folder);
    EXPECT_EQ(saved.storageType, 0);
    // key= holds amazonSharedAccessKey, filled from the secret field, and secret= holds
    // amazonAccessKeyID, filled from the access key ID field.
    EXPECT_EQ(saved.awsConnectionString(), "bucket=b;region=r;key=s;secret=AKIA");
}

TEST_F(OlderUploaderWindowTest, ThrottlingOffWritesNoLimit) {
    {
        auto window = open();
        window->boxSelectionControllerSelected(2);
        EXPECT_TRUE(window->bandwidthBox->isVisible());
        EXPECT_FALSE(window->locationsBox->isVisible());
        window->enableThrottlingCheckbox->setCheckValue(CheckState::on);
        window->enableThrottlingCheckboxToggle();
        window->bandwithField->setText("300");
        // Switching throttling off after typing a limit makes the save write -1 instead of 300.
        window->enableThrottlingCheckbox->setCheckValue(CheckState::off);
        window->saveButtonClick();
    }
    EXPECT_EQ(NoxaVideoUploaderConfig(folder).bandwidthThrottlingValue, -1);
    auto reopened = open();
    EXPECT_EQ(reopened->enableThrottlingCheckbox->checkValue(), CheckState::off);
    reopened->enableThrottlingCheckbox->setCheckValue(CheckState::on);
    reopened->enableThrottlingCheckboxToggle();
    // A saved -1 shows as an empty field when throttling is turned back on.
    EXPECT_TRUE(reopened->bandwithField->text().isEmpty());
    reopened->boxSelectionControllerSelected(1);
    QDir().mkpath(QStringLiteral(FARLINK_GALLERY_DIR));
    reopened->grab().save(QStringLiteral(FARLINK_GALLERY_DIR) + "/older-uploader-timing.png");
}

}  // namespace
}  // namespace console
