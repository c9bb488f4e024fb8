/*
 * Builds the uploader settings dialog: a tab strip switches among three page widgets, and each
 * page reads from and writes back into one shared configuration object. Only one page exists at a
 * time. Switching tabs saves the current page into the configuration, deletes it, and builds the
 * next page from the configuration, so the configuration is the only state carried between pages.
 * The Locations page reports each edit through a callback, and the dialog then rechecks whether
 * Save is allowed using the live field text. Credential checks go through an injected tester whose
 * callback may arrive after its page is deleted.
 */
#include "console/uploaderui/NoxaVideoUploaderSettingsViewController.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

#include "console/common/NoxaLanguage.h"
#include "console/uploader/NoxaVideoUploader.h"
#include "console/uploader/NoxaVideoUploaderConfig.h"
#include "console/uploader/UploaderFormRules.h"
#include "console/uploaderui/NoxaTimeSelectionGrid.h"
#include "console/widgets/KitAppearance.h"
#include "console/widgets/NoxaButton.h"
#include "console/widgets/NoxaCheckBox.h"
#include "console/widgets/NoxaLabel.h"
#include "console/widgets/NoxaPopUpButton.h"
#include "console/widgets/NoxaTextField.h"

namespace console {

namespace {

// Looks up the localized string for a key and converts it for Qt widgets.
QString textFor(const char* key) { return QString::fromStdString(NoxaLocalizedString(key)); }
std::string textOf(const NoxaTextField* field) { return field->text().toStdString(); }

// Creates a field filled with the stored value, adds it as a labelled row, and returns it so the
// caller can keep the pointer and read it back later.
NoxaTextField* addField(QFormLayout* form, const char* labelKey, const std::string& value, bool secret = false) {
    auto* field = new NoxaTextField;
    field->setText(QString::fromStdString(value));
    // Secrets are typed blind, as passwords are.
    if (secret) field->setEchoMode(QLineEdit::Password);
    form->addRow(new NoxaLabel(textFor(labelKey)), field);
    return field;
}

}  // namespace

// Dispatches on the flag and moves the completion callback into whichever test runs.
CredentialTester toolCredentialTester() {
    return [](const NoxaVideoUploaderConfig& config, bool amazon, std::function<void(bool)> done) {
        if (amazon) NoxaVideoUploader::testAWSCredentials(config, std::move(done));
        else NoxaVideoUploader::testAzureCredentials(config, std::move(done));
    };
}

NoxaLocationsSettingsViewController::NoxaLocationsSettingsViewController(
    std::shared_ptr<NoxaVideoUploaderConfig> config, CredentialTester tester, std::function<void()> changed)
    : NoxaVideoUploaderSettingsTabViewController(std::move(config)),
      tester_(std::move(tester)),
      changed_(std::move(changed)) {
    auto* column = new QVBoxLayout(this);
    column->addWidget(new NoxaLabel(textFor("UPLOADER_ST_STORAGE_DESCRIPTION")));
    storageLocationPopUp = new NoxaPopUpButton;
    // Three entries whose item tags equal their index; the titles come from the form rules.
    for (int64_t index = 0; index < 3; ++index) {
        storageLocationPopUp->addItemWithTitle(textFor(UploaderFormRules::storageTitleKey(index)), index);
    }
    const int64_t type = config_->storageType;
    // A stored type of 0 or 1 selects that same index; any other value, for example 5 or -1,
    // selects index 2.
    storageLocationPopUp->setSelectedItemIndex(type == 0 || type == 1 ? type : 2);
    storageLocationPopUp->setAction([this](NoxaPopUpButton&) { storageLocationChanged(); });
    column->addWidget(storageLocationPopUp);

    amazonSettingsView = new QWidget;
    auto* amazonForm = new QFormLayout(amazonSettingsView);
    amazonRegionTextField = addField(amazonForm, "UPLOADER_ED_S3_REGION", config_->amazonRegion);
    amazonBucketTextField = addField(amazonForm, "UPLOADER_ED_S3_BUCKET", config_->amazonBucket);
    amazonKeyTextField = addField(amazonForm, "UPLOADER_ED_S3_KEY", config_->amazonAccessKeyID);
    amazonSecretTextField = addField(amazonForm, "UPLOADER_ED_S3_SECRET", config_->amazonSharedAccessKey, true);
    amazonValidateButton = new NoxaButton(textFor("UPLOADER_VALIDATE_CREDENTIALS"));
    amazonValidationLabel = new QLabel;
    // Stays hidden until the first check result arrives.
    amazonValidationLabel->hide();
    amazonForm->addRow(amazonValidateButton, amazonValidationLabel);
    column->addWidget(amazonSettingsView);

    azureSettingsView = new QWidget;
    auto* azureForm = new QFormLayout(azureSettingsView);
    azureSignatureTextField = addField(azureForm, "UPLOADER_ED_AZURE_ACCESS", config_->azureSharedAccessSignature, true);
    azureValidateButton = new NoxaButton(textFor("UPLOADER_VALIDATE_CREDENTIALS"));
    azureValidationLabel = new QLabel;
    azureValidationLabel->hide();
    azureForm->addRow(azureValidateButton, azureValidationLabel);
    column->addWidget(azureSettingsView);
    column->addStretch(1);

    connect(amazonValidateButton, &QAbstractButton::clicked, this, [this] { validateAmazonCredentials(); });
    connect(azureValidateButton, &QAbstractButton::clicked, this, [this] { validateAzureCredentials(); });
    // Every credential edit notifies the dialog, so the Save state follows typing; popup changes
    // notify through storageLocationChanged.
    for (NoxaTextField* field : {amazonRegionTextField, amazonBucketTextField, amazonKeyTextField,
                                 amazonSecretTextField, azureSignatureTextField}) {
        connect(field, &QLineEdit::textChanged, this, [this] {
            if (changed_) changed_();
        });
    }
    // Runs last so panel visibility matches the initial selection, and the dialog is notified once
    // the page is built.
    storageLocationChanged();
}

// Each panel's visibility comes from its own rule, so both panels or neither may show, depending
// on the index.
void NoxaLocationsSettingsViewController::storageLocationChanged() {
    const int64_t index = storageLocationPopUp->selectedItemIndex();
    amazonSettingsView->setVisible(UploaderFormRules::showsAmazonPanel(index));
    azureSettingsView->setVisible(UploaderFormRules::showsAzurePanel(index));
    if (changed_) changed_();
}

// Both providers' credentials are written whatever location is chosen, so values in a hidden panel
// are kept.
void NoxaLocationsSettingsViewController::saveDataToConfig() {
    config_->storageType = UploaderFormRules::storageTypeForIndex(storageLocationPopUp->selectedItemIndex());
    config_->amazonBucket = textOf(amazonBucketTextField);
    config_->amazonRegion = textOf(amazonRegionTextField);
    config_->amazonAccessKeyID = textOf(amazonKeyTextField);
    config_->amazonSharedAccessKey = textOf(amazonSecretTextField);
    config_->azureSharedAccessSignature = textOf(azureSignatureTextField);
}

// Colours come from the named appearance colour, with a fixed fallback when the name is not found.
void NoxaLocationsSettingsViewController::showResult(QLabel* label, bool valid) {
    label->setVisible(true);
    const Appearance appearance = appearanceOf(*this);
    const QColor color = valid ? namedColor("alert_ok", appearance, QColor(0x2E, 0x9E, 0x5B))
                               : namedColor("alert_error", appearance, QColor(0xD9, 0x3A, 0x3A));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    label->setText(textFor(valid ? "UPLOADER_VALIDATE_CREDENTIALS_VALID" : "UPLOADER_VALIDATE_CREDENTIALS_INVALID"));
}

// The tester reads the configuration, not the fields, so the four Amazon fields are copied in
// first. Disabling the button keeps a second check from starting from this button until the result
// returns, and hiding the label clears the previous result.
void NoxaLocationsSettingsViewController::validateAmazonCredentials() {
    config_->amazonRegion = textOf(amazonRegionTextField);
    config_->amazonBucket = textOf(amazonBucketTextField);
    config_->amazonSharedAccessKey = textOf(amazonSecretTextField);
    config_->amazonAccessKeyID = textOf(amazonKeyTextField);
    amazonValidateButton->setEnabled(false);
    amazonValidationLabel->hide();
    // Deleting the page destroys alive_, which expires this weak copy; the callback then returns
    // before touching the page's deleted widgets.
    std::weak_ptr<bool> alive = alive_;
    tester_(*config_, true, [this, alive](bool valid) {
        if (alive.expired()) return;
        amazonValidateButton->setEnabled(true);
        showResult(amazonValidationLabel, valid);
    });
}

// Same flow as the Amazon check, copying only the shared access signature.
void NoxaLocationsSettingsViewController::validateAzureCredentials() {
    config_->azureSharedAccessSignature = textOf(azureSignatureTextField);
    azureValidateButton->setEnabled(false);
    azureValidationLabel->hide();
    std::weak_ptr<bool> alive = alive_;
    tester_(*config_, false, [this, alive](bool valid) {
        if (alive.expired()) return;
        azureValidateButton->setEnabled(true);
        showResult(azureValidationLabel, valid);
    });
}

NoxaTimingSettingsViewController::NoxaTimingSettingsViewController(std::shared_ptr<NoxaVideoUploaderConfig> config)
    : NoxaVideoUploaderSettingsTabViewController(std::move(config)) {
    auto* column = new QVBoxLayout(this);
    column->addWidget(new NoxaLabel(textFor("UPLOADER_CALENDAR_DESCR")));
    collectionView = new NoxaTimeSelectionGrid;
    // An empty optional schedule is shown as a default-constructed one.
    collectionView->setSchedule(config_->uploadingSchedule.value_or(NoxaVideoUploaderConfig::Schedule{}));
    column->addWidget(collectionView);
    column->addWidget(NoxaTimeSelectionGrid::makeLegend(textFor("UPLOADER_ALLOWED"), textFor("UPLOADER_BLOCKED")));
    column->addStretch(1);
}

// Stores the grid's schedule, so the optional is set after any save, even one with no changes.
void NoxaTimingSettingsViewController::saveDataToConfig() { config_->uploadingSchedule = collectionView->schedule(); }

NoxaBandwidthSettingsViewController::NoxaBandwidthSettingsViewController(
    std::shared_ptr<NoxaVideoUploaderConfig> config)
    : NoxaVideoUploaderSettingsTabViewController(std::move(config)) {
    auto* column = new QVBoxLayout(this);
    enabledCheckBox = new NoxaCheckBox(textFor("UPLOADER_CB_BANDWIDTH"));
    enabledCheckBox->setCheckValue(config_->enableBandwidthThrottling ? CheckState::on : CheckState::off);
    column->addWidget(enabledCheckBox);
    bandwidthInputView = new QWidget;
    auto* row = new QHBoxLayout(bandwidthInputView);
    bandwidthTextField = new NoxaTextField;
    bandwidthTextField->setText(QString::number(config_->bandwidthThrottlingValue));
    row->addWidget(bandwidthTextField);
    row->addWidget(new NoxaLabel(textFor("UPLOADER_BANDWIDTH_UNIT")));
    row->addStretch(1);
    column->addWidget(bandwidthInputView);
    column->addStretch(1);
    // Listens to clicked, which fires only on user clicks, so the initial setCheckValue above
    // triggers nothing; enableAction is therefore called directly to sync the row.
    connect(enabledCheckBox, &QAbstractButton::clicked, this, [this] { enableAction(); });
    enableAction();
}

void NoxaBandwidthSettingsViewController::enableAction() {
    // Hiding the row leaves the field's text in place, and it is still saved.
    bandwidthInputView->setVisible(enabledCheckBox->checkValue() == CheckState::on);
}

void NoxaBandwidthSettingsViewController::saveDataToConfig() {
    config_->enableBandwidthThrottling = enabledCheckBox->checkValue() == CheckState::on;
    // The text is parsed by the form rules, and the limit is stored even when throttling is off.
    config_->bandwidthThrottlingValue = UploaderFormRules::limitFromText(bandwidthTextField->text().toStdString());
}

NoxaVideoUploaderSettingsViewController::NoxaVideoUploaderSettingsViewController(
    std::shared_ptr<NoxaVideoUploaderConfig> config, OnSuccess onSuccess, CredentialTester tester, QWidget* parent)
    : QDialog(parent), config_(std::move(config)), onSuccess_(std::move(onSuccess)), tester_(std::move(tester)) {
    setWindowTitle(textFor("UPLOADER_MAIN_CAPTION"));
    // Closing does not delete the dialog, so its owner can still read config() afterwards.
    setAttribute(Qt::WA_DeleteOnClose, false);
    auto* column = new QVBoxLayout(this);
    auto* title = new NoxaLabel(textFor("UPLOADER_MAIN_DESCRIPTION"));
    title->setWordWrap(true);
    column->addWidget(title);

    tabView_ = new NoxaTabView;
    tabView_->setSelectionBarColor(namedColor("selection", appearanceOf(*this), QColor(0x2f, 0x80, 0xed)));
    tabView_->setFixedHeight(40);
    const char* tabKeys[] = {"UPLOADER_TAB_LOCATIONS", "UPLOADER_TAB_TIMING", "UPLOADER_TAB_BANDWIDTH"};
    // Each tag equals the page index that selectTab switches on.
    for (int64_t tag = 0; tag < 3; ++tag) tabView_->addButtonWithTitle(textFor(tabKeys[tag]).toUpper(), QImage(), tag);
    column->addWidget(tabView_);

    containerView_ = new QWidget;
    containerLayout_ = new QVBoxLayout(containerView_);
    containerLayout_->setContentsMargins(0, 0, 0, 0);
    // Stretch factor 1 gives the page container all spare height.
    column->addWidget(containerView_, 1);

    problemLabel_ = new QLabel;
    problemLabel_->setWordWrap(true);
    QPalette palette = problemLabel_->palette();
    palette.setColor(QPalette::WindowText, namedColor("alert_error", appearanceOf(*this), QColor(0xD9, 0x3A, 0x3A)));
    problemLabel_->setPalette(palette);
    column->addWidget(problemLabel_);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cancelButton_ = new NoxaButton(textFor("cancel"));
    cancelButton_->setIsSecondary(true);
    saveButton_ = new NoxaButton(textFor("save"));
    buttons->addWidget(cancelButton_);
    buttons->addWidget(saveButton_);
    column->addLayout(buttons);
    connect(cancelButton_, &QAbstractButton::clicked, this, [this] { cancelAction(); });
    connect(saveButton_, &QAbstractButton::clicked, this, [this] { saveAction(); });

    // The delegate must be set before the first selection so that the selection reaches
    // selectedTabWithTag; if it does not call back, the next line builds the first page directly.
    tabView_->setDelegate(this);
    tabView_->selectTabWithTag(0);
    if (!selectedController_) selectTab(0);
    resize(720, 420);
}

// Detaches the dialog from the tab view; the tab view is a child widget, so it outlives this
// destructor body.
NoxaVideoUploaderSettingsViewController::~NoxaVideoUploaderSettingsViewController() { tabView_->setDelegate(nullptr); }

void NoxaVideoUploaderSettingsViewController::selectedTabWithTag(NoxaTabView&, int64_t tag) { selectTab(tag); }

// The old page is saved before it goes so its edits survive the switch. It is deleted immediately,
// which nulls the QPointer, so no later check sees it. Any index other than 0 or 1 builds the
// Bandwidth page, and reselecting a tab rebuilds its page from the configuration.
void NoxaVideoUploaderSettingsViewController::selectTab(int64_t index) {
    if (selectedController_) {
        selectedController_->saveDataToConfig();
        containerLayout_->removeWidget(selectedController_);
        delete selectedController_.data();
    }
    NoxaVideoUploaderSettingsTabViewController* page = nullptr;
    if (index == 0) {
        // The page calls this callback inside its own constructor, while selectedController_ is
        // still null, so that first check is judged from the configuration alone.
        page = new NoxaLocationsSettingsViewController(config_, tester_, [this] { updateSaveButtonState(); });
    } else if (index == 1) {
        page = new NoxaTimingSettingsViewController(config_);
    } else {
        page = new NoxaBandwidthSettingsViewController(config_);
    }
    containerLayout_->addWidget(page);
    // A page made while the window shows is not shown with it.
    page->show();
    selectedController_ = page;
    // Rechecks now that the new page is current.
    updateSaveButtonState();
}

// Starts from the stored values and, when the Locations page is shown, replaces them with its live
// field text; on the other pages the check uses whatever Locations last saved.
void NoxaVideoUploaderSettingsViewController::updateSaveButtonState() {
    // Covers calls made before the Save button exists.
    if (!saveButton_) return;
    UploaderFormRules::AmazonFields amazon{config_->amazonRegion, config_->amazonBucket, config_->amazonAccessKeyID,
                                           config_->amazonSharedAccessKey};
    int64_t index = config_->storageType;
    std::string azure = config_->azureSharedAccessSignature;
    if (auto* locations = dynamic_cast<NoxaLocationsSettingsViewController*>(selectedController_.data())) {
        index = locations->storageLocationPopUp->selectedItemIndex();
        amazon = {textOf(locations->amazonRegionTextField), textOf(locations->amazonBucketTextField),
                  textOf(locations->amazonKeyTextField), textOf(locations->amazonSecretTextField)};
        azure = textOf(locations->azureSignatureTextField);
    }
    // An empty result means the values pass; otherwise it holds a localization key for the reason.
    const auto problem = UploaderFormRules::saveProblem(index, amazon, azure);
    saveButton_->setEnabled(!problem);
    problemLabel_->setText(problem ? textFor(problem->c_str()) : QString());
    problemLabel_->setVisible(problem.has_value());
}

void NoxaVideoUploaderSettingsViewController::saveAction() {
    // Copies the shown page first so the check and onSuccess see its latest edits.
    if (selectedController_) selectedController_->saveDataToConfig();
    updateSaveButtonState();
    // Stops here with the problem label showing when the values fail the check.
    if (!saveButton_->isEnabled()) return;
    if (onSuccess_) onSuccess_(*config_);
    accept();
}

// Rejects without touching config_; values already copied in by tab switches or credential checks
// remain in the shared object.
void NoxaVideoUploaderSettingsViewController::cancelAction() { reject(); }

}  // namespace console
