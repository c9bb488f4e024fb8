/*
 * Builds the older settings dialog: a title, then a segmented control that switches three boxes
 * (storage location with Amazon and Azure forms, the weekly timetable grid, and the bandwidth
 * limit), then a problem line and Cancel/Save. The constructor fills the widgets from the loaded
 * configuration and connects each control to a handler. It then runs the handlers once, so
 * visibility and Save's state match the loaded values. Each credential edit and each storage
 * change reruns updateSaveButtonState, which asks UploaderFormRules why Save is refused. Save
 * copies every widget back into the shared configuration and writes it; credential tests copy only
 * the credential fields and report through a callback.
 */
#include "console/uploaderui/NoxaVideoUploaderSettingsController.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "console/common/NoxaLanguage.h"
#include "console/uploader/NoxaVideoUploaderConfig.h"
#include "console/uploader/UploaderFormRules.h"
#include "console/uploaderui/NoxaTimeSelectionGrid.h"
#include "console/widgets/NoxaButton.h"
#include "console/widgets/NoxaCheckBox.h"
#include "console/widgets/NoxaLabel.h"
#include "console/widgets/NoxaPopUpButton.h"
#include "console/widgets/NoxaSegmentedControl.h"
#include "console/widgets/NoxaTextField.h"

namespace console {

namespace {

// The control is sized to three of these widths, and clicks are mapped to segments by dividing by
// it, so both uses must stay in step.
constexpr int kSegmentWidth = 120;

QString localized(const char* key) { return QString::fromStdString(NoxaLocalizedString(key)); }
std::string textIn(const NoxaTextField* field) { return field->text().toStdString(); }

// The kit's segmented control, told which segment a click lands on.
class ClickableSegments final : public NoxaSegmentedControl {
public:
    explicit ClickableSegments(std::function<void(int)> onSelect) : onSelect_(std::move(onSelect)) {}

protected:
    void mousePressEvent(QMouseEvent* event) override {
        // For example, x = 250 gives 250 / 120 = 2, the third segment.
        const int segment = static_cast<int>(event->position().x()) / kSegmentWidth;
        if (segment < 0 || segment >= segmentCount()) return;
        setSelectedSegment(segment);
        // The selection is set before the callback, which sets it again and shows the matching
        // box.
        onSelect_(segment);
    }

private:
    std::function<void(int)> onSelect_;
};

// Adds a labelled row to the form and returns its field, prefilled from value; secret fields echo
// in Qt's password mode.
NoxaTextField* formField(QFormLayout* form, const char* key, const std::string& value, bool secret = false) {
    auto* field = new NoxaTextField;
    field->setText(QString::fromStdString(value));
    if (secret) field->setEchoMode(QLineEdit::Password);
    form->addRow(new NoxaLabel(localized(key)), field);
    return field;
}

}  // namespace

NoxaVideoUploaderSettingsController::NoxaVideoUploaderSettingsController(std::filesystem::path configPath,
                                                                         CredentialTester tester, QWidget* parent)
    : QDialog(parent),
      uploaderConfig(std::make_shared<NoxaVideoUploaderConfig>(std::move(configPath))),
      tester_(std::move(tester)) {
    setWindowTitle(localized("UPLOADER_MAIN_CAPTION"));
    auto* column = new QVBoxLayout(this);
    auto* mainTitleLabel = new NoxaLabel(localized("UPLOADER_MAIN_CAPTION"));
    QFont titleFont = mainTitleLabel->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.3);
    mainTitleLabel->setFont(titleFont);
    column->addWidget(mainTitleLabel);
    auto* secondaryTitleLabel = new NoxaLabel(localized("UPLOADER_MAIN_DESCRIPTION"));
    secondaryTitleLabel->setWordWrap(true);
    column->addWidget(secondaryTitleLabel);

    // The callback captures this; the control is added to the dialog's layout below, which makes
    // it a child of the dialog.
    auto* segments = new ClickableSegments([this](int segment) { boxSelectionControllerSelected(segment); });
    segments->setSegments({localized("UPLOADER_TAB_LOCATIONS"), localized("UPLOADER_TAB_TIMING"),
                           localized("UPLOADER_TAB_BANDWIDTH")},
                          {kSegmentWidth, kSegmentWidth, kSegmentWidth});
    segments->setFixedSize(3 * kSegmentWidth, 26);
    segmentedController = segments;
    column->addWidget(segmentedController, 0, Qt::AlignHCenter);

    // Locations.
    locationsBox = new QWidget;
    auto* locations = new QVBoxLayout(locationsBox);
    locations->addWidget(new NoxaLabel(localized("UPLOADER_ST_STORAGE_DESCRIPTION")));
    locationPopUpButton = new NoxaPopUpButton;
    for (int64_t index = 0; index < 3; ++index) {
        // Titles come from storageTitleKey by index, so this order must match storageTypeForIndex
        // and the panel rules.
        locationPopUpButton->addItemWithTitle(localized(UploaderFormRules::storageTitleKey(index)), index);
    }
    locations->addWidget(locationPopUpButton);
    amazonBox = new QWidget;
    auto* amazonForm = new QFormLayout(amazonBox);
    amazonBucketTextField = formField(amazonForm, "UPLOADER_ED_S3_BUCKET", uploaderConfig->amazonBucket);
    amazonRegionTextField = formField(amazonForm, "UPLOADER_ED_S3_REGION", uploaderConfig->amazonRegion);
    amazonAccessKeyIDTextField = formField(amazonForm, "UPLOADER_ED_S3_KEY", uploaderConfig->amazonAccessKeyID);
    amazonSecretAccesKeyTextField =
        formField(amazonForm, "UPLOADER_ED_S3_SECRET", uploaderConfig->amazonSharedAccessKey, true);
    validateAWSButton = new NoxaButton(localized("UPLOADER_VALIDATE_CREDENTIALS"));
    validateAWSLabel = new QLabel;
    amazonForm->addRow(validateAWSButton, validateAWSLabel);
    locations->addWidget(amazonBox);
    azureBox = new QWidget;
    auto* azureForm = new QFormLayout(azureBox);
    azureSignatureTextField =
        formField(azureForm, "UPLOADER_ED_AZURE_ACCESS", uploaderConfig->azureSharedAccessSignature, true);
    validateAzureButton = new NoxaButton(localized("UPLOADER_VALIDATE_CREDENTIALS"));
    validateAzureLabel = new QLabel;
    azureForm->addRow(validateAzureButton, validateAzureLabel);
    locations->addWidget(azureBox);
    locations->addStretch(1);
    column->addWidget(locationsBox, 1);

    // Timing.
    timingBox = new QWidget;
    auto* timing = new QVBoxLayout(timingBox);
    timing->addWidget(new NoxaLabel(localized("UPLOADER_CALENDAR_DESCR")));
    timeSelectionVC = new NoxaTimeSelectionGrid;
    // A configuration without a timetable shows an empty one, so every cell starts in the allowed
    // colour.
    timeSelectionVC->setSchedule(uploaderConfig->uploadingSchedule.value_or(NoxaVideoUploaderConfig::Schedule{}));
    timing->addWidget(timeSelectionVC);
    timing->addWidget(
        NoxaTimeSelectionGrid::makeLegend(localized("UPLOADER_ALLOWED"), localized("UPLOADER_BLOCKED")));
    timing->addStretch(1);
    column->addWidget(timingBox, 1);

    // Bandwidth.
    bandwidthBox = new QWidget;
    auto* bandwidth = new QVBoxLayout(bandwidthBox);
    enableThrottlingCheckbox = new NoxaCheckBox(localized("UPLOADER_CB_BANDWIDTH"));
    bandwidth->addWidget(enableThrottlingCheckbox);
    bandwithFieldBox = new QWidget;
    auto* fieldRow = new QHBoxLayout(bandwithFieldBox);
    bandwithField = new NoxaTextField;
    fieldRow->addWidget(bandwithField);
    fieldRow->addWidget(new NoxaLabel(localized("UPLOADER_BANDWIDTH_UNIT")));
    fieldRow->addStretch(1);
    bandwidth->addWidget(bandwithFieldBox);
    bandwidth->addStretch(1);
    column->addWidget(bandwidthBox, 1);

    problemLabel = new QLabel;
    problemLabel->setWordWrap(true);
    column->addWidget(problemLabel);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cancelButton = new NoxaButton(localized("cancel"));
    cancelButton->setIsSecondary(true);
    saveButton = new NoxaButton(localized("save"));
    buttons->addWidget(cancelButton);
    buttons->addWidget(saveButton);
    column->addLayout(buttons);

    const int64_t type = uploaderConfig->storageType;
    // A stored type of 0 or 1 selects that entry; any other value selects the third.
    locationPopUpButton->setSelectedItemIndex(type == 0 || type == 1 ? type : 2);
    enableThrottlingCheckbox->setCheckValue(uploaderConfig->enableBandwidthThrottling ? CheckState::on
                                                                                    : CheckState::off);
    // A limit shows only while throttling is on; a negative one (never a
    // limit) shows as empty.
    if (uploaderConfig->enableBandwidthThrottling && uploaderConfig->bandwidthThrottlingValue >= 0) {
        bandwithField->setText(QString::number(uploaderConfig->bandwidthThrottlingValue));
    }

    locationPopUpButton->setAction([this](NoxaPopUpButton&) { locationButtonChanged(); });
    connect(enableThrottlingCheckbox, &QAbstractButton::clicked, this, [this] { enableThrottlingCheckboxToggle(); });
    connect(saveButton, &QAbstractButton::clicked, this, [this] { saveButtonClick(); });
    connect(cancelButton, &QAbstractButton::clicked, this, [this] { cancelButtonClick(); });
    connect(validateAWSButton, &QAbstractButton::clicked, this, [this] { validateAWSCredentials(); });
    connect(validateAzureButton, &QAbstractButton::clicked, this, [this] { validateAzureCredentials(); });
    // Only these credential fields re-evaluate Save while typing; the bandwidth field and the grid
    // never affect whether Save is allowed.
    for (NoxaTextField* field : {amazonBucketTextField, amazonRegionTextField, amazonAccessKeyIDTextField,
                                 amazonSecretAccesKeyTextField, azureSignatureTextField}) {
        connect(field, &QLineEdit::textChanged, this, [this] { updateSaveButtonState(); });
    }

    // The handlers run here, after all widgets exist and signals are connected. This shows the
    // first box and the form matching the loaded storage, sets Save's initial state and hides the
    // limit field when throttling is off.
    segmentedController->setSelectedSegment(0);
    boxSelectionControllerSelected(0);
    locationButtonChanged();
    enableThrottlingCheckboxToggle();
    resize(720, 440);
}

void NoxaVideoUploaderSettingsController::boxSelectionControllerSelected(int segment) {
    segmentedController->setSelectedSegment(segment);
    QWidget* boxes[] = {locationsBox, timingBox, bandwidthBox};
    // A segment outside 0 to 2 hides all three boxes.
    for (int index = 0; index < 3; ++index) boxes[index]->setVisible(index == segment);
}

void NoxaVideoUploaderSettingsController::locationButtonChanged() {
    const int64_t index = locationPopUpButton->selectedItemIndex();
    amazonBox->setVisible(UploaderFormRules::showsAmazonPanel(index));
    azureBox->setVisible(UploaderFormRules::showsAzurePanel(index));
    updateSaveButtonState();
    // Earlier validation results are cleared whenever the storage choice changes.
    validateAWSLabel->clear();
    validateAzureLabel->clear();
}

void NoxaVideoUploaderSettingsController::enableThrottlingCheckboxToggle() {
    bandwithFieldBox->setVisible(enableThrottlingCheckbox->checkValue() == CheckState::on);
}

void NoxaVideoUploaderSettingsController::updateSaveButtonState() {
    const auto problem = UploaderFormRules::saveProblem(
        locationPopUpButton->selectedItemIndex(),
        {textIn(amazonRegionTextField), textIn(amazonBucketTextField), textIn(amazonAccessKeyIDTextField),
         textIn(amazonSecretAccesKeyTextField)},
        textIn(azureSignatureTextField));
    // Save is enabled exactly when saveProblem finds nothing; the label then hides, and otherwise
    // shows the problem's localized text.
    saveButton->setEnabled(!problem);
    problemLabel->setText(problem ? localized(problem->c_str()) : QString());
    problemLabel->setVisible(problem.has_value());
}

// Copies every credential text, whatever storage is chosen, into the shared configuration without
// writing it. Validation uses this so the tester sees what is typed; Save uses it before writing.
void NoxaVideoUploaderSettingsController::copyCredentialFields() {
    uploaderConfig->amazonRegion = textIn(amazonRegionTextField);
    uploaderConfig->amazonBucket = textIn(amazonBucketTextField);
    uploaderConfig->amazonSharedAccessKey = textIn(amazonSecretAccesKeyTextField);
    uploaderConfig->amazonAccessKeyID = textIn(amazonAccessKeyIDTextField);
    uploaderConfig->azureSharedAccessSignature = textIn(azureSignatureTextField);
}

void NoxaVideoUploaderSettingsController::saveButtonClick() {
    // Re-evaluated here so that a direct call of saveButtonClick also obeys the save rules, not
    // only a click on an enabled button.
    updateSaveButtonState();
    if (!saveButton->isEnabled()) return;
    // For example, index 2 is stored as kSteerwell.
    uploaderConfig->storageType = UploaderFormRules::storageTypeForIndex(locationPopUpButton->selectedItemIndex());
    copyCredentialFields();
    const bool throttling = enableThrottlingCheckbox->checkValue() == CheckState::on;
    uploaderConfig->enableBandwidthThrottling = throttling;
    uploaderConfig->bandwidthThrottlingValue =
        throttling ? UploaderFormRules::limitFromText(bandwithField->text().toStdString()) : -1;
    // All seven weekday keys are written, including those with no blocked hours.
    uploaderConfig->uploadingSchedule = timeSelectionVC->schedule();
    uploaderConfig->save();
    // The dialog closes only after save has returned.
    accept();
}

void NoxaVideoUploaderSettingsController::cancelButtonClick() { reject(); }

void NoxaVideoUploaderSettingsController::validateAWSCredentials() {
    copyCredentialFields();
    // The button stays disabled until the tester reports, so a second test cannot start in the
    // meantime.
    validateAWSButton->setEnabled(false);
    // alive_ is held only by the dialog, so this weak copy expires when the dialog is destroyed,
    // and a late result then touches no widget.
    std::weak_ptr<bool> alive = alive_;
    // The AWS test passes true as the tester's second argument; the Azure test passes false.
    tester_(*uploaderConfig, true, [this, alive](bool valid) {
        if (alive.expired()) return;
        validateAWSButton->setEnabled(true);
        validateAWSLabel->setText(
            localized(valid ? "UPLOADER_VALIDATE_CREDENTIALS_VALID" : "UPLOADER_VALIDATE_CREDENTIALS_INVALID"));
    });
}

void NoxaVideoUploaderSettingsController::validateAzureCredentials() {
    copyCredentialFields();
    validateAzureButton->setEnabled(false);
    std::weak_ptr<bool> alive = alive_;
    // Same flow as the AWS test, with false as the tester's second argument and the Azure button
    // and label.
    tester_(*uploaderConfig, false, [this, alive](bool valid) {
        if (alive.expired()) return;
        validateAzureButton->setEnabled(true);
        validateAzureLabel->setText(
            localized(valid ? "UPLOADER_VALIDATE_CREDENTIALS_VALID" : "UPLOADER_VALIDATE_CREDENTIALS_INVALID"));
    });
}

}  // namespace console
