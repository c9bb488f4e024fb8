#pragma once

#include <QWidget>

#include <functional>

#include "viewer/session/SessionRecords.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace viewer {

// The request-details form: a caption and an input for each of the
// customer's name, e-mail, customer number, computer name, domain,
// problem description and the technician's notes, and a Save button.
//
// Threads: main thread only.
class NoxaRequestDetailsView final : public QWidget {
public:
    explicit NoxaRequestDetailsView(QWidget* parent = nullptr);

    // Fills the inputs, an empty text for each missing value.
    void setRequestDetailsModel(const RequestDetailsModel& model);
    // A new model of the inputs' current texts.
    RequestDetailsModel requestDetailsModel() const;
    // Save hands the form's model over.
    void setOnSave(std::function<void(const RequestDetailsModel&)> onSave) { onSave_ = std::move(onSave); }

    // For tests.
    QLineEdit* tfInputName() const { return tfInputName_; }
    QLineEdit* tfInputEmail() const { return tfInputEmail_; }
    QLineEdit* tfInputCustomer() const { return tfInputCustomer_; }
    QLineEdit* tfInputComputerName() const { return tfInputComputerName_; }
    QLineEdit* tfInputDomain() const { return tfInputDomain_; }
    QLineEdit* tfInputProblemDescription() const { return tfInputProblemDescription_; }
    QLineEdit* tfInputNotes() const { return tfInputNotes_; }
    QPushButton* btnSave() const { return btnSave_; }

private:
    void saveButtonClicked();

    QLineEdit* tfInputName_ = nullptr;
    QLineEdit* tfInputEmail_ = nullptr;
    QLineEdit* tfInputCustomer_ = nullptr;
    QLineEdit* tfInputComputerName_ = nullptr;
    QLineEdit* tfInputDomain_ = nullptr;
    QLineEdit* tfInputProblemDescription_ = nullptr;
    QLineEdit* tfInputNotes_ = nullptr;
    QPushButton* btnSave_ = nullptr;
    std::function<void(const RequestDetailsModel&)> onSave_;
};

}  // namespace viewer
