// The push service's long-poll answers (JSON with a cursor and a list of
// notices) and its time answer.
//
// Input: the answer's body.

#include "FuzzTarget.h"
#include "console/backend/LongPollAnswer.h"

// Each body is tried both as a long-poll answer and as a time answer, since the two readers are
// independent and either one may accept it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view body = fuzz::textOf(noxa::ByteView(data, size));
    if (const auto answer = console::readLongPollAnswer(body)) {
        fuzz::check(answer->cursor >= 0, "the cursor is never negative");
        fuzz::check(answer->messages.size() <= console::LongPollAnswer::kMaxMessages, "the message count is capped");
        for (const auto& message : answer->messages) {
            fuzz::check(message.size() <= console::LongPollAnswer::kMaxMessageBytes, "each message is capped");
        }
        // Writing an accepted answer and reading it again must give the same cursor and the same
        // message list, so the writer can express every value the reader lets through.
        const auto again = console::readLongPollAnswer(console::writeLongPollAnswer(*answer));
        fuzz::check(again && again->cursor == answer->cursor && again->messages == answer->messages,
                    "an answer read survives being written and read again");
    }
    if (const auto time = console::readTimeAnswer(body)) fuzz::check(*time >= 0, "the time is never negative");
    return 0;
}

std::vector<fuzz::Seed> fuzz::seeds() {
    // Seeds are plain text bodies copied byte for byte.
    const auto seed = [](const char* name, const std::string& text) { return fuzz::Seed{name, noxa::Bytes(text.begin(), text.end())}; };
    console::LongPollAnswer two;
    two.cursor = 7;
    two.messages = {"<cmd>0x0001</cmd>", "<cmd>0x0016</cmd>"};
    console::LongPollAnswer none;
    // With no messages and a zero cursor, this seed covers the smallest answer the writer makes.
    none.cursor = 0;
    return {
        seed("two-notices", console::writeLongPollAnswer(two)),
        seed("no-notices", console::writeLongPollAnswer(none)),
        seed("time", "{\"time\":17000000000000000}"),
    };
}
