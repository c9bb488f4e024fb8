#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace viewer {

// The start-up notices of the session window, after each build of the
// session interface: the background-session notice (after the monitors and
// chat buttons are disabled), the Option-key notice, and for a background
// session the shortcuts help. One notice at a time: the series stops at the
// first one shown, its OK moves the series on, and the next build goes on
// from there. A notice whose "don't show again" setting is on counts as not
// shown.
//
// Threads: main thread only.
class StartupNotices {
public:
    // The position in the series.
    static constexpr uint64_t kQuilWarning = 0;
    static constexpr uint64_t kOptionKeyInfo = 1;
    static constexpr uint64_t kShortcutsHelp = 2;
    static constexpr uint64_t kWarningsDone = 3;

    // What the notices need of the session window.
    struct Peers {
        // Whether the session runs in the background (`IsQUIL`).
        std::function<bool()> isBackgroundSession;
        // The viewer's preferences.
        std::function<std::string(const std::string& key)> setting;
        std::function<void(const std::string& key, const std::string& value)> saveSetting;
        // The background session's buttons that do not apply to it.
        std::function<void()> disableMonitorsAndChat;
        // A notice with its OK button; OK answers with the state of the
        // "don't show again" box.
        std::function<void(const std::string& text, std::function<void(bool dontShowAgain)> onOk)> showNotice;
        // The shortcuts help sheet.
        std::function<void()> showShortcutsHelp;
        // Runs the task once the current event has been handled, while the
        // window lives.
        std::function<void(std::function<void()> task)> later;
    };

    explicit StartupNotices(Peers peers);

    // Shows the next notice of the series, or moves on to the one after.
    void showNext();
    bool showQUILWarning();
    bool showOptionKeyInfo();
    // The shortcuts help at start, unless its setting says "0"; counts as
    // shown in either case.
    bool showShortcutsMessage();
    uint64_t warningType() const { return warningType_; }

private:
    // Shows `text` unless the setting `settingsKey` reads as YES.
    bool showWarningMessage(const std::string& text, const std::string& settingsKey);
    // The OK of notice number `message`: only the notice shown last stores
    // its "don't show again".
    void onDidSelectedAffirmativeButton(uint64_t message, bool dontShowAgain);

    const Peers peers_;
    uint64_t warningType_ = kQuilWarning;
    // The number of the notice shown last (0 before the first).
    uint64_t warningMessage_ = 0;
};

}  // namespace viewer
