/*
 * Serves as a ViewerController::View for tests, turning each instruction worth checking into a
 * string appended to `calls` in arrival order, while drawing, cursor and layout calls are ignored.
 * Sheets and warnings keep their button handlers so a test can answer them later. showAlert stores
 * the end handler and marks an alert open, press fires it with a button code, and endAlert drops
 * it unrun. `count` tallies records by prefix. `transfersPending` is a switch the test sets and
 * cancelAllFileTransfers clears.
 */
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "viewer/app/sessionwindow/ViewerController.h"

namespace test::app {

using viewer::ViewerController;

// What the window was told, in order; the open sheet and its handler.
class RecordingView : public ViewerController::View {
public:
    void show(bool) override { calls.push_back("show"); }
    void hideWindow() override { calls.push_back("hideWindow"); }
    void closeWindow() override { calls.push_back("closeWindow"); }
    void setLoadingViewerType(const std::string&) override {}
    void setLoadingText(const std::string& text) override { calls.push_back("loading:" + text); }
    void setComputerName(const std::string&) override {}
    void showLoading() override { calls.push_back("showLoading"); }
    void showSession() override { calls.push_back("showSession"); }
    void hideMainView() override { calls.push_back("hideMainView"); }
    void showReconnectOverlay(const ViewerController::ReconnectOverlay& overlay) override {
        // The reason is written as its number, then the button title; reason 2 with title Retry
        // records "overlay:2:Retry".
        calls.push_back("overlay:" + std::to_string(overlay.reason) + ":" + overlay.buttonTitle);
    }
    void setReconnectCountdownText(const std::string& text) override { calls.push_back("countdown:" + text); }
    void setTabButtons(const viewer::SessionWindowRules::TabButtons&) override {}
    void selectTab(ViewerController::Tab) override {}
    void resetImage(uint32_t, uint32_t, uint32_t, uint32_t, bool) override {}
    void drawFrame(std::shared_ptr<const viewer::ScreenFrame>) override {}
    void adjustRemoteDesktopSize() override {}
    void showRemoteCursor(bool) override {}
    void setRemoteCursorImage(noxa::Bytes, int32_t, int32_t, int32_t, int32_t) override {}
    void moveRemoteCursor(double, double) override {}
    void setCaptureLostWarningVisible(bool) override {}
    void showAlert(const ViewerController::Alert& alert, std::function<void(int64_t)> onEnd) override {
        std::string buttons;
        // Buttons are bracketed and joined, so OK and Cancel give "[OK][Cancel]", and the record
        // reads "alert:message|informative|[OK][Cancel]".
        for (const auto& b : alert.buttons) buttons += "[" + b + "]";
        calls.push_back("alert:" + alert.message + "|" + alert.informativeText + "|" + buttons);
        alertOpen = true;
        // A newer alert replaces any handler still stored from an earlier one.
        this->onEnd = std::move(onEnd);
    }
    void setAlertInformativeText(const std::string& text) override { calls.push_back("alertText:" + text); }
    // Closing from the controller's side drops the handler without calling it; only press runs it.
    void endAlert() override {
        calls.push_back("endAlert");
        alertOpen = false;
        onEnd = nullptr;
    }
    void openURL(const std::string& url) override { calls.push_back("open:" + url); }
    void pauseKeyboardControlMode(bool pause) override { calls.push_back(pause ? "controlMode:pause" : "controlMode:resume"); }
    void sendDownKeys() override { calls.push_back("sendDownKeys"); }
    void showInactivityWarning(const std::string& text, const std::string& ok, const std::string& cancel,
                               std::function<void()> onOk, std::function<void()> onCancel) override {
        calls.push_back("inactivity:" + text + "|" + ok + "|" + cancel);
        // Only the last warning's handlers are kept; a test answers it by calling one of them.
        inactivityOk = std::move(onOk);
        inactivityCancel = std::move(onCancel);
    }
    void setInactivityWarningText(const std::string& text) override { calls.push_back("inactivityText:" + text); }
    void dismissInactivityWarning() override { calls.push_back("inactivityDismiss"); }
    void showWarningMessage(const std::string& text, const std::string& ok, std::function<void(bool)> onOk) override {
        calls.push_back("notice:" + text + "|" + ok);
        noticeOk = std::move(onOk);
    }
    void setMonitorsButtonEnabled(bool enabled) override { calls.push_back(enabled ? "monitors:on" : "monitors:off"); }
    void showShortcutsMessage(const std::string& url) override { calls.push_back("shortcuts:" + url); }
    bool fileTransfersPending() const override { return transfersPending; }
    void cancelAllFileTransfers() override {
        calls.push_back("cancelTransfers");
        // Cancelling also clears the flag, so fileTransfersPending reads false afterwards.
        transfersPending = false;
    }

    // Presses the open sheet's button `code`.
    void press(int64_t code) {
        // ASSERT_TRUE returns from this void function on failure, so no handler runs when no sheet
        // is open.
        ASSERT_TRUE(alertOpen);
        alertOpen = false;
        // The handler is moved out and the state cleared before it is called, so a handler that
        // opens a new alert keeps that alert's handler in place.
        auto handler = std::move(onEnd);
        onEnd = nullptr;
        if (handler) handler(code);
    }
    size_t count(const std::string& prefix) const {
        // rfind from position 0 matches only at the start, so this counts records beginning with
        // `prefix`; "alert:" counts every alert shown.
        return size_t(std::count_if(calls.begin(), calls.end(),
                                    [&](const std::string& c) { return c.rfind(prefix, 0) == 0; }));
    }

    std::vector<std::string> calls;
    bool alertOpen = false;
    bool transfersPending = false;
    std::function<void(int64_t)> onEnd;
    // The buttons of the inactivity warning and the notice shown last.
    std::function<void()> inactivityOk, inactivityCancel;
    std::function<void(bool)> noticeOk;
};

}  // namespace test::app
