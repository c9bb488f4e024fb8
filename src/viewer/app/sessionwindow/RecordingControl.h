#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include "viewer/session/SessionRecords.h"

namespace viewer {

// The session window's recording control: the recording policy, and the
// start, stop, pause and resume of the recording with the packets and
// session events that tell the agent and the back end.
//
// States: not recording (`canRecord` no, `isRecording` no), recording
// (yes, yes), paused (no, yes).
//
// Threads: driven on the main thread. `canRecord` is also read by the
// screen's draw loop and recorder queues, so the flags are atomic.
class RecordingControl {
public:
    // The recording policy.
    static constexpr int32_t kPolicyNone = -1;
    static constexpr int32_t kPolicyForbidden = 0;
    static constexpr int32_t kPolicyByHand = 1;
    static constexpr int32_t kPolicyAutomatic = 2;

    // The session packets that tell the agent a recording started and
    // stopped; both have empty bodies.
    static constexpr uint32_t kRecordingStartedPacket = 86;
    static constexpr uint32_t kRecordingStoppedPacket = 87;

    // What the control asks of the session.
    class Host {
    public:
        virtual ~Host() = default;
        virtual void sendRecordingPacket(uint32_t type) = 0;
        // Closes the recording file.
        virtual void releaseVideoComponents() = 0;
        // Adds the "recording started" session event; false when there is
        // no connection or events dispatcher to take it.
        virtual bool addRecordingStartedEvent() = 0;
        // The top bar's record button shows recording or not.
        virtual void setVideoRecording(bool recording) = 0;
    };

    // The record button of the interactions popover, as language keys.
    struct RecordButton {
        bool visible = false;
        bool enabled = false;
        std::string titleKey;
        bool selected = false;
    };
    // What settling the policy shows: the button (none leaves it as it is)
    // and the recording status image (none leaves it as it is).
    struct Presentation {
        std::optional<RecordButton> button;
        std::optional<bool> statusImageShown;
    };

    explicit RecordingControl(Host& host) : host_(host) {}

    // The launch's recording value; -1 when the launch gave none, which
    // leaves the policy to the back end's permissions.
    void setLaunchPolicy(int32_t policy);
    // Settles the policy from the launch or the back end's permissions.
    Presentation CheckVideoRecordingPermission(const SessionPermissions& permissions);

    // Starts a recording unless the remote user blocks recording or the
    // policy forbids it; true when the start event was added.
    bool startRecording();
    void stopRecording();
    // Stops taking frames; the recording stays open.
    void pauseRecording();
    void resumeRecording();
    // Ignores a value equal to the current one.
    void setCanRecord(bool record);
    void toggleRecord() { setCanRecord(!canRecord()); }
    // The record button and the recording shortcut: stop when recording,
    // else start, each only as the policy allows.
    void didRecordButtonClick();
    // The remote user blocks (true) or unblocks recording: blocking stops
    // a recording, unblocking restarts an automatic one.
    void setBlocked(bool blocked);

    int32_t policy() const { return videoRecording_; }
    bool policyFromLaunch() const { return videoParamPermissionPassed_; }
    bool canRecord() const { return canRecord_; }
    bool isRecording() const { return isRecording_; }
    bool blocked() const { return videoRecordingBlocked_; }

private:
    // Whether the technician's button may start or stop: a recording by
    // hand, or an automatic one that the back end (not the launch) set.
    bool buttonMayAct() const;

    Host& host_;
    std::atomic<int32_t> videoRecording_{kPolicyForbidden};
    std::atomic<bool> videoParamPermissionPassed_{false};
    std::atomic<bool> canRecord_{false};
    std::atomic<bool> isRecording_{false};
    std::atomic<bool> videoRecordingBlocked_{false};
};

}  // namespace viewer
