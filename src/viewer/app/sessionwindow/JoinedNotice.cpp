/*
 * Keeps each notice's text and answer callback in parallel vectors. message joins the texts with
 * blank lines, and answer empties both vectors before calling every non-empty callback with the
 * same flag.
 */
#include "viewer/app/sessionwindow/JoinedNotice.h"

#include <utility>

namespace viewer {

void JoinedNotice::add(const std::string& text, Answer answer) {
    texts_.push_back(text);
    answers_.push_back(std::move(answer));
}

std::string JoinedNotice::message() const {
    std::string joined;
    for (const auto& text : texts_) {
        // The separator goes only between texts, so "A" and "B" join as "A\n\nB".
        if (!joined.empty()) joined += "\n\n";
        joined += text;
    }
    return joined;
}

void JoinedNotice::answer(bool dontShowAgain) {
    // Taken first: an answer may ask for the next notice.
    const auto answers = std::exchange(answers_, {});
    texts_.clear();
    for (const auto& told : answers) {
        if (told) told(dontShowAgain);
    }
}

}  // namespace viewer
