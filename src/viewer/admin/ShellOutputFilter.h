#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace viewer {

// Makes the agent's shell output safe to show as plain text: terminal
// escape sequences (CSI, OSC and two-character ones) are removed rather
// than acted on, every other control character except tab and line feed
// is dropped (a carriage return before a line feed included), and C1
// controls go too. A sequence split between two pieces of output is
// recognised across them. A sequence that runs on past its bound ends
// there, so a missing terminator cannot swallow the output that follows.
//
// Input and output are UTF-8.
//
// Threads: one filter per output stream, used on one thread at a time.
class ShellOutputFilter {
public:
    // Longest escape sequence consumed before it is given up.
    static constexpr size_t kMaxSequenceLength = 256;

    std::string filter(std::string_view text);

private:
    enum class State { Text, Escape, Csi, Osc, OscEscape, C1Lead };
    State state_ = State::Text;
    size_t sequenceLength_ = 0;
};

}  // namespace viewer
