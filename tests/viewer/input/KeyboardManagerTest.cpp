/*
 * Tests the viewer's keyboard path: a LocalKeyboard turns X11 key codes and toolkit-reported
 * modifiers into KeyEvents, and a KeyboardManager translates them through a layout into delegate
 * calls. RecordingDelegate logs each call as a Call, so each case compares a whole call sequence
 * at once. The type helper drives strokes and keeps a set of held keys, so each stroke's reported
 * modifiers reflect the keys held before it. Parameterized cases cover mode, session, translation
 * and layout, while single tests cover the key-code table, per-manager dead keys, a missing
 * layout, releasing held keys, control mode with a fake keyboard grab, and the final encoding
 * through ControlRecords into sent packets.
 */
#include "viewer/input/KeyboardManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "viewer/input/ControlRecords.h"
#include "support/KeyRecordsDelegate.h"
#include "support/LogCapture.h"
#include "support/RecordingSender.h"

namespace {

using viewer::KeyboardLayout;
using viewer::KeyboardManager;
using viewer::KeyEvent;
using viewer::LocalKeyboard;
namespace keys = viewer::keys;

// X11 key codes of the keys the cases press.
constexpr uint32_t kA = 38, kC = 54, kE = 26, kEqual = 21, kMinus = 20, kHome = 110, kF10 = 76;
constexpr uint32_t kLeftShift = 50, kLeftCtrl = 37, kRightAlt = 108, kLeftSuper = 133, kCapsLock = 66;

// One delegate call: a key record (kind 2), a record of another kind
// (6: Unicode), or a caps-lock state (kind 4, state in `value`).
struct Call {
    uint32_t kind;
    uint32_t command;
    uint32_t value;
    // The defaulted equality lets EXPECT_EQ compare whole vectors of calls.
    bool operator==(const Call&) const = default;
};

// Used by gtest to print mismatching calls; the value is printed in hex so Unicode units read as
// code points.
std::ostream& operator<<(std::ostream& out, const Call& call) {
    // std::dec is restored after the value so the caller's stream is not left printing hex.
    return out << "{kind " << call.kind << ", " << call.command << ", 0x" << std::hex << call.value << std::dec
               << "}";
}

// In the sequences, command 0 is a press and 2 its release; 1 and 3 pair the same way for the Home
// key in HomeIsExtended.
Call key(uint32_t command, uint32_t virtualKey) { return {2, command, virtualKey}; }
// Unicode records pair command 4 for the press with 6 for the release.
Call unicode(uint32_t command, uint32_t unit) { return {6, command, unit}; }
Call caps(uint32_t state) { return {4, 0, state}; }

class RecordingDelegate : public viewer::KeyboardManagerDelegate {
public:
    // The two-argument overload is always logged as a key record of kind 2.
    void hasNewKeyboardEventAvailableWithCommand(uint32_t command, uint32_t value) override {
        calls.push_back(key(command, value));
    }
    // The three-argument overload carries its own record type, which is stored as the kind, so
    // Unicode records appear as kind 6.
    void hasNewKeyboardEventAvailableWithCommand(uint32_t command, uint32_t type, uint32_t data) override {
        calls.push_back({type, command, data});
    }
    void didCapslockStatusChange(uint32_t state) override { calls.push_back(caps(state)); }
    // Every notification is kept in order so tests can read the latest one with back().
    void didKeyboardControlModeChanged(bool active) override { modeChanges.push_back(active); }
    void didStartKeyboardControlFailed() override { ++startFailures; }

    std::vector<Call> calls;
    std::vector<bool> modeChanges;
    int startFailures = 0;
};

// Stands in for the platform keyboard grab: grab() returns the flag fixed at construction, and an
// optional counter counts successful grabs and is decremented on every release. For example, grab
// then release leaves the counter at 0, so it shows how many grabs are outstanding.
class FakeGrab : public platform::KeyboardGrab {
public:
    explicit FakeGrab(bool succeeds, int* grabs = nullptr) : succeeds_(succeeds), grabs_(grabs) {}
    bool grab() override {
        if (grabs_ && succeeds_) ++*grabs_;
        return succeeds_;
    }
    void release() override {
        if (grabs_) --*grabs_;
    }

private:
    bool succeeds_;
    int* grabs_;
};

// The name fills the third field and the last two fields are left empty. EXPECT_NE is used instead
// of ASSERT_NE because gtest's ASSERT macros cannot be used in a function that returns a value; a
// null layout is still returned and the case fails.
std::unique_ptr<KeyboardLayout> layout(const std::string& name) {
    auto made = KeyboardLayout::create({"evdev", "pc105", name, "", ""}, "en_US.UTF-8");
    EXPECT_NE(made, nullptr) << name;
    return made;
}

// One local key: press or release, with the caps-lock state the toolkit
// reports beside it; `type` reports the held modifiers as the toolkit does.
struct Stroke {
    uint32_t x11Keycode;
    bool press;
    bool capsLock = false;
};

Stroke down(uint32_t code, bool capsLock = false) { return {code, true, capsLock}; }
Stroke up(uint32_t code, bool capsLock = false) { return {code, false, capsLock}; }

// Types the strokes, each reported with the modifiers held before it, as
// the toolkit reports them.
void type(KeyboardManager& manager, LocalKeyboard& local, const std::vector<Stroke>& strokes) {
    // Right-hand modifier codes are needed only here to read the held set; the left-hand ones are
    // file constants.
    constexpr uint32_t kRightShift = 62, kRightCtrl = 105, kLeftAlt = 64, kRightSuper = 134;
    std::set<uint32_t> held;
    // True when either the left or the right key of a modifier pair is in the held set.
    const auto any = [&](uint32_t left, uint32_t right) { return held.count(left) + held.count(right) > 0; };
    for (const Stroke& stroke : strokes) {
        LocalKeyboard::Reported reported;
        reported.capsLock = stroke.capsLock;
        reported.shift = any(kLeftShift, kRightShift);
        reported.control = any(kLeftCtrl, kRightCtrl);
        reported.alt = any(kLeftAlt, kRightAlt);
        reported.meta = any(kLeftSuper, kRightSuper);
        // keyEvent may yield no event, and strokes it drops never reach the manager.
        if (const auto event = local.keyEvent(stroke.x11Keycode, stroke.press, reported)) {
            manager.handleKeyEvent(*event, stroke.press);
        }
        // The held set is updated only after reporting, so a modifier's own press is not reported
        // as already held.
        if (stroke.press) {
            held.insert(stroke.x11Keycode);
        } else {
            held.erase(stroke.x11Keycode);
        }
    }
}

// ---------------------------------------------------------------------------
// The local key-code table

TEST(MacKeyCodesTest, X11TableRoundTripsAndPlacesKeysByTheirJob) {
    // Scans codes 0 to 299 and checks that each mapped code maps back to itself, so the table is
    // one-to-one over that range.
    int mapped = 0;
    for (uint32_t x11 = 0; x11 < 300; ++x11) {
        const auto mac = keys::macKeyCodeForX11(x11);
        if (!mac) continue;
        ++mapped;
        EXPECT_EQ(keys::x11KeycodeForMac(*mac), x11) << "X11 " << x11 << " > Mac " << *mac;
    }
    // Requiring more than 100 mapped codes keeps a nearly empty table from passing the round-trip
    // loop.
    EXPECT_GT(mapped, 100);
    // Pins particular X11 codes either to literal Mac codes or to the named modifier constants.
    const std::pair<uint32_t, uint16_t> spots[] = {
        {kA, 0}, {kC, 8}, {kLeftCtrl, keys::kControlKey}, {64, keys::kOptionKey}, {kRightAlt, keys::kRightOption},
        {kLeftSuper, keys::kCommandKey}, {134, keys::kRightCommand}, {kCapsLock, keys::kCapsLockKey},
        {kHome, 115}, {kF10, 109}, {104, 76}};
    for (const auto& [x11, mac] : spots) EXPECT_EQ(keys::macKeyCodeForX11(x11), mac) << x11;
    EXPECT_FALSE(keys::macKeyCodeForX11(118));  // Insert: no such key
    // Code 0 has no Mac key.
    EXPECT_FALSE(keys::macKeyCodeForX11(0));
}

// ---------------------------------------------------------------------------
// Local modifier state

TEST(LocalKeyboardTest, OtherKeysCarryTheReportedModifiers) {
    // Both Reported values are built inside this test: shiftOnly sets only shift, and none is used
    // where the toolkit reports no modifiers.
    LocalKeyboard::Reported shiftOnly;
    shiftOnly.shift = true;
    LocalKeyboard::Reported none;
    {
        // Alt pressed here, its release taken by another window (Alt+Tab):
        // the next letter, reported without Alt, carries no Option.
        LocalKeyboard local;
        // The Alt press is tracked locally, but a letter's flags come only from what is reported
        // with it.
        ASSERT_TRUE(local.keyEvent(64, true, none));
        const auto letter = local.keyEvent(kA, true, none);
        ASSERT_TRUE(letter);
        EXPECT_EQ(letter->modifierFlags, keys::kNoModifiers);
    }
    {
        // Shift held since before the window had the keyboard counts.
        LocalKeyboard local;
        const auto letter = local.keyEvent(kA, true, shiftOnly);
        ASSERT_TRUE(letter);
        // Expected flags are ORed onto kNoModifiers rather than compared with kShift alone.
        EXPECT_EQ(letter->modifierFlags, keys::kNoModifiers | keys::kShift);
    }
    {
        // A modifier's own event carries the held modifiers after it; the
        // window losing the keyboard forgets those whose release went away.
        LocalKeyboard local;
        ASSERT_TRUE(local.keyEvent(64, true, none));
        const auto shift = local.keyEvent(kLeftShift, true, none);
        ASSERT_TRUE(shift);
        EXPECT_TRUE(shift->modifierFlags & keys::kOption);
        EXPECT_TRUE(shift->modifierFlags & keys::kShift);
        // releaseAll drops the locally held Alt and Shift, so the Control press carries only
        // Control.
        local.releaseAll();
        const auto control = local.keyEvent(kLeftCtrl, true, none);
        ASSERT_TRUE(control);
        EXPECT_EQ(control->modifierFlags, keys::kNoModifiers | keys::kControl);
    }
}

// ---------------------------------------------------------------------------
// Key sequences and the records they send

struct SequenceCase {
    const char* name;
    uint64_t mode;
    bool windowsSession;
    bool unicode;
    const char* layout;
    std::vector<Stroke> strokes;
    std::vector<Call> expected;
};

class KeySequenceTest : public testing::TestWithParam<SequenceCase> {};

TEST_P(KeySequenceTest, SendsTheRecords) {
    const SequenceCase& c = GetParam();
    RecordingDelegate delegate;
    // Passing false here leaves control mode off at construction; the control-mode tests pass true
    // and find it active.
    KeyboardManager manager(&delegate, false, c.mode, c.windowsSession, layout(c.layout));
    // unicodeEnabled is set after construction; the cases named TranslationOff set it to false.
    manager.unicodeEnabled = c.unicode;
    // Calls made while the manager is being built are cleared so only the typed strokes count.
    delegate.calls.clear();
    LocalKeyboard local;
    type(manager, local, c.strokes);
    EXPECT_EQ(delegate.calls, c.expected);
}

// Each case lists strokes and the full delegate call sequence they must produce. In the CapsLock
// case only the presses report, each with the state after it toggles. Dead-key strokes send
// nothing, and right Alt with translation off sends two key records per edge. The name lambda
// turns each case's name into its test name, so names must be unique and valid identifiers.
INSTANTIATE_TEST_SUITE_P(
    Cases, KeySequenceTest,
    testing::Values(
        // Mode 1 sends the Super (Command) key as Windows Control.
        SequenceCase{"CommandCInMacMode", KeyboardManager::kMacMode, true, true, "us",
                     {down(kLeftSuper), down(kC), up(kC), up(kLeftSuper)},
                     {key(0, 162), key(0, 67), key(2, 67), key(2, 162)}},
        SequenceCase{"CommandCInWinMode", KeyboardManager::kWinMode, true, true, "us",
                     {down(kLeftSuper), down(kC), up(kC), up(kLeftSuper)},
                     {key(0, 91), key(0, 67), key(2, 67), key(2, 91)}},
        SequenceCase{"UnicodeA", KeyboardManager::kMacMode, false, true, "us", {down(kA), up(kA)},
                     {unicode(4, 0x61), unicode(6, 0x61)}},
        SequenceCase{"TranslationOffSendsTheKeyMap", KeyboardManager::kMacMode, false, false, "us",
                     {down(kA), up(kA)}, {key(0, 65), key(2, 65)}},
        SequenceCase{"ShiftedA", KeyboardManager::kMacMode, false, true, "us",
                     {down(kLeftShift), down(kA), up(kA), up(kLeftShift)},
                     {key(0, 160), unicode(4, 0x41), unicode(6, 0x41), key(2, 160)}},
        SequenceCase{"CapsLockUpperCasesTheLetter", KeyboardManager::kMacMode, false, true, "us",
                     {down(kA, true), up(kA, true)}, {unicode(4, 0x41), unicode(6, 0x41)}},
        // Caps lock applies to letters only through upper-casing: the
        // shifted digit stays what the layout gives.
        SequenceCase{"CapsLockWithShiftTypesWhatTheLayoutGives", KeyboardManager::kMacMode, false, true, "us",
                     {down(kLeftShift, true), down(10, true), up(10, true), up(kLeftShift, true)},
                     {key(0, 160), unicode(4, '!'), unicode(6, '!'), key(2, 160)}},
        SequenceCase{"CapsLockKeyReportsTheNewState", KeyboardManager::kMacMode, false, true, "us",
                     {down(kCapsLock, false), up(kCapsLock, true), down(kCapsLock, true), up(kCapsLock, false)},
                     {caps(1), caps(0)}},
        SequenceCase{"RightOptionTranslationOffIsAltGr", KeyboardManager::kMacMode, true, false, "us",
                     {down(kRightAlt), up(kRightAlt)},
                     {key(0, 162), key(0, 164), key(2, 162), key(2, 164)}},
        SequenceCase{"RightOptionTranslationOnSendsNothing", KeyboardManager::kMacMode, true, true, "us",
                     {down(kRightAlt), up(kRightAlt)}, {}},
        // With translation on, the right Alt is the layout's third level.
        SequenceCase{"RightOptionTypesTheThirdLevel", KeyboardManager::kMacMode, true, true, "de",
                     {down(kRightAlt), down(kE), up(kE), up(kRightAlt)},
                     {unicode(4, 0x20AC), unicode(6, 0x20AC)}},
        SequenceCase{"HomeIsExtended", KeyboardManager::kMacMode, false, true, "us", {down(kHome), up(kHome)},
                     {key(1, 36), key(3, 36)}},
        SequenceCase{"F10IsSentAsF11", KeyboardManager::kMacMode, false, true, "us", {down(kF10), up(kF10)},
                     {key(0, 122), key(2, 122)}},
        // A dead key types nothing; its second key types the composed
        // character, released as such.
        SequenceCase{"DeadKeyComposes", KeyboardManager::kMacMode, false, true, "de",
                     {down(kEqual), up(kEqual), down(kE), up(kE)}, {unicode(4, 0xE9), unicode(6, 0xE9)}},
        // Left Alt alone makes the key go by the key map.
        SequenceCase{"LeftOptionSendsTheKeyMap", KeyboardManager::kWinMode, true, true, "us",
                     {down(64), down(kMinus), up(kMinus), up(64)},
                     {key(0, 164), key(0, 189), key(2, 189), key(2, 164)}}),
    [](const testing::TestParamInfo<SequenceCase>& info) { return std::string(info.param.name); });

// The instance method maps a Mac code using the manager's own layout; each row gives a Mac code,
// the expected Portuguese result and the expected English result, and some rows are identical in
// both layouts.
TEST(KeyboardManagerTest, PunctuationFollowsThePortugueseLayout) {
    RecordingDelegate delegate;
    KeyboardManager portuguese(&delegate, false, KeyboardManager::kWinMode, true, layout("pt"));
    KeyboardManager english(&delegate, false, KeyboardManager::kWinMode, true, layout("us"));
    const std::tuple<uint16_t, int32_t, int32_t> rows[] = {
        {27, 219, 189}, {30, 186, 221}, {33, 222, 219}, {39, 191, 222}, {41, 192, 186},
        {42, 220, 220}, {43, 188, 188}, {44, 189, 191}, {47, 190, 190}, {50, 226, 192}};
    for (const auto& [code, pt, other] : rows) {
        EXPECT_EQ(portuguese.mapMacCodeToWindowsKeyCode(code), pt) << code;
        EXPECT_EQ(english.mapMacCodeToWindowsKeyCode(code), other) << code;
    }
    // The static overload, given false, returns -1 for these two codes.
    EXPECT_EQ(KeyboardManager::mapMacCodeToWindowsKeyCode(54, false), -1);
    EXPECT_EQ(KeyboardManager::mapMacCodeToWindowsKeyCode(63, false), -1);
}

TEST(KeyboardManagerTest, TheActiveLayoutGroupTranslatesAndPicksThePunctuation) {
    RecordingDelegate delegate;
    // "us,pt" yields two layout groups, and layoutGroup 1 selects the second one.
    KeyboardManager manager(&delegate, false, KeyboardManager::kMacMode, false, layout("us,pt"));
    LocalKeyboard local;
    LocalKeyboard::Reported second;
    second.layoutGroup = 1;
    // The key right of "0" types "'" in the Portuguese layout.
    manager.handleKeyEvent(*local.keyEvent(kMinus, true, {}), true);
    manager.handleKeyEvent(*local.keyEvent(kMinus, true, second), true);
    EXPECT_EQ(delegate.calls, (std::vector<Call>{unicode(4, '-'), unicode(4, '\'')}));
    // After the group-1 event, code 27 maps to 219, the Portuguese row's value, so the last active
    // group also chooses the punctuation mapping.
    EXPECT_EQ(manager.mapMacCodeToWindowsKeyCode(27), 219);
}

// A pending dead key belongs to the manager that saw it: manager two types a plain e, while
// manager one composes its earlier dead key with the later e.
TEST(KeyboardManagerTest, DeadKeyStateBelongsToOneManager) {
    RecordingDelegate first;
    RecordingDelegate second;
    KeyboardManager one(&first, false, KeyboardManager::kMacMode, false, layout("de"));
    KeyboardManager two(&second, false, KeyboardManager::kMacMode, false, layout("de"));
    LocalKeyboard localOne;
    LocalKeyboard localTwo;
    type(one, localOne, {down(kEqual), up(kEqual)});
    type(two, localTwo, {down(kE), up(kE)});
    type(one, localOne, {down(kE), up(kE)});
    EXPECT_EQ(second.calls, (std::vector<Call>{unicode(4, 'e'), unicode(6, 'e')}));
    EXPECT_EQ(first.calls, (std::vector<Call>{unicode(4, 0xE9), unicode(6, 0xE9)}));
}

TEST(KeyboardManagerTest, WithoutALayoutTranslatedKeysAreDroppedWithALogLine) {
    LogCapture capture;
    RecordingDelegate delegate;
    // Built without a layout argument, so translated keys cannot be produced.
    KeyboardManager manager(&delegate, false, KeyboardManager::kMacMode, false);
    LocalKeyboard local;
    // The letter is dropped with a log line, while Home still yields one extended press record;
    // Home is left unreleased, so only that record appears.
    type(manager, local, {down(kA), up(kA), down(kHome)});
    EXPECT_EQ(delegate.calls, (std::vector<Call>{key(1, 36)}));
    EXPECT_TRUE(capture.contains("Failed to translate key"));
}

// sendDownKeys releases held keys in the order they were pressed, Control before Shift, then
// empties keyPress and clears the Control flag.
TEST(KeyboardManagerTest, SendDownKeysReleasesEveryHeldKey) {
    RecordingDelegate delegate;
    KeyboardManager manager(&delegate, false, KeyboardManager::kWinMode, true, layout("us"));
    LocalKeyboard local;
    type(manager, local, {down(kLeftCtrl), down(kLeftShift)});
    delegate.calls.clear();
    manager.sendDownKeys();
    EXPECT_EQ(delegate.calls, (std::vector<Call>{key(2, 162), key(2, 160)}));
    EXPECT_TRUE(manager.keyPress().empty());
    EXPECT_FALSE(manager.isCtrlKeyActive());
}

// ---------------------------------------------------------------------------
// Control mode

TEST(KeyboardControlModeTest, ModifiersAreSentAsCombinationsInOrder) {
    // Passing true with a grab that succeeds starts control mode at construction.
    RecordingDelegate delegate;
    KeyboardManager manager(&delegate, true, KeyboardManager::kWinMode, true, layout("us"),
                            std::make_unique<FakeGrab>(true));
    ASSERT_TRUE(manager.isControlModeActive());
    LocalKeyboard local;
    type(manager, local, {down(kLeftShift)});
    EXPECT_EQ(delegate.calls, (std::vector<Call>{key(0, 160)}));
    delegate.calls.clear();
    type(manager, local, {down(kLeftCtrl)});
    // Shift released; Control and Shift for the pair, then Shift and
    // Control again for the single keys.
    EXPECT_EQ(delegate.calls,
              (std::vector<Call>{key(2, 160), key(0, 162), key(0, 160), key(0, 160), key(0, 162)}));
    // MODCounter reports both modifiers as held after the second press.
    EXPECT_EQ(manager.MODCounter(), 2u);
    delegate.calls.clear();
    // Control held: the key goes by the key map.
    type(manager, local, {down(kC), up(kC)});
    EXPECT_EQ(delegate.calls, (std::vector<Call>{key(0, 67), key(2, 67)}));
}

// A Function-key event is built directly and fed to handleModifierFlags; it has no Windows key, so
// nothing is sent and both failure lines are logged.
TEST(KeyboardControlModeTest, TheFunctionKeyHasNoWindowsKey) {
    LogCapture capture;
    RecordingDelegate delegate;
    KeyboardManager manager(&delegate, true, KeyboardManager::kWinMode, true, layout("us"),
                            std::make_unique<FakeGrab>(true));
    KeyEvent function;
    function.keyCode = keys::kFunctionKey;
    function.modifierFlags = keys::kNoModifiers | keys::kFunction;
    manager.handleModifierFlags(function);
    EXPECT_TRUE(delegate.calls.empty());
    EXPECT_TRUE(capture.contains("There is no alternative"));
    EXPECT_TRUE(capture.contains("keycode mapping to windows keycodes failed"));
}

TEST(KeyboardControlModeTest, CapsLockStateIsReportedAtEveryChange) {
    RecordingDelegate delegate;
    KeyboardManager manager(&delegate, true, KeyboardManager::kWinMode, true, layout("us"),
                            std::make_unique<FakeGrab>(true));
    LocalKeyboard local;
    // Each Caps Lock press reports the new state: the first press sends 1, the release reported
    // with true sends nothing, and the second press sends 0.
    type(manager, local, {down(kCapsLock, false), up(kCapsLock, true), down(kCapsLock, true)});
    EXPECT_EQ(delegate.calls, (std::vector<Call>{caps(1), caps(0)}));
}

// The first block shows a failed grab: the request leaves the mode off, counts one failure and
// notifies false.
TEST(KeyboardControlModeTest, StartPauseResumeAndFailure) {
    {
        RecordingDelegate delegate;
        KeyboardManager manager(&delegate, false, KeyboardManager::kMacMode, false, nullptr,
                                std::make_unique<FakeGrab>(false));
        EXPECT_FALSE(manager.isControlModeActive());
        EXPECT_EQ(delegate.startFailures, 0);
        manager.handleControlModeChangeRequest();
        EXPECT_FALSE(manager.isControlModeActive());
        EXPECT_EQ(delegate.startFailures, 1);
        EXPECT_EQ(delegate.modeChanges.back(), false);
    }
    int grabs = 0;
    RecordingDelegate delegate;
    // The grabs counter tracks outstanding grabs through start, pause, resume and stop.
    KeyboardManager manager(&delegate, false, KeyboardManager::kMacMode, false, nullptr,
                            std::make_unique<FakeGrab>(true, &grabs));
    EXPECT_EQ(grabs, 0);
    manager.handleControlModeChangeRequest();
    EXPECT_TRUE(manager.isControlModeActive());
    EXPECT_EQ(grabs, 1);
    EXPECT_EQ(delegate.modeChanges.back(), true);
    manager.pauseKeyboardControlMode(true);
    EXPECT_EQ(grabs, 0);
    // A second pause releases nothing more, since the counter stays at 0 rather than dropping to
    // -1.
    manager.pauseKeyboardControlMode(true);
    EXPECT_EQ(grabs, 0);
    manager.pauseKeyboardControlMode(false);
    EXPECT_EQ(grabs, 1);
    EXPECT_TRUE(manager.isObservingKeyboardInput());
    // Stopping control mode releases the grab that the resume took back.
    manager.handleControlModeChangeRequest();
    EXPECT_EQ(grabs, 0);
    EXPECT_FALSE(manager.isControlModeActive());
    // Resuming what was not paused takes nothing.
    manager.pauseKeyboardControlMode(false);
    EXPECT_EQ(grabs, 0);
}

// ---------------------------------------------------------------------------
// Through the record builders

using farlink::test::RecordingSender;

// Drives strokes end to end: KeyRecordsDelegate turns delegate calls into ControlRecords, which go
// out through RecordingSender.
TEST(KeyboardRecordsTest, KeysLeaveAsControlRecords) {
    auto sender = std::make_shared<RecordingSender>();
    viewer::ControlRecords records(sender);
    farlink::test::KeyRecordsDelegate delegate(records);
    KeyboardManager manager(&delegate, false, KeyboardManager::kMacMode, false, layout("us"));
    LocalKeyboard local;
    type(manager, local, {down(kLeftSuper), down(kC), up(kC), up(kLeftSuper), down(kA), up(kA)});
    // Caps Lock is fed straight to handleModifierKeys and gives the last record, of kind 4.
    manager.handleModifierKeys(*local.keyEvent(kCapsLock, true, {}));

    struct Expected {
        uint8_t kind;
        uint32_t flags, value, data;
    };
    const Expected expected[] = {{2, 0, 162, 0}, {2, 0, 67, 0}, {2, 2, 67, 0},   {2, 2, 162, 0},
                                 {6, 4, 0, 0x61}, {6, 6, 0, 0x61}, {4, 2, 2, 0}};
    // The count is asserted before the loop so indexing sent cannot run past its end.
    ASSERT_EQ(sender->sent.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(sender->sent[i].first, viewer::kControlPacket);
        const auto record = viewer::ControlRecord::decode(sender->sent[i].second);
        ASSERT_TRUE(record) << i;
        // Sequence numbers start at 0 and rise by one for each record, in send order.
        EXPECT_EQ(record->sequence, i);
        EXPECT_EQ(record->kind, expected[i].kind) << i;
        EXPECT_EQ(record->flags, expected[i].flags) << i;
        EXPECT_EQ(record->value, expected[i].value) << i;
        EXPECT_EQ(record->data, expected[i].data) << i;
    }
}

}  // namespace
