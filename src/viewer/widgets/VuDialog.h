#pragma once

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "viewer/widgets/DialogRules.h"

class QMessageBox;

namespace viewer {

// The viewer's alert sheets on a window: one or two buttons, and the
// session error dialog whose buttons may open web addresses and close the
// session. Answers are 1000 for the first button and 1001 for the second.
//
// Threads: main thread only.
class VuDialog {
public:
    using Completion = std::function<void(int64_t response)>;
    // Looks a language key up; the kit does not know the language table.
    using TextLookup = std::function<std::string(const std::string& key)>;

    // Process-wide: the language lookup (the key itself until one is
    // installed). Web addresses open through `platform::URLOpener`, or the
    // desktop's browser when none is installed.
    static void installTextLookup(TextLookup lookup);

    // The dialogs name the question mark; a message that `warns` carries
    // the caution sign instead.
    static QMessageBox* ShowDialogOneButton(const std::string& message, const std::optional<std::string>& informative,
                                            const std::string& button, QWidget* window, Completion completion,
                                            bool warns = false);
    static QMessageBox* ShowDialogTwoButton(const std::string& message, const std::optional<std::string>& informative,
                                            const std::string& button1, const std::string& button2, QWidget* window,
                                            Completion completion, bool warns = false);
    // Nothing without an error record. `closeSession` is asked to end the
    // session after the answer when `closeOnClick` is set.
    static QMessageBox* ShowDialog(const SessionErrorTexts* error, QWidget* window, std::function<void()> closeSession,
                                   bool closeOnClick);

    // Callers set this around the dialogs they show.
    static bool getDialogIsShowing();
    static void setDialogIsShowing(bool showing);
};

}  // namespace viewer
