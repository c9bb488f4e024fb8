/*
 * Strips terminal control from shell output with a byte-level state machine. Its state and
 * sequence length persist in the object between calls, so a sequence or a 0xC2 lead split across
 * two chunks is still recognised. Printable bytes, tab and line feed pass through. Each escape
 * sequence is consumed up to its final byte or up to kMaxSequenceLength bytes, whichever comes
 * first.
 */
#include "viewer/admin/ShellOutputFilter.h"

namespace viewer {

namespace {

constexpr unsigned char kEscape = 0x1B;
constexpr unsigned char kBell = 0x07;
// UTF-8 lead byte of U+0080 to U+00BF; the C1 controls are U+0080 to U+009F.
constexpr unsigned char kC1Lead = 0xC2;

}  // namespace

std::string ShellOutputFilter::filter(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        switch (state_) {
            case State::Text:
                if (c == kEscape) {
                    state_ = State::Escape;
                    sequenceLength_ = 1;
                } else if (c == kC1Lead) {
                    state_ = State::C1Lead;
                } else if (c == '\n' || c == '\t' || (c >= 0x20 && c != 0x7F)) {
                    out.push_back(ch);
                }
                continue;
            case State::C1Lead:
                state_ = State::Text;
                // For example, C2 9B is dropped whole, while C2 A9 writes both bytes.
                if (c >= 0x80 && c <= 0x9F) continue;  // a C1 control
                // Any other follower, even ESC or another 0xC2, first releases the held lead and
                // is then handled exactly as in Text.
                out.push_back(static_cast<char>(kC1Lead));
                if (c == kEscape) {
                    state_ = State::Escape;
                    sequenceLength_ = 1;
                } else if (c == kC1Lead) {
                    state_ = State::C1Lead;
                } else if (c == '\n' || c == '\t' || (c >= 0x20 && c != 0x7F)) {
                    out.push_back(ch);
                }
                continue;
            case State::Escape:
                ++sequenceLength_;
                // sequenceLength_ counts ESC as 1. For example, ESC [ 3 1 m reaches 2 at '[', and
                // Csi ends on 'm', a byte from 0x40 to 0x7E.
                if (c == '[') {
                    state_ = State::Csi;
                } else if (c == ']') {
                    state_ = State::Osc;
                } else {
                    // Two-character sequences (and intermediates, kept short).
                    state_ = (c >= 0x20 && c <= 0x2F && sequenceLength_ < kMaxSequenceLength) ? State::Escape
                                                                                            : State::Text;
                }
                continue;
            case State::Csi:
                ++sequenceLength_;
                if ((c >= 0x40 && c <= 0x7E) || sequenceLength_ >= kMaxSequenceLength) state_ = State::Text;
                continue;
            case State::Osc:
                ++sequenceLength_;
                if (c == kBell || sequenceLength_ >= kMaxSequenceLength) {
                    state_ = State::Text;
                } else if (c == kEscape) {
                    state_ = State::OscEscape;
                }
                continue;
            case State::OscEscape:
                ++sequenceLength_;
                // Inside an OSC, ESC followed by a backslash ends it; any other byte after ESC is
                // consumed and the OSC goes on.
                state_ = (c == '\\' || sequenceLength_ >= kMaxSequenceLength) ? State::Text : State::Osc;
                continue;
        }
    }
    return out;
}

}  // namespace viewer
