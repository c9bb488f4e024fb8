#pragma once

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include <string>

#include "viewer/input/KeyboardSheetsModel.h"

namespace viewer {

// Told the answer of the do-not-show-again box when the warning ends with
// OK.
class MappingWindowsWarningDelegate {
public:
    virtual ~MappingWindowsWarningDelegate() = default;
    virtual void receivedDontShowAgain(bool ticked) = 0;
};

// A sheet that warns about the keyboard mapping towards a Windows
// computer, with a do-not-show-again box; with another text and without
// the box it asks for the permission that keyboard control mode needs.
// It ends with `MappingWindowsWarningModel::kContinueResponse` (OK) or
// `kStopResponse` (Cancel) as the dialog's result.
//
// Threads: main thread only.
class MappingWindowsWarningController : public QDialog {
public:
    // `delegate` outlives the sheet, or is null.
    explicit MappingWindowsWarningController(MappingWindowsWarningDelegate* delegate, LanguageTexts texts,
                                             QWidget* parent = nullptr);
    MappingWindowsWarningController(MappingWindowsWarningDelegate* delegate, LanguageTexts texts,
                                    const std::string& informativeText, QWidget* parent = nullptr);

    void setHideDontShowAgainCb(bool hide);
    const std::string& informativeTextTranslation() const { return model_.informativeTextTranslation; }
    void setInformativeTextTranslation(const std::string& text);

    // Shows the sheet over its parent window.
    void beginSheet();

    void OkBtnClick();
    void CancelBtnClick();

    QCheckBox* DontShowAgainCb() const { return dontShowAgain_; }
    QLabel* InformativeText() const { return informativeText_; }
    QPushButton* OkBtn() const { return ok_; }
    QPushButton* CancelBtn() const { return cancel_; }

private:
    void applyTexts();

    MappingWindowsWarningDelegate* delegate_;
    LanguageTexts texts_;
    MappingWindowsWarningModel model_;
    QLabel* informativeText_;
    QCheckBox* dontShowAgain_;
    QPushButton* ok_;
    QPushButton* cancel_;
};

}  // namespace viewer
