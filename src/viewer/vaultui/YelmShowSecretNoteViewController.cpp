/*
 * Shows a secure note read-only in a sheet over the vault window and wipes its text when the sheet
 * closes or the view is destroyed. applyViewState fills the text only from a non-empty byte value.
 * noteSheetOver builds the present and dismiss closures. These share two guarded pointers, to the
 * dialog and to the view. Present creates the view, opens it through presentFormSheet and passes
 * an adapter to the completion. Dismiss wipes the text, closes the dialog and clears both
 * pointers.
 */
#include "viewer/vaultui/YelmShowSecretNoteViewController.h"

#include <QDialog>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QVBoxLayout>

#include "viewer/vaultui/YelmFormSheet.h"
#include "viewer/widgets/ButtonStates.h"
#include "viewer/widgets/NoxaButton.h"

namespace viewer {

YelmShowSecretNoteViewController::YelmShowSecretNoteViewController(Language language, QWidget* parent)
    : NoxaViewController(parent),
      language_(std::move(language)),
      noteTextView_(new QPlainTextEdit(this)),
      cancelButton_(new NoxaButton(this)) {
    setObjectName("YelmShowSecretNoteViewController");
    noteTextView_->setReadOnly(true);
    // The text can be selected and copied but not edited.
    noteTextView_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Not kept for undo: the text goes with the view.
    noteTextView_->setUndoRedoEnabled(false);
    cancelButton_->addTarget([this] { cancelButtonTapped(); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cancelButton_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(noteTextView_, 1);
    layout->addLayout(buttons);
    // This is the starting size of the sheet; the layout gives all extra height to the text.
    resize(460, 320);
}

// Destroying the view wipes the note too, not only an explicit dismiss.
YelmShowSecretNoteViewController::~YelmShowSecretNoteViewController() { wipeNote(); }

void YelmShowSecretNoteViewController::applyTheme() { cancelButton_->applyTextBasedSettings(); }

void YelmShowSecretNoteViewController::applyLocalization() {
    const std::string key = "secret-vault.button.title.cancel";
    const QString title = QString::fromStdString(language_ ? language_(key) : key);
    cancelButton_->setTitle(title, kButtonStateNormal);
    cancelButton_->setMinimumWidth(QFontMetrics(cancelButton_->font()).horizontalAdvance(title) + 24);
}

void YelmShowSecretNoteViewController::applyViewState(const YelmInjectSecretViewState& state) {
    loadViewIfNeeded();
    const auto* text = std::get_if<std::shared_ptr<const noxa::SecretBytes>>(&state.secretValue);
    // Any other variant, a null pointer or empty bytes leaves the current text unchanged.
    if (!text || !*text || (*text)->empty()) return;
    // The bytes are decoded as UTF-8 using their explicit size, so they need no terminating zero.
    noteTextView_->setPlainText(QString::fromUtf8(reinterpret_cast<const char*>((*text)->data()),
                                                  static_cast<qsizetype>((*text)->size())));
}

void YelmShowSecretNoteViewController::wipeNote() {
    // Overwrite before clearing so the document's own buffer holds no copy.
    const qsizetype length = noteTextView_->document()->characterCount();
    // characterCount includes the document's final paragraph separator, so "abc" is overwritten
    // with 4 spaces.
    if (length > 0) noteTextView_->setPlainText(QString(length, QChar(' ')));
    noteTextView_->clear();
}

YelmShowSecretNoteCoordinator::Sheet noteSheetOver(const std::function<QWidget*()>& vaultWindow,
                                      YelmShowSecretNoteViewController::Language language) {
    // Both closures share these pointers, which turn null when the dialog or the view is deleted.
    auto sheet = std::make_shared<QPointer<QDialog>>();
    auto view = std::make_shared<QPointer<YelmShowSecretNoteViewController>>();
    YelmShowSecretNoteCoordinator::Sheet operations;
    operations.present = [vaultWindow, language, sheet, view](
                             std::function<void(std::shared_ptr<YelmSecretNoteView>)> completion) {
        // The view is created without a parent; presentFormSheet moves it into the dialog.
        auto* note = new YelmShowSecretNoteViewController(language);
        *view = note;
        auto adapter = std::make_shared<YelmSecretNoteViewAdapter>(note);
        // Closing by the window is the close button.
        *sheet = presentFormSheet(vaultWindow ? vaultWindow() : nullptr, note, QString(), [view] {
            if (*view) (*view)->cancelButtonTapped();
        });
        // The coordinator receives an adapter that does nothing once the view is gone.
        if (completion) completion(adapter);
    };
    operations.dismiss = [sheet, view](std::function<void()> completion) {
        // The wipe has to come before dismissFormSheet, which schedules the view's deletion along
        // with the dialog.
        if (*view) (*view)->wipeNote();
        dismissFormSheet(*sheet);
        *sheet = nullptr;
        *view = nullptr;
        // The completion runs even when no sheet was shown, since dismissFormSheet does nothing
        // for a null dialog.
        if (completion) completion();
    };
    return operations;
}

}  // namespace viewer
