// The session window's recording control against a recording session: the
// packets the agent gets, the events the back end gets, the recording file
// and the top bar's record image.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "viewer/app/sessionwindow/RecordingControl.h"
#include "viewer/app/sessionwindow/SessionWindowRules.h"

namespace {

using viewer::RecordingControl;
using viewer::SessionPermissions;
namespace rules = viewer::SessionWindowRules;

// Fake host that logs each callback as a string in seen, so the tests compare the exact order in
// which the control calls its host; hasDispatcher lets a test make the start event fail.
class Session final : public RecordingControl::Host {
public:
    void sendRecordingPacket(uint32_t type) override { seen.push_back("packet:" + std::to_string(type)); }
    void releaseVideoComponents() override { seen.push_back("release"); }
    // With hasDispatcher false this returns false and logs nothing, so the log then lacks
    // "event:310" and startRecording answers false.
    bool addRecordingStartedEvent() override {
        if (!hasDispatcher) return false;
        seen.push_back("event:310");
        return true;
    }
    void setVideoRecording(bool recording) override { seen.push_back(recording ? "image:on" : "image:off"); }

    std::vector<std::string> seen;
    bool hasDispatcher = true;
};

// Sets only the two recording fields and leaves the rest of the record at its defaults; the
// settling test shows (true, true) becoming kPolicyAutomatic and (true, false) kPolicyByHand.
SessionPermissions backEnd(bool allowRecording, bool autoStart) {
    SessionPermissions p;
    p.AllowRecording = allowRecording;
    p.AllowStartRecording = autoStart;
    return p;
}

TEST(RecordingControlTest, TheButtonPressedTwiceStartsAndStopsOneRecording) {
    Session session;
    RecordingControl control(session);
    // The permission check settles the policy before the first click; the two clicks then start
    // and stop one recording, and canRecord follows isRecording each time.
    control.CheckVideoRecordingPermission(backEnd(true, false));
    control.didRecordButtonClick();
    EXPECT_TRUE(control.canRecord());
    EXPECT_TRUE(control.isRecording());
    control.didRecordButtonClick();
    EXPECT_FALSE(control.canRecord());
    EXPECT_FALSE(control.isRecording());
    // A start logs image on, packet 86 and the start event, in that order; a stop logs image off,
    // the release of the video components and then packet 87.
    EXPECT_EQ(session.seen, (std::vector<std::string>{"image:on", "packet:86", "event:310", "image:off", "release",
                                                      "packet:87"}));
}

TEST(RecordingControlTest, PauseAndResumeSendNoPacketsAndEachResumeAddsTheStartEvent) {
    Session session;
    RecordingControl control(session);
    control.setLaunchPolicy(RecordingControl::kPolicyByHand);
    ASSERT_TRUE(control.startRecording());
    // The start's own calls are dropped so only pause and resume are compared.
    session.seen.clear();
    for (int i = 0; i < 2; ++i) {
        control.pauseRecording();
        EXPECT_FALSE(control.canRecord());
        EXPECT_TRUE(control.isRecording());
        control.resumeRecording();
        EXPECT_TRUE(control.canRecord());
    }
    // Pause logs image off and release but no 87 packet, and resume logs image on and the start
    // event but no 86 packet; running the loop twice shows each resume adds the event again. While
    // paused, isRecording stays true and only canRecord goes false.
    EXPECT_EQ(session.seen, (std::vector<std::string>{"image:off", "release", "image:on", "event:310", "image:off",
                                                      "release", "image:on", "event:310"}));
}

TEST(RecordingControlTest, WithoutAnEventsDispatcherTheStartIsSentButAnsweredNo) {
    Session session;
    session.hasDispatcher = false;
    RecordingControl control(session);
    control.setLaunchPolicy(RecordingControl::kPolicyAutomatic);
    // The 86 packet and the image are already out when the event fails, so startRecording answers
    // false yet isRecording reads true.
    EXPECT_FALSE(control.startRecording());
    EXPECT_TRUE(control.isRecording());
    EXPECT_EQ(session.seen, (std::vector<std::string>{"image:on", "packet:86"}));
}

// Who may start and stop: the policy, where it came from, and the remote
// user's block.
TEST(RecordingControlTest, ThePolicyDecidesWhatTheButtonDoes) {
    struct Case {
        const char* name;
        int32_t launch;  // -1: from the back end's permissions
        SessionPermissions permissions;
        bool startsOnClick;
    };
    // Launch rows pass an empty record, so only the launch policy decides; the back-end rows start
    // at kPolicyNone and let the record settle it. A launch that forces recording makes a click
    // start nothing, since its button is shown disabled, while the back end's auto start leaves
    // the button enabled.
    const Case cases[] = {
        {"launch forbids", RecordingControl::kPolicyForbidden, {}, false},
        {"launch by hand", RecordingControl::kPolicyByHand, {}, true},
        {"launch forces", RecordingControl::kPolicyAutomatic, {}, false},
        {"back end forbids", RecordingControl::kPolicyNone, backEnd(false, false), false},
        {"back end allows", RecordingControl::kPolicyNone, backEnd(true, false), true},
        {"back end starts", RecordingControl::kPolicyNone, backEnd(true, true), true},
    };
    // Each case gets a fresh host and control so no recording state carries over.
    for (const auto& c : cases) {
        Session session;
        RecordingControl control(session);
        control.setLaunchPolicy(c.launch);
        control.CheckVideoRecordingPermission(c.permissions);
        control.didRecordButtonClick();
        EXPECT_EQ(control.isRecording(), c.startsOnClick) << c.name;
    }

    // A recording the launch forces is not stopped by the button.
    Session session;
    RecordingControl forced(session);
    forced.setLaunchPolicy(RecordingControl::kPolicyAutomatic);
    // Started directly, with no permission check; the click after it leaves canRecord true, so the
    // forced recording keeps running.
    ASSERT_TRUE(forced.startRecording());
    forced.didRecordButtonClick();
    EXPECT_TRUE(forced.canRecord());
}

TEST(RecordingControlTest, SettlingThePolicyGivesTheButtonAndStatusImage) {
    Session session;
    RecordingControl fromLaunch(session);
    fromLaunch.setLaunchPolicy(RecordingControl::kPolicyAutomatic);
    // The launch's kPolicyAutomatic wins over a back end that only allows recording: the button
    // shows "stop_recording" but disabled, the status image is hidden and policy() stays
    // automatic.
    auto shown = fromLaunch.CheckVideoRecordingPermission(backEnd(true, false));
    ASSERT_TRUE(shown.button);
    EXPECT_TRUE(shown.button->visible);
    EXPECT_FALSE(shown.button->enabled);
    EXPECT_EQ(shown.button->titleKey, "stop_recording");
    EXPECT_FALSE(shown.statusImageShown);
    EXPECT_EQ(fromLaunch.policy(), RecordingControl::kPolicyAutomatic);

    RecordingControl hidden(session);
    hidden.setLaunchPolicy(RecordingControl::kPolicyForbidden);
    // A forbidding launch hides the button even with an empty record.
    EXPECT_FALSE(hidden.CheckVideoRecordingPermission({}).button->visible);

    RecordingControl automatic(session);
    automatic.setLaunchPolicy(RecordingControl::kPolicyNone);
    // Only from kPolicyNone does the back end's auto-start switch settle the policy, here to
    // automatic with an enabled button.
    shown = automatic.CheckVideoRecordingPermission(backEnd(true, true));
    EXPECT_EQ(automatic.policy(), RecordingControl::kPolicyAutomatic);
    EXPECT_TRUE(shown.button->enabled);
    EXPECT_EQ(shown.button->titleKey, "stop_recording");
    EXPECT_EQ(shown.statusImageShown, false);

    RecordingControl byHand(session);
    byHand.setLaunchPolicy(RecordingControl::kPolicyNone);
    // Allowed without auto start settles to by hand: the button offers "start_recording" and the
    // status image is shown.
    shown = byHand.CheckVideoRecordingPermission(backEnd(true, false));
    EXPECT_EQ(byHand.policy(), RecordingControl::kPolicyByHand);
    EXPECT_EQ(shown.button->titleKey, "start_recording");
    EXPECT_EQ(shown.statusImageShown, true);
}

TEST(RecordingControlTest, TheRemoteUsersBlockStopsAndItsEndRestartsAnAutomaticRecording) {
    Session session;
    RecordingControl control(session);
    control.setLaunchPolicy(RecordingControl::kPolicyAutomatic);
    ASSERT_TRUE(control.startRecording());
    session.seen.clear();
    // Blocking a running automatic recording stops it fully: image off, release and packet 87.
    control.setBlocked(true);
    EXPECT_FALSE(control.isRecording());
    // Blocked: neither start nor resume does anything.
    EXPECT_FALSE(control.startRecording());
    // Blocked, resume is ignored as well, so canRecord stays false.
    control.resumeRecording();
    EXPECT_FALSE(control.canRecord());
    // Lifting the block restarts the automatic recording with a full start: image on, packet 86
    // and the event.
    control.setBlocked(false);
    EXPECT_TRUE(control.isRecording());
    EXPECT_EQ(session.seen, (std::vector<std::string>{"image:off", "release", "packet:87", "image:on", "packet:86",
                                                      "event:310"}));
}

// Tab switches: automatic recordings stop and start again, recordings by
// hand pause and resume, the registry changes nothing.
TEST(RecordingControlTest, TabSwitchesMoveTheRecording) {
    using Move = rules::RecordingMove;
    // Only the chat tab's number comes from the rules; the other tabs are the fixed numbers 0 to 4
    // the rules are asked about.
    constexpr int32_t RD = 0, Shell = 1, Files = 2, Info = 3, Registry = 4, Chat = rules::kChatTabItem;
    struct Case {
        int32_t item;
        int32_t policy;
        bool isRecording;
        Move move;
    };
    // Policy 1 rows pause and resume, policy 2 rows stop and start, and policy 0 never moves. For
    // policy 2 a recording already on at the remote desktop or already off elsewhere gives None;
    // for policy 1 isRecording stays true while paused, so true on the remote desktop means resume
    // and false means nothing to do. The registry tab gives None either way.
    const Case cases[] = {
        {RD, 1, true, Move::Resume},   {RD, 1, false, Move::None},    {RD, 2, false, Move::Start},
        {RD, 2, true, Move::None},     {RD, 0, false, Move::None},    {Info, 1, true, Move::Pause},
        {Info, 2, true, Move::Stop},   {Shell, 2, true, Move::Stop},  {Files, 1, true, Move::Pause},
        {Chat, 2, true, Move::Stop},   {Chat, 1, false, Move::None},  {Files, 2, false, Move::None},
        {Registry, 2, true, Move::None}, {Registry, 1, true, Move::None},
    };
    for (const auto& c : cases) {
        // Streaming the item, policy and flag names the failing row.
        EXPECT_EQ(rules::recordingMoveOnSelect(c.item, c.policy, c.isRecording), c.move)
            << c.item << " policy " << c.policy << " recording " << c.isRecording;
    }
}

}  // namespace
