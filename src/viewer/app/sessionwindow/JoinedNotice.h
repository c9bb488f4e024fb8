#pragma once

#include <functional>
#include <string>
#include <vector>

namespace viewer {

// The session window's informational notices as one sheet: a notice asked
// for while another is still open joins it as a further paragraph, so the
// technician meets one window with one button and one "don't show again"
// box. That answer goes to every joined notice, each of which keeps its
// own setting.
//
// Threads: main thread only.
class JoinedNotice {
public:
    // What a notice does with the answer: the state of the box.
    using Answer = std::function<void(bool dontShowAgain)>;

    // Adds a notice.
    void add(const std::string& text, Answer answer);
    // The texts in the order they came, a blank line between them.
    std::string message() const;
    // Tells every joined notice the answer, once; the sheet is then empty
    // and takes new notices.
    void answer(bool dontShowAgain);
    bool empty() const { return answers_.empty(); }

private:
    std::vector<std::string> texts_;
    std::vector<Answer> answers_;
};

}  // namespace viewer
