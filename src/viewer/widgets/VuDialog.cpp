/*
 * Builds the viewer's alerts on QMessageBox and opens them without blocking, then reports the
 * pressed button to a completion as a number counted up from the first-button answer. The
 * one-button, two-button and session error forms all go through beginSheet, which sets the icon,
 * background, buttons and modality and wires the finished signal. The session form first turns a
 * SessionErrorDialogPlan into translated button titles. Its completion opens the chosen web
 * address and may close the session. A process-wide text lookup translates the plan's keys, and a
 * process-wide flag records whether a dialog is showing.
 */
#include "viewer/widgets/VuDialog.h"

#include <QAbstractButton>
#include <QDesktopServices>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

#include <atomic>
#include <exception>
#include <vector>

#include "noxautils/log/Log.h"
#include "noxautils/uiqt/AlertIcons.h"
#include "noxautils/uiqt/QtText.h"
#include "noxautils/uiqt/UiExtensions.h"
#include "platform/Locked.h"
#include "platform/URLOpener.h"

namespace viewer {

namespace {

constexpr uint32_t kAlertBackground = 0xF5F8FB;

// Only getDialogIsShowing and setDialogIsShowing touch this flag, and nothing here sets it when an
// alert opens or closes, so it is true only while callers keep it so.
std::atomic<bool> dialogIsShowing{false};

// A function-local static is built on first use, whatever order static initialisation takes across
// files.
platform::Locked<VuDialog::TextLookup>& textLookup() {
    static platform::Locked<VuDialog::TextLookup> lookup;
    return lookup;
}

// The installed lookup is called through a local copy. When no lookup is installed, or the
// installed function is empty, the key comes back unchanged.
std::string translate(const std::string& key) {
    const auto lookup = textLookup().get();
    return lookup ? lookup(key) : key;
}

using noxa::ui::toQString;

// The session error dialog's picture.
constexpr const char* kSessionErrorPicture = "btn-warning";

noxa::ui::AlertIcon dialogIcon(bool warns) {
    return noxa::ui::alertIcon(noxa::ui::AlertStyle::warning, kDialogPicture, warns);
}

// Builds the alert and begins it as a sheet on `window`; the completion
// gets 1000 + the index of the button pressed.
QMessageBox* beginSheet(const std::string& message, const std::optional<std::string>& informative,
                        const std::vector<std::string>& buttons, noxa::ui::AlertIcon icon, QWidget* window,
                        VuDialog::Completion completion) {
    auto* alert = new QMessageBox(QMessageBox::NoIcon, QString(), toQString(message), QMessageBox::NoButton, window);
    noxa::ui::setAlertIcon(*alert, icon);
    // The alert deletes itself once closed, so the returned pointer must not be used after the
    // answer arrives.
    alert->setAttribute(Qt::WA_DeleteOnClose);
    if (alertShowsInformativeText(informative)) alert->setInformativeText(toQString(*informative));
    QPalette palette = alert->palette();
    palette.setColor(QPalette::Window, noxa::ui::toQColor(noxa::ui::colorWithHex(kAlertBackground)));
    alert->setPalette(palette);
    alert->setAutoFillBackground(true);
    std::vector<QAbstractButton*> added;
    for (size_t index = 0; index < buttons.size(); ++index) {
        // The second button is the one Escape answers, as with the
        // desktop's own two-button alerts.
        added.push_back(alert->addButton(toQString(buttons[index]),
                                         index == 0 ? QMessageBox::AcceptRole : QMessageBox::RejectRole));
    }
    // Without a window there is nothing to attach the sheet to, so the alert blocks the whole
    // application instead.
    alert->setWindowModality(window != nullptr ? Qt::WindowModal : Qt::ApplicationModal);
    QObject::connect(alert, &QMessageBox::finished, alert,
                     [alert, added, completion = std::move(completion)](int) {
                         // Starts from the last button's answer, so closing the alert without
                         // clicking an added button counts as the last button: 1001 with two
                         // buttons, 1000 with one.
                         int64_t response = kAlertFirstButtonReturn + static_cast<int64_t>(added.size()) - 1;
                         for (size_t index = 0; index < added.size(); ++index) {
                             if (alert->clickedButton() == added[index]) {
                                 response = kAlertFirstButtonReturn + static_cast<int64_t>(index);
                             }
                         }
                         // An empty completion is allowed; the alert then just closes.
                         if (completion) completion(response);
                     });
    alert->open();
    return alert;
}

}  // namespace

void VuDialog::installTextLookup(TextLookup lookup) { textLookup().set(std::move(lookup)); }

QMessageBox* VuDialog::ShowDialogOneButton(const std::string& message, const std::optional<std::string>& informative,
                                           const std::string& button, QWidget* window, Completion completion,
                                           bool warns) {
    // If building the alert throws, nothing is shown, the failure is logged, the completion is
    // never called and the caller gets null.
    try {
        return beginSheet(message, informative, {button}, dialogIcon(warns), window, std::move(completion));
    } catch (const std::exception& exception) {
        noxa::log::info("VuDialog::ShowDialogOneButton - Error: {}", exception.what());
        return nullptr;
    }
}

QMessageBox* VuDialog::ShowDialogTwoButton(const std::string& message, const std::optional<std::string>& informative,
                                           const std::string& button1, const std::string& button2, QWidget* window,
                                           Completion completion, bool warns) {
    try {
        return beginSheet(message, informative, {button1, button2}, dialogIcon(warns), window, std::move(completion));
    } catch (const std::exception& exception) {
        noxa::log::info("VuDialog::ShowDialogTwoButton - Error: {}", exception.what());
        return nullptr;
    }
}

QMessageBox* VuDialog::ShowDialog(const SessionErrorTexts* error, QWidget* window, std::function<void()> closeSession,
                                  bool closeOnClick) {
    // A null record opens nothing, and closeSession is dropped uncalled.
    if (error == nullptr) return nullptr;
    try {
        SessionErrorDialogPlan plan(*error);
        std::vector<std::string> titles;
        // Titles are translated in plan order, so the button at index i answers with the plan's
        // i-th key when the response comes back.
        for (const auto& key : plan.buttonKeys()) titles.push_back(translate(key));
        auto answer = [plan, closeSession = std::move(closeSession), closeOnClick](int64_t response) {
            if (const auto address = plan.addressForResponse(response)) {
                // The platform opener is tried first; the desktop's default handler gets the
                // address only when that reports failure.
                if (!platform::URLOpener::open(*address)) QDesktopServices::openUrl(QUrl(toQString(*address)));
            }
            // Runs after any address has been opened, and for every answer, including answers that
            // carry no address.
            if (closeOnClick && closeSession) closeSession();
        };
        return beginSheet(plan.message(), std::nullopt, titles,
                          noxa::ui::alertIcon(noxa::ui::AlertStyle::warning, kSessionErrorPicture), window,
                          std::move(answer));
    } catch (const std::exception& exception) {
        noxa::log::info("VuDialog::ShowDialog - Exception: {}", exception.what());
        return nullptr;
    }
}

bool VuDialog::getDialogIsShowing() { return dialogIsShowing.load(); }
void VuDialog::setDialogIsShowing(bool showing) { dialogIsShowing.store(showing); }

}  // namespace viewer
