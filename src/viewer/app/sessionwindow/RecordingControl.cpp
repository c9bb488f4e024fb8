/*
 * Keeps the recording policy and the recording state for the session window. `setLaunchPolicy`
 * records the launch's value. `CheckVideoRecordingPermission` then settles the policy, either from
 * that value or from the back end's permissions, and returns what the popover should show. The
 * start, stop, pause and resume calls change `canRecord_` and `isRecording_` and tell the host
 * through packets, events and releases. `setCanRecord` is the one place `canRecord_` changes, and
 * the host's button state is only updated when the value really flips.
 */
#include "viewer/app/sessionwindow/RecordingControl.h"

#include "noxautils/log/Log.h"

namespace viewer {

namespace log = noxa::log;

void RecordingControl::setLaunchPolicy(int32_t policy) {
    videoRecording_ = policy;
    // Any value other than -1, even one outside the known policies, makes the launch the source of
    // the policy.
    videoParamPermissionPassed_ = policy != kPolicyNone;
}

RecordingControl::Presentation RecordingControl::CheckVideoRecordingPermission(const SessionPermissions& p) {
    Presentation shown;
    if (videoParamPermissionPassed_) {
        log::info("ViewerController::CheckVideoRecordingPermission - Going to validate permissions received from "
                  "params...");
        // A launch value such as 5 matches no case: the presentation stays empty, so nothing on
        // screen changes, and the policy stays 5, which `startRecording` refuses.
        switch (videoRecording_) {
            case kPolicyForbidden:
                shown.button = RecordButton{.visible = false, .enabled = false, .titleKey = {}, .selected = false};
                break;
            case kPolicyByHand:
                shown.button = RecordButton{.visible = true, .enabled = true, .titleKey = {}, .selected = false};
                break;
            case kPolicyAutomatic:
                // The technician cannot stop a recording the launch forces.
                shown.button =
                    RecordButton{.visible = true, .enabled = false, .titleKey = "stop_recording", .selected = false};
                break;
            default:
                break;
        }
        return shown;
    }
    log::info("ViewerController::CheckVideoRecordingPermission - Going to validate permissions received from "
              "webservice...");
    // The back-end path overwrites the policy: with recording not allowed, it is forbidden and the
    // button shows "start" but is disabled.
    videoRecording_ = p.AllowRecording ? kPolicyByHand : kPolicyForbidden;
    shown.statusImageShown = p.AllowRecording;
    shown.button =
        RecordButton{.visible = true, .enabled = p.AllowRecording, .titleKey = "start_recording", .selected = false};
    // An automatic start overrides that: the policy becomes automatic, the status image is hidden
    // and the title becomes "stop". `enabled` keeps the value `AllowRecording` gave it.
    if (p.AllowStartRecording) {
        videoRecording_ = kPolicyAutomatic;
        shown.statusImageShown = false;
        shown.button->titleKey = "stop_recording";
    }
    return shown;
}

bool RecordingControl::startRecording() {
    // A block refuses before the policy is checked, and without a log line.
    if (videoRecordingBlocked_) return false;
    const int32_t policy = videoRecording_;
    // None, forbidden and any unknown value are refused.
    if (policy != kPolicyByHand && policy != kPolicyAutomatic) {
        log::info("ViewerController::startRecording - Recording is not allowed in this session");
        return false;
    }
    setCanRecord(true);
    isRecording_ = true;
    // The packet is sent whatever happens next; the result reports only whether the start event
    // was added.
    host_.sendRecordingPacket(kRecordingStartedPacket);
    return host_.addRecordingStartedEvent();
}

void RecordingControl::stopRecording() {
    // Runs in full whatever the current state, so each call releases the video components and
    // sends the stopped packet.
    setCanRecord(false);
    isRecording_ = false;
    host_.releaseVideoComponents();
    host_.sendRecordingPacket(kRecordingStoppedPacket);
}

void RecordingControl::pauseRecording() {
    // `isRecording_` stays true: this is the paused state.
    setCanRecord(false);
    host_.releaseVideoComponents();
    log::info("ViewerController::pauseRecording - Paused recording session...");
}

void RecordingControl::resumeRecording() {
    // Resuming checks only the block, not the policy. It adds a start event again but sends no
    // packet.
    if (videoRecordingBlocked_) return;
    setCanRecord(true);
    log::info("ViewerController::resumeRecording - Resumed recording session...");
    host_.addRecordingStartedEvent();
}

void RecordingControl::setCanRecord(bool record) {
    // `exchange` returns the old value: setting true twice calls the host once.
    if (canRecord_.exchange(record) == record) return;
    host_.setVideoRecording(record);
}

bool RecordingControl::buttonMayAct() const {
    const int32_t policy = videoRecording_;
    // For example, policy 2 from the launch gives false, while policy 2 from the back end gives
    // true.
    return policy == kPolicyByHand || (policy == kPolicyAutomatic && !videoParamPermissionPassed_);
}

void RecordingControl::didRecordButtonClick() {
    if (!buttonMayAct()) {
        log::info("ViewerController::didRecordButtonClick - The recording policy ({}) leaves the recording as it is",
                  videoRecording_.load());
        return;
    }
    // A paused recording has `canRecord_` false, so a click while paused starts a recording.
    if (canRecord_) {
        stopRecording();
    } else if (!videoRecordingBlocked_) {
        startRecording();
    }
}

void RecordingControl::setBlocked(bool blocked) {
    // The flag is set before the stop, so anything that checks it during the stop already sees the
    // block.
    videoRecordingBlocked_ = blocked;
    if (blocked) {
        log::info("ViewerController::ChangeTabStatus - Stopping recording...");
        stopRecording();
    } else if (videoRecording_ == kPolicyAutomatic) {
        log::info("ViewerController::ChangeTabStatus - Resuming recording...");
        startRecording();
    }
}

}  // namespace viewer
