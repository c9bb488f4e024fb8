#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace console {

// The push service's answers to the long poll that stands in for a
// publish and subscribe client:
//   GET <base>/subscribe?channel=<channels>&key=<subscribe key>&cursor=<N>
//   -> {"cursor":N,"messages":["<notice>", ...]}
//   GET <base>/time -> {"time":N}
// The cursor is the position after the last message handed over; the next
// poll passes it back.
struct LongPollAnswer {
    static constexpr size_t kMaxAnswerBytes = 256 * 1024;
    static constexpr size_t kMaxMessages = 100;
    static constexpr size_t kMaxMessageBytes = 16 * 1024;

    int64_t cursor = 0;
    std::vector<std::string> messages;
};

// None (with the reason in `problem`) for an answer that is not JSON, is
// longer than `kMaxAnswerBytes`, lacks a cursor that is a number from 0 up,
// has "messages" other than a list of texts, or more or longer messages
// than the caps allow.
std::optional<LongPollAnswer> readLongPollAnswer(std::string_view body, std::string* problem = nullptr);
// The "time" of a time answer, a number from 0 up.
std::optional<int64_t> readTimeAnswer(std::string_view body);

// The same texts, as the simulated push service writes them.
std::string writeLongPollAnswer(const LongPollAnswer& answer);

}  // namespace console
