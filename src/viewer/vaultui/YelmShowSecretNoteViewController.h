#pragma once

#include <QPointer>

#include <functional>
#include <string>

#include "viewer/vault/YelmShowSecretNoteCoordinator.h"
#include "viewer/widgets/NoxaViewController.h"

class QPlainTextEdit;

namespace viewer {

class NoxaButton;

// An opened secure note, read-only, with a close button. The text is
// wiped when the view goes.
//
// Threads: main thread only.
class YelmShowSecretNoteViewController final : public NoxaViewController {
public:
    using Language = std::function<std::string(const std::string&)>;

    explicit YelmShowSecretNoteViewController(Language language, QWidget* parent = nullptr);
    ~YelmShowSecretNoteViewController() override;

    void setClose(std::function<void()> close) { close_ = std::move(close); }
    void cancelButtonTapped() {
        if (close_) close_();
    }
    void applyViewState(const YelmInjectSecretViewState& state);
    // Empties the note view.
    void wipeNote();

    QPlainTextEdit* noteTextView() const { return noteTextView_; }
    NoxaButton* cancelButton() const { return cancelButton_; }

protected:
    void applyTheme() override;
    void applyLocalization() override;

private:
    Language language_;
    std::function<void()> close_;
    QPlainTextEdit* noteTextView_;
    NoxaButton* cancelButton_;
};

// The note sheet as its coordinator sees it; does nothing once the widget
// is gone.
class YelmSecretNoteViewAdapter final : public YelmSecretNoteView {
public:
    explicit YelmSecretNoteViewAdapter(YelmShowSecretNoteViewController* view) : view_(view) {}
    void setClose(std::function<void()> close) override {
        if (view_) view_->setClose(std::move(close));
    }
    void applyViewState(const YelmInjectSecretViewState& state) override {
        if (view_) view_->applyViewState(state);
    }

private:
    QPointer<YelmShowSecretNoteViewController> view_;
};

// For one press: the operations that show the note sheet over the vault
// window and take it away again, wiping its text.
YelmShowSecretNoteCoordinator::Sheet noteSheetOver(const std::function<QWidget*()>& vaultWindow,
                                      YelmShowSecretNoteViewController::Language language);

}  // namespace viewer
