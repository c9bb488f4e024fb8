/*
 * Drives the newer settings window, NoxaVideoUploaderSettingsViewController, page by page and
 * checks what reaches the shared config and the file. Its save callback writes the config and
 * counts saves. Its check callback records what was checked and keeps the completion for the test
 * to call. A Monday-first locale fixes the timetable's row order, and each page is found through
 * selectedController with a dynamic_cast.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>

#include <filesystem>

#include "console/common/NoxaLanguage.h"
#include "console/uploader/NoxaVideoUploaderConfig.h"
#include "console/uploaderui/NoxaTimeSelectionGrid.h"
#include "console/uploaderui/NoxaVideoUploaderSettingsViewController.h"
#include "console/widgets/NoxaButton.h"
#include "console/widgets/NoxaCheckBox.h"
#include "console/widgets/NoxaPopUpButton.h"
#include "console/widgets/NoxaTextField.h"
#include "support/QtApplication.h"

namespace console {
namespace {

namespace fs = std::filesystem;

// Saves a screenshot of the whole window into the gallery folder under the given name.
void keep(QWidget& window, const QString& name) {
    QDir().mkpath(QStringLiteral(FARLINK_GALLERY_DIR));
    window.grab().save(QStringLiteral(FARLINK_GALLERY_DIR) + "/" + name + ".png");
}

class UploaderWindowTest : public ::testing::Test {
protected:
    UploaderWindowTest() {
        farlink::test::qtApplication();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::Germany));  // weeks start on Monday
        folder = fs::path(::testing::TempDir()) / ("uploader-window-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        // The window edits this shared config, so tests can preset values before opening it.
        config = std::make_shared<NoxaVideoUploaderConfig>(folder);
    }
    ~UploaderWindowTest() override {
        // Puts back the C locale so later tests are not run with the Monday-first week.
        QLocale::setDefault(QLocale::c());
        fs::remove_all(folder);
    }

    std::unique_ptr<NoxaVideoUploaderSettingsViewController> open() {
        auto window = std::make_unique<NoxaVideoUploaderSettingsViewController>(
            config, [this](NoxaVideoUploaderConfig& saved) { saved.save(); ++saves; },
            [this](const NoxaVideoUploaderConfig& tested, bool amazon, std::function<void(bool)> done) {
                testedAmazon = amazon;
                testedSignature = tested.azureSharedAccessSignature;
                pendingTest = std::move(done);
            });
        window->show();
        return window;
    }
    // Returns null when the selected page is not the storage page.
    NoxaLocationsSettingsViewController* locations(NoxaVideoUploaderSettingsViewController& window) {
        return dynamic_cast<NoxaLocationsSettingsViewController*>(window.selectedController());
    }

    fs::path folder;
    std::shared_ptr<NoxaVideoUploaderConfig> config;
    int saves = 0;
    bool testedAmazon = false;
    std::string testedSignature;
    std::function<void(bool)> pendingTest;
};

TEST_F(UploaderWindowTest, StoragePanelsFollowTheChoiceAndTypedValuesSurvivePageSwitches) {
    auto window = open();
    auto* page = locations(*window);
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(page->amazonSettingsView->isVisible());
    EXPECT_FALSE(page->azureSettingsView->isVisible());
    EXPECT_TRUE(window->saveButton()->isEnabled());

    page->storageLocationPopUp->setSelectedItemIndex(1);
    page->storageLocationChanged();
    EXPECT_TRUE(page->azureSettingsView->isVisible());
    // Azure needs a signature before Save is enabled.
    EXPECT_FALSE(window->saveButton()->isEnabled()) << "Azure without a signature";
    page->azureSignatureTextField->setText("sv=1&sig=abc");
    EXPECT_TRUE(window->saveButton()->isEnabled());
    keep(*window, "uploader-locations");

    window->selectTab(1);
    window->selectTab(0);
    // The page pointer is fetched again after the tab switches instead of reusing the old one.
    page = locations(*window);
    EXPECT_EQ(page->azureSignatureTextField->text(), "sv=1&sig=abc");
    EXPECT_EQ(page->storageLocationPopUp->selectedItemIndex(), 1);

    // A check: the button waits for the tool's answer.
    page->validateAzureCredentials();
    // The check gets the signature as typed, before any save, and is told the storage is not
    // Amazon.
    EXPECT_FALSE(testedAmazon);
    EXPECT_EQ(testedSignature, "sv=1&sig=abc");
    EXPECT_FALSE(page->azureValidateButton->isEnabled());
    pendingTest(false);
    EXPECT_TRUE(page->azureValidateButton->isEnabled());
    EXPECT_TRUE(page->azureValidationLabel->isVisible());
    EXPECT_EQ(page->azureValidationLabel->text().toStdString(),
              NoxaLocalizedString("UPLOADER_VALIDATE_CREDENTIALS_INVALID"));
}

TEST_F(UploaderWindowTest, AmazonValuesThatWouldBeLostKeepSaveDisabled) {
    auto window = open();
    auto* page = locations(*window);
    page->storageLocationPopUp->setSelectedItemIndex(0);
    page->storageLocationChanged();
    page->amazonRegionTextField->setText("eu-west-1");
    page->amazonBucketTextField->setText("recordings");
    page->amazonKeyTextField->setText("AKIA");
    // With the secret still empty, the form is incomplete.
    EXPECT_FALSE(window->saveButton()->isEnabled());
    // ';' separates parts of the connection string, so this secret would not read back whole and
    // Save stays disabled.
    page->amazonSecretTextField->setText("abc;def");
    EXPECT_FALSE(window->saveButton()->isEnabled());
    EXPECT_TRUE(window->problemLabel()->isVisible());
    keep(*window, "uploader-amazon-refused");
    // Calling saveAction directly still saves nothing while a problem is shown.
    window->saveAction();
    EXPECT_EQ(saves, 0);
    page->amazonSecretTextField->setText("abcdef");
    EXPECT_TRUE(window->saveButton()->isEnabled());
    window->saveAction();
    EXPECT_EQ(saves, 1);
    const NoxaVideoUploaderConfig reread(folder);
    EXPECT_EQ(reread.storageType, 0);
    // The secret field is stored as amazonSharedAccessKey and the key field as amazonAccessKeyID.
    EXPECT_EQ(reread.amazonSharedAccessKey, "abcdef");
    EXPECT_EQ(reread.amazonAccessKeyID, "AKIA");
}

TEST_F(UploaderWindowTest, TimetableAndLimitAreSavedFromTheirPages) {
    // Saturday hour 24 has no cell in the grid, so saving from the grid drops it.
    config->uploadingSchedule = NoxaVideoUploaderConfig::Schedule{{"Tue", {9}}, {"Sat", {24}}};
    auto window = open();
    window->selectTab(1);
    auto* timing = dynamic_cast<NoxaTimingSettingsViewController*>(window->selectedController());
    ASSERT_NE(timing, nullptr);
    NoxaTimeSelectionGrid* grid = timing->collectionView;
    EXPECT_EQ(grid->model().weekdayKeyForRow(0), "Mon");
    // Monday 0:00 clicked once, Tuesday 9:00 clicked twice (freed, then
    // blocked again), Wednesday 5:00 clicked twice (left free).
    const auto click = [grid](size_t item) {
        const QPoint point = grid->cellRect(item).center();
        QMouseEvent press(QEvent::MouseButtonPress, point, grid->mapToGlobal(point), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(grid, &press);
    };
    click(0);
    // Row 1 is Tuesday in Monday-first order, so 24 + 9 is Tuesday 9:00, and 48 + 5 is Wednesday
    // 5:00.
    click(24 + 9);
    click(24 + 9);
    click(48 + 5);
    click(48 + 5);
    keep(*window, "uploader-timing");

    window->selectTab(2);
    auto* bandwidth = dynamic_cast<NoxaBandwidthSettingsViewController*>(window->selectedController());
    ASSERT_NE(bandwidth, nullptr);
    EXPECT_FALSE(bandwidth->bandwidthInputView->isVisible());
    bandwidth->enabledCheckBox->setCheckValue(CheckState::on);
    bandwidth->enableAction();
    EXPECT_TRUE(bandwidth->bandwidthInputView->isVisible());
    // Only the leading number is read, so "250 KB" becomes 250.
    bandwidth->bandwidthTextField->setText("250 KB");
    keep(*window, "uploader-bandwidth");
    // Unchecked without calling enableAction, yet the save still records throttling as off.
    bandwidth->enabledCheckBox->setCheckValue(CheckState::off);
    window->saveAction();

    const NoxaVideoUploaderConfig reread(folder);
    ASSERT_TRUE(reread.uploadingSchedule);
    EXPECT_EQ(reread.uploadingSchedule->at("Mon"), (std::vector<int64_t>{0}));
    EXPECT_EQ(reread.uploadingSchedule->at("Tue"), (std::vector<int64_t>{9}));
    EXPECT_TRUE(reread.uploadingSchedule->at("Wed").empty());
    EXPECT_TRUE(reread.uploadingSchedule->at("Sat").empty()) << "hour 24 is shown nowhere and dropped";
    EXPECT_FALSE(reread.enableBandwidthThrottling);
    // Unlike the older window, which writes -1, this one keeps the typed value while throttling is
    // off.
    EXPECT_EQ(reread.bandwidthThrottlingValue, 250) << "the typed limit is kept while off";
}

// Cancel must neither call the save callback nor create the file, even with a limit that could not
// be parsed.
TEST_F(UploaderWindowTest, CancelSavesNothing) {
    auto window = open();
    window->selectTab(2);
    auto* bandwidth = dynamic_cast<NoxaBandwidthSettingsViewController*>(window->selectedController());
    bandwidth->bandwidthTextField->setText("letters");
    window->cancelAction();
    EXPECT_EQ(saves, 0);
    EXPECT_FALSE(fs::exists(folder / "config.cfg"));
}

}  // namespace
}  // namespace console
