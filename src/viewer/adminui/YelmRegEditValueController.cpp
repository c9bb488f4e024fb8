#include "viewer/adminui/YelmRegEditValueController.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <fmt/format.h>

#include "noxautils/log/Log.h"
#include "noxautils/uiqt/AlertIcons.h"
#include "noxautils/uiqt/QtText.h"
#include "viewer/admin/YelmRegEditSources.h"

namespace viewer {

namespace {
using noxa::ui::toQString;
}  // namespace

QValidator::State RegEditNumberValidator::validate(QString& input, int& /*position*/) const {
    const bool accepted = scenario_.acceptCandidate(input.toStdString());
    noxa::log::info("YelmRegEditIntegerValueController - {}",
                    scenario_.IsValueOutOfRange() ? "Value out of range!!" : "Value is valid...");
    return accepted ? Acceptable : Invalid;
}

YelmRegEditValueController* YelmRegEditValueController::createWithValue(const YelmRegEditValueEntity& value,
                                                                        const RegEditEditorKind& kind,
                                                                        QWidget* parent) {
    switch (kind.editor) {
        case RegEditEditorKind::PlainString:
            return new YelmRegEditPlainStringValueController(value, kind.typeTitle, parent);
        case RegEditEditorKind::MultiString:
            return new YelmRegEditStringValueController(value, kind.typeTitle, parent);
        case RegEditEditorKind::Integer: return new YelmRegEditIntegerValueController(value, kind, parent);
        case RegEditEditorKind::Binary: return new YelmRegEditBinaryValueController(value, kind.typeTitle, parent);
    }
    return nullptr;
}

YelmRegEditValueController::YelmRegEditValueController(const YelmRegEditValueEntity& value,
                                                       const std::string& typeTitle, QWidget* parent)
    : QDialog(parent), value_(value), typeTitle_(typeTitle) {
    setWindowTitle(toQString(fmt::format("Edit {}", typeTitle)));
    setWindowModality(Qt::WindowModal);
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("Value name:"), this));
    auto* name = new QLineEdit(toQString(value.name), this);
    name->setObjectName("nameTextField");
    name->setReadOnly(true);
    layout->addWidget(name);
    layout->addWidget(new QLabel(tr("Value data:"), this));
    body_ = new QVBoxLayout;
    layout->addLayout(body_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setAutoDefault(false);
    buttons->button(QDialogButtonBox::Cancel)->setAutoDefault(false);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { apply(); });
    connect(buttons, &QDialogButtonBox::rejected, this, [this] { cancelEditing(); });
    layout->addWidget(buttons);
    resize(420, sizeHint().height());
}

void YelmRegEditValueController::setDataField(QWidget* field) {
    field->setObjectName("valueTextView");
    body_->addWidget(field);
}

platform::AsyncTask<std::string> YelmRegEditValueController::perform() {
    source_ = platform::AsyncSource<std::string>();
    return source_.task();
}

void YelmRegEditValueController::finish(std::string data) {
    if (source_.trySetValue(std::move(data))) QDialog::accept();
}

void YelmRegEditValueController::cancelEditing() { reject(); }

void YelmRegEditValueController::reject() {
    // Escape, the window's close button and Cancel all end here. The
    // dialog's own reject hides it; a plain close() would come back here
    // through the close event and be refused, leaving the editor open.
    source_.trySetCancelled();
    QDialog::reject();
}

YelmRegEditPlainStringValueController::YelmRegEditPlainStringValueController(const YelmRegEditValueEntity& value,
                                                                             const std::string& typeTitle,
                                                                             QWidget* parent)
    : YelmRegEditValueController(value, typeTitle, parent), field_(new QLineEdit(toQString(value.data), this)) {
    // One line: Return applies.
    connect(field_, &QLineEdit::returnPressed, this, [this] { apply(); });
    setDataField(field_);
}

void YelmRegEditPlainStringValueController::apply() { finish(field_->text().toStdString()); }

YelmRegEditStringValueController::YelmRegEditStringValueController(const YelmRegEditValueEntity& value,
                                                                   const std::string& typeTitle, QWidget* parent)
    : YelmRegEditValueController(value, typeTitle, parent), field_(new QPlainTextEdit(toQString(value.data), this)) {
    // Return starts a new line: every line is one string.
    setDataField(field_);
}

void YelmRegEditStringValueController::apply() { finish(field_->toPlainText().toStdString()); }

YelmRegEditIntegerValueController::YelmRegEditIntegerValueController(const YelmRegEditValueEntity& value,
                                                                     const RegEditEditorKind& kind, QWidget* parent)
    : YelmRegEditValueController(value, kind.typeTitle, parent),
      scenario_(kind.maximum),
      field_(new QLineEdit(this)),
      decimalStyleButton_(new QRadioButton(tr("Decimal"), this)),
      hexadecimalStyleButton_(new QRadioButton(tr("Hexadecimal"), this)) {
    setDataField(field_);
    auto* styles = new QHBoxLayout;
    styles->addWidget(hexadecimalStyleButton_);
    styles->addWidget(decimalStyleButton_);
    styles->addStretch();
    static_cast<QVBoxLayout*>(layout())->insertLayout(layout()->count() - 1, styles);
    decimalStyleButton_->setChecked(true);
    connect(decimalStyleButton_, &QRadioButton::clicked, this, [this] { applyDecimalStyle(); });
    connect(hexadecimalStyleButton_, &QRadioButton::clicked, this, [this] { applyHexadecimalStyle(); });
    connect(field_, &QLineEdit::returnPressed, this, [this] { apply(); });
    field_->setValidator(new RegEditNumberValidator(scenario_, this));
    askTruncate = [this](const std::string& message) {
        QMessageBox box(QMessageBox::NoIcon, tr("RegEdit Warning"), tr("RegEdit Warning"),
                        QMessageBox::Ok | QMessageBox::Cancel, this);
        noxa::ui::setAlertIcon(box, noxa::ui::alertIcon(noxa::ui::AlertStyle::warning, {}, /*warns=*/true));
        box.setInformativeText(toQString(message));
        return box.exec() == QMessageBox::Ok;
    };
    setValueData(value.data);
}

void YelmRegEditIntegerValueController::setValueData(const std::string& text) {
    scenario_.setValue(text);
    // The field shows what the scenario holds; the validator is not asked.
    field_->setText(toQString(scenario_.valueRepresentation() == YelmRegEditNumValueScenario::Hexadecimal &&
                                      !text.empty()
                                  ? scenario_.formattedString()
                                  : text));
}

void YelmRegEditIntegerValueController::applyDecimalStyle() {
    hexadecimalStyleButton_->setChecked(false);
    decimalStyleButton_->setChecked(true);
    scenario_.setValueRepresentation(YelmRegEditNumValueScenario::Decimal);
    field_->setText(toQString(scenario_.value()));
}

void YelmRegEditIntegerValueController::applyHexadecimalStyle() {
    decimalStyleButton_->setChecked(false);
    hexadecimalStyleButton_->setChecked(true);
    const std::string decimal = scenario_.value();
    scenario_.setValueRepresentation(YelmRegEditNumValueScenario::Hexadecimal);
    field_->setText(toQString(YelmRegEditNumValueScenario::hexString(decimal)));
    scenario_.setValue(decimal);
}

void YelmRegEditIntegerValueController::apply() {
    if (const auto result = scenario_.resultText(value_.type)) {
        finish(*result);
        return;
    }
    const std::string message = fmt::format(
        "The value entered is greater than the maximum value of a {}. Should the value be truncated in order to "
        "continue?",
        typeTitle_);
    if (askTruncate && askTruncate(message)) {
        setValueData(fmt::format("{}", scenario_.maximum()));
    } else {
        cancelEditing();
    }
}

YelmRegEditBinaryValueController::YelmRegEditBinaryValueController(const YelmRegEditValueEntity& value,
                                                                   const std::string& typeTitle, QWidget* parent)
    : YelmRegEditValueController(value, typeTitle, parent),
      field_(new QPlainTextEdit(toQString(YelmRegEditValuesDataSource::binToHexString(value.data)), this)) {
    QFont fixed("Monospace");
    fixed.setStyleHint(QFont::TypeWriter);
    field_->setFont(fixed);
    setDataField(field_);
}

void YelmRegEditBinaryValueController::apply() {
    const auto data = regEditBinaryDataFromHex(field_->toPlainText().toStdString());
    if (!data) {
        noxa::log::info("YelmRegEditBinaryValueController::apply - the text is not whole hexadecimal pairs");
        return;
    }
    finish(*data);
}

}  // namespace viewer
