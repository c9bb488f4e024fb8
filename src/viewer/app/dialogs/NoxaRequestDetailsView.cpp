/*
 * Shows a request's details as seven labelled text fields and a Save button.
 * setRequestDetailsModel copies a model into the fields, requestDetailsModel reads them back, and
 * Save passes the read-back model to onSave_. Labels are looked up once at construction and are
 * not refreshed afterwards.
 */
#include "viewer/app/dialogs/NoxaRequestDetailsView.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "noxautils/uiqt/QtText.h"
#include "viewer/app/config/VuLanguage.h"

namespace viewer {

namespace {

using noxa::ui::toQString;

// A detail without a value shows as an empty field.
void fill(QLineEdit* field, const OptionalText& value) { field->setText(toQString(value.value_or(""))); }

std::string textOf(const QLineEdit* field) { return field->text().toStdString(); }

}  // namespace

NoxaRequestDetailsView::NoxaRequestDetailsView(QWidget* parent) : QWidget(parent) {
    setObjectName("NoxaRequestDetailsView");
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout();
    // The field is a reference to the member pointer, so each call stores the new edit in its
    // member; rows appear in the order of the calls.
    const auto add = [&](const char* key, QLineEdit*& field, const char* name) {
        field = new QLineEdit(this);
        field->setObjectName(name);
        form->addRow(new QLabel(toQString(VuLanguage::get(key)), this), field);
    };
    add("name_", tfInputName_, "tfInputName");
    add("email_request_details", tfInputEmail_, "tfInputEmail");
    add("customer", tfInputCustomer_, "tfInputCustomer");
    add("computer_name_request_details", tfInputComputerName_, "tfInputComputerName");
    add("domain", tfInputDomain_, "tfInputDomain");
    add("problem_description", tfInputProblemDescription_, "tfInputProblemDescription");
    add("chat.notes.header.label", tfInputNotes_, "tfInputNotes");
    layout->addLayout(form);
    // The save caption is upper-cased and the flat button sits at the right edge below the form.
    btnSave_ = new QPushButton(toQString(VuLanguage::get("save")).toUpper(), this);
    btnSave_->setFlat(true);
    layout->addWidget(btnSave_, 0, Qt::AlignRight);
    connect(btnSave_, &QPushButton::clicked, this, [this] { saveButtonClicked(); });
}

void NoxaRequestDetailsView::setRequestDetailsModel(const RequestDetailsModel& model) {
    fill(tfInputName_, model.Name);
    fill(tfInputEmail_, model.Email);
    fill(tfInputCustomer_, model.CustomerNumber);
    fill(tfInputComputerName_, model.ComputerName);
    fill(tfInputDomain_, model.Domain);
    fill(tfInputProblemDescription_, model.ProblemDescription);
    fill(tfInputNotes_, model.Notes);
}

RequestDetailsModel NoxaRequestDetailsView::requestDetailsModel() const {
    RequestDetailsModel model;
    // Every detail comes back set, so one that was none before is returned as an empty text after
    // a round trip.
    model.Name = textOf(tfInputName_);
    model.Email = textOf(tfInputEmail_);
    model.CustomerNumber = textOf(tfInputCustomer_);
    model.ComputerName = textOf(tfInputComputerName_);
    model.Domain = textOf(tfInputDomain_);
    model.ProblemDescription = textOf(tfInputProblemDescription_);
    model.Notes = textOf(tfInputNotes_);
    return model;
}

void NoxaRequestDetailsView::saveButtonClicked() {
    // Without a save handler a click does nothing.
    if (onSave_) onSave_(requestDetailsModel());
}

}  // namespace viewer
