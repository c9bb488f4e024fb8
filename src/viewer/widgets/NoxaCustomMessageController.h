#pragma once

#include <QDialog>
#include <QPointer>

#include <functional>
#include <string>

class QCheckBox;
class QLabel;

namespace viewer {

class NoxaButton;
class NoxaCustomMessageController;

// Hears the technician's choice in a message sheet.
class NoxaCustomMessageDelegate {
public:
    virtual ~NoxaCustomMessageDelegate() = default;
    virtual void onDidSelectedAffirmativeButton(NoxaCustomMessageController& controller, bool dontShowAgain) = 0;
    virtual void onDidSelectedNegativeButton(NoxaCustomMessageController& controller) = 0;
};

// A message sheet on the session window with an affirmative button and a
// "do not show this again" box. Its texts are applied when its window is
// first built, so each message takes a new controller.
//
// Threads: main thread only.
class NoxaCustomMessageController {
public:
    // Neither is owned: the delegate and window outlive the sheet, or the
    // sheet is dropped first. `lookup` translates language keys.
    NoxaCustomMessageController(NoxaCustomMessageDelegate* delegate, QWidget* mainWindow,
                                std::function<std::string(const std::string&)> lookup);
    ~NoxaCustomMessageController();

    void show(const std::string& message, const std::string& affirmativeText);
    // Changes the message of a sheet already shown.
    void setMessage(const std::string& message);

    // The sheet's window, built on first use.
    QDialog* window();
    NoxaButton* affirmativeBtn() { return affirmativeBtn_; }
    NoxaButton* negativeBtn() { return negativeBtn_; }
    QCheckBox* dontShowAgain() { return dontShowAgain_; }
    QLabel* informativeText() { return informativeText_; }

private:
    void windowDidLoad();
    void layOut();
    void affirmativeBtnClick();
    void negativeBtnClick();

    bool bHideNegativeButton = false;
    NoxaCustomMessageDelegate* delegate_;
    QPointer<QWidget> mainWindow_;
    std::function<std::string(const std::string&)> lookup_;
    QPointer<QDialog> window_;
    QLabel* informativeText_ = nullptr;
    QCheckBox* dontShowAgain_ = nullptr;
    NoxaButton* affirmativeBtn_ = nullptr;
    NoxaButton* negativeBtn_ = nullptr;
    std::string informativeTextTranslation;
    std::string affirmativeTextTranslation;
    std::string negativeTextTranslation;
};

}  // namespace viewer
