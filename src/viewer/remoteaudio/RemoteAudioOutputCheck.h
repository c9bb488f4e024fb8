#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "platform/Clock.h"

namespace viewer {

// Decides, one audio packet at a time, whether the technician's sound
// output can play the remote computer's audio at all. It cannot when the
// output refuses to open, or when the decoded audio has filled the whole
// ring and the output has taken nothing for `kStallLimit`: a working output
// takes a node every 10 ms, so a full ring drains at once, whatever burst
// the network delivered. The verdict comes once; after it the stream is
// stopped and the technician told.
//
// Threads: owned by one remote-audio module and called on its packet queue
// only.
class RemoteAudioOutputCheck {
public:
    static constexpr platform::Duration kStallLimit = std::chrono::seconds(2);

    // What one audio packet found.
    struct Packet {
        // The output was asked to start and refused to open.
        bool outputRefused = false;
        // The decoded audio found no free node.
        bool ringFull = false;
        // How often the output has asked for audio so far.
        uint64_t pulls = 0;
        platform::SteadyTime now{};
    };

    // True exactly once: at the packet that shows the output cannot play.
    bool cannotPlayAfter(const Packet& packet);
    bool gaveUp() const { return gaveUp_; }

    // What the technician is told: language keys of the message, its
    // informative text and its button.
    struct Notice {
        std::string message;
        std::string informative;
        std::string button;
    };
    static Notice notice();

private:
    bool gaveUp_ = false;
    // The full ring's stretch: since when, and the output's pulls then.
    bool full_ = false;
    platform::SteadyTime fullSince_{};
    uint64_t pullsWhenFull_ = 0;
};

}  // namespace viewer
