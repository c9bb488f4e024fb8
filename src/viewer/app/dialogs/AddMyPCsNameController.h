#pragma once

#include <QDialog>

#include <functional>
#include <optional>
#include <string>

class QLabel;
class QLineEdit;

namespace viewer {

class NoxaButton;

// The sheet over the session window that asks the name under which the
// remote computer joins the technician's computers. OK hands the name
// over, Cancel hands over none; both close the sheet and clear the name.
//
// Threads: main thread only.
class AddMyPCsNameController final : public QDialog {
public:
    using Completion = std::function<void(std::optional<std::string> name)>;

    explicit AddMyPCsNameController(QWidget* mainWindow);

    // Shows the sheet; `onComplete` gets its answer once.
    void showView(Completion onComplete);

    QLabel* informativeText() const { return informativeText_; }
    QLineEdit* nameField() const { return nameField_; }
    NoxaButton* okButton() const { return okButton_; }
    NoxaButton* cancelButton() const { return cancelButton_; }

private:
    void finish(std::optional<std::string> name);

    QLabel* informativeText_ = nullptr;
    QLineEdit* nameField_ = nullptr;
    NoxaButton* okButton_ = nullptr;
    NoxaButton* cancelButton_ = nullptr;
    Completion onComplete_;
};

}  // namespace viewer
