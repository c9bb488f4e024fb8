#include "viewer/input/ControlInjector.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "fixtures/RecordingInputInjector.h"

namespace {

using noxa::Bytes;
using viewer::ControlInjector;
using viewer::ControlRecord;
using Lines = std::vector<std::string>;

constexpr uint32_t kKeyUp = ControlRecord::kKeyUp;

struct Fields {
    uint8_t kind;
    uint32_t flags;
    uint32_t value;
    uint32_t data = 0;
};

// The agent's side: numbers its records from 0 across packets.
class AgentRecords {
public:
    Bytes packet(std::initializer_list<Fields> records) {
        Bytes payload;
        for (const Fields& f : records) {
            ControlRecord record;
            record.sequence = next_++;
            record.kind = f.kind;
            record.flags = f.flags;
            record.value = f.value;
            record.data = f.data;
            const auto bytes = record.encode();
            payload.insert(payload.end(), bytes.begin(), bytes.end());
        }
        return payload;
    }
    Bytes key(uint32_t virtualKey, bool up = false) {
        return packet({{ControlRecord::kKey, up ? kKeyUp : 0, virtualKey}});
    }

private:
    uint32_t next_ = 0;
};

struct Fixture {
    explicit Fixture(bool available = true, bool portuguese = false)
        : injector(std::make_shared<farlink::test::RecordingInputInjector>(available)),
          control(injector, [portuguese] { return portuguese; }) {
        control.setControlAllowed(true);
    }
    const Lines& posted() const { return injector->posted; }

    std::shared_ptr<farlink::test::RecordingInputInjector> injector;
    ControlInjector control;
    AgentRecords agent;
};

TEST(ControlInjector, RecordsActOnlyWhileControlIsAllowed) {
    Fixture f;
    f.control.setControlAllowed(false);
    f.control.ProcessControlPacket(f.agent.key(65));
    EXPECT_TRUE(f.posted().empty());
    // The dropped record still counted: the next one is taken.
    EXPECT_EQ(f.control.receiveCounter(), 1u);

    f.control.setControlAllowed(true);
    f.control.ProcessControlPacket(f.agent.key(65, true));
    EXPECT_EQ(f.posted(), (Lines{"key 38 up"}));

    f.control.setControlAllowed(false);
    f.control.ProcessControlPacket(f.agent.key(65));
    EXPECT_EQ(f.posted().size(), 1u);
}

TEST(ControlInjector, AnUnavailableInjectorPostsNothing) {
    Fixture f(false);
    EXPECT_FALSE(f.control.isAvailable());
    f.control.ProcessControlPacket(f.agent.key(65));
    EXPECT_TRUE(f.posted().empty());
    EXPECT_EQ(f.control.receiveCounter(), 1u);
}

TEST(ControlInjector, KeysTakeTheWindowsToMacMapThenTheLocalKeyTable) {
    struct Case {
        uint32_t virtualKey;
        bool portuguese;
        Lines expected;
    };
    const Case cases[] = {
        {65, false, {"key 38 down"}},     // A > Mac 0 > a
        {162, false, {"key 37 down"}},    // left Control > Command > left Ctrl here
        {163, false, {"key 105 down"}},   // right Control > right Command > right Ctrl
        {91, false, {"key 133 down"}},    // Windows > Control > left Super here
        {121, false, {}},                 // F10 has no entry
        {16, false, {}},                  // nor the generic Shift
        {0x10041, false, {"key 38 down"}},  // only the low 16 bits count
        {221, false, {"key 35 down"}},    // ] > Mac 30
        {221, true, {}},                  // no key there on the Portuguese layout
        {186, true, {"key 35 down"}},     // ; > Mac 30 on the Portuguese layout
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.virtualKey);
        Fixture f(true, c.portuguese);
        f.control.ProcessControlPacket(f.agent.key(c.virtualKey));
        EXPECT_EQ(f.posted(), c.expected);
    }
}

TEST(ControlInjector, ControlThenAltReleasesCommandBeforeOption) {
    Fixture f;
    f.control.ProcessControlPacket(f.agent.key(162));
    f.control.ProcessControlPacket(f.agent.key(164));
    f.control.ProcessControlPacket(f.agent.key(164, true));
    f.control.ProcessControlPacket(f.agent.key(162, true));
    f.control.ProcessControlPacket(f.agent.key(165));
    EXPECT_EQ(f.posted(), (Lines{"key 37 down", "key 37 up", "key 64 down", "key 37 up", "key 64 up",
                                 "key 37 up", "key 108 down"}));
}

TEST(ControlInjector, TheRemoteCtrlCCopiesHere) {
    Fixture f;
    f.control.ProcessControlPacket(f.agent.key(162));
    f.control.ProcessControlPacket(f.agent.key(67));
    f.control.ProcessControlPacket(f.agent.key(67, true));
    f.control.ProcessControlPacket(f.agent.key(162, true));
    EXPECT_EQ(f.posted(), (Lines{"key 37 down", "key 54 down", "key 54 up", "key 37 up"}));
}

TEST(ControlInjector, CapsLockFollowsTheRemoteState) {
    Fixture f;
    // A press and release from caps off: off, then on; reaching "on" takes
    // one tap of the local key.
    f.control.ProcessControlPacket(f.agent.key(20));
    EXPECT_TRUE(f.posted().empty());
    f.control.ProcessControlPacket(f.agent.key(20, true));
    EXPECT_EQ(f.posted(), (Lines{"key 66 down", "key 66 up"}));
    // The state record says "on" again, then "off".
    f.control.ProcessControlPacket(f.agent.packet({{ControlRecord::kCapsLockState, 2, 2}}));
    EXPECT_EQ(f.posted().size(), 2u);
    f.control.ProcessControlPacket(f.agent.packet({{ControlRecord::kCapsLockState, 2, 0}}));
    EXPECT_EQ(f.posted(), (Lines{"key 66 down", "key 66 up", "key 66 down", "key 66 up"}));
}

TEST(ControlInjector, MouseRecordsLandOnTheSharedScreen) {
    Fixture f;
    f.control.setSharedScreen({100, 50, 1920, 1080});
    f.control.ProcessControlPacket(f.agent.packet({
        {ControlRecord::kMouse, 0x8001, 0x0000FFFF},         // right edge, top
        {ControlRecord::kMouse, 0x8003, 0x80008000},         // left down at the middle
        {ControlRecord::kMouse, 0x8019, 0x80008000},         // right up and down together: kept
        {ControlRecord::kMouse, 0x0002, 0x80008000},         // left down without a move: no event
        {ControlRecord::kMouse, 0x8029, 0xFFFF0000},         // right and middle down
        {ControlRecord::kMouse, 0x8055, 0xFFFF0000},         // all up
        {ControlRecord::kMouse, 0x0800, 0, uint32_t(-120)},  // wheel toward the user
        {ControlRecord::kMouse, 0x0800, 0, 1},               // the size of the delta does not count
    }));
    EXPECT_EQ(f.posted(), (Lines{"mouse 2020,50 ---", "mouse 1060,590 L--", "mouse 1060,590 L--",
                                 "mouse 100,1130 LRM", "mouse 100,1130 ---", "wheel -32", "wheel 32"}));
}

}  // namespace
