#pragma once

#include "viewer/input/ControlRecords.h"
#include "viewer/input/KeyboardManager.h"

namespace farlink::test {

// Sends the keyboard translation's records straight through a
// connection's record builders, as the session hub does.
class KeyRecordsDelegate : public viewer::KeyboardManagerDelegate {
public:
    explicit KeyRecordsDelegate(viewer::ControlRecords& records) : records_(records) {}
    void hasNewKeyboardEventAvailableWithCommand(uint32_t command, uint32_t value) override {
        records_.AddKeybEvent(command, value);
    }
    void hasNewKeyboardEventAvailableWithCommand(uint32_t command, uint32_t type, uint32_t data) override {
        records_.AddKeybEvent(command, type, data);
    }
    void didCapslockStatusChange(uint32_t state) override { records_.keyBoardCaps(state); }

private:
    viewer::ControlRecords& records_;
};

}  // namespace farlink::test
