#pragma once

#include <QPointer>

#include <functional>
#include <optional>
#include <string>

#include "viewer/vault/YelmAddSecretCoordinator.h"
#include "viewer/widgets/NoxaViewController.h"

class QLineEdit;
class QVBoxLayout;

namespace viewer {

class NoxaButton;
class YelmPasswordView;

// The frame of the add forms: the secret's name, the vault password, and
// the done and cancel buttons. Each form adds its own fields to
// `formLayout` and shows its state through `applyViewState`.
//
// Threads: main thread only.
class YelmSecretEditViewController : public NoxaViewController {
public:
    using Language = std::function<std::string(const std::string&)>;

    explicit YelmSecretEditViewController(Language language, QWidget* parent = nullptr);

    void setClose(std::function<void()> close) { close_ = std::move(close); }
    void setDone(std::function<void()> done) { done_ = std::move(done); }
    // The base shows nothing; each form shows its own fields.
    virtual void applyViewState(const YelmAddSecretViewState& /*state*/) {}
    // Hands the form's record to `formUpdated` after every edit of an
    // input, with that input's whole text in its field. The base observes
    // the name and the vault password.
    virtual void bindFormData(std::function<void(const YelmSecretFormData&)> formUpdated);
    // Empties every input that may hold a secret.
    virtual void wipeInputs();

    void cancelButtonTapped();
    void addButtonTapped();

    QLineEdit* secretNameTextField() const { return secretNameTextField_; }
    YelmPasswordView* vaultPasswordView() const { return vaultPasswordView_; }
    NoxaButton* doneButton() const { return doneButton_; }
    NoxaButton* cancelButton() const { return cancelButton_; }
    bool errorShown() const { return errorShown_; }

protected:
    void applyTheme() override;
    void applyLocalization() override;
    // The shared part of a form's state: the name, the vault password when
    // kept, the done button, the inputs and the error look. The form's own
    // inputs follow `inputsEnabled`.
    YelmSecretEditLook applyCommonState(const YelmAddSecretViewState& state);
    QString text(const std::string& key) const;
    // Widens the buttons to their titles.
    void fitButtonWidths();
    // The record of the last applied state with one field changed.
    YelmSecretFormData editedRecord(const std::function<void(YelmSecretFormData&)>& edit) const;
    // Runs on every edit of the form's own inputs, once bound.
    std::function<void(const YelmSecretFormData&)> formUpdated_;

    QVBoxLayout* formLayout_;

private:
    Language language_;
    std::function<void()> close_;
    std::function<void()> done_;
    std::optional<YelmAddSecretViewState> previousState_;
    bool errorShown_ = false;
    QLineEdit* secretNameTextField_;
    YelmPasswordView* vaultPasswordView_;
    NoxaButton* doneButton_;
    NoxaButton* cancelButton_;
};

// A form as its coordinator sees it; does nothing once the widget is gone.
class YelmSecretEditViewAdapter final : public YelmSecretEditView {
public:
    explicit YelmSecretEditViewAdapter(YelmSecretEditViewController* view) : view_(view) {}
    void setClose(std::function<void()> close) override {
        if (view_) view_->setClose(std::move(close));
    }
    void setDone(std::function<void()> done) override {
        if (view_) view_->setDone(std::move(done));
    }
    void applyViewState(const YelmAddSecretViewState& state) override {
        if (view_) view_->applyViewState(state);
    }

private:
    QPointer<YelmSecretEditViewController> view_;
};

}  // namespace viewer
