/*
 * Reads and writes the push service's JSON answers. parseObject caps the size and requires an
 * object, counter takes a whole number from 0 up, and readLongPollAnswer and readTimeAnswer build
 * on both.
 */
#include "console/backend/LongPollAnswer.h"

#include <nlohmann/json.hpp>

namespace console {

namespace {

// The size cap is checked before parsing, and parsing without exceptions turns malformed text into
// a discarded value.
std::optional<nlohmann::json> parseObject(std::string_view body, std::string* problem) {
    auto say = [problem](const char* text) {
        if (problem != nullptr) *problem = text;
        return std::nullopt;
    };
    if (body.size() > LongPollAnswer::kMaxAnswerBytes) return say("answer too long");
    auto json = nlohmann::json::parse(body, nullptr, false);
    if (json.is_discarded() || !json.is_object()) return say("not a JSON object");
    return json;
}

// Accepts integers only: 7 gives 7, while -1, 7.5, a text, or an unsigned value above INT64_MAX
// all give none.
std::optional<int64_t> counter(const nlohmann::json& object, const char* name) {
    const auto found = object.find(name);
    if (found == object.end() || !found->is_number_integer()) return std::nullopt;
    if (found->is_number_unsigned()) {
        const auto value = found->get<uint64_t>();
        if (value > static_cast<uint64_t>(INT64_MAX)) return std::nullopt;
        return static_cast<int64_t>(value);
    }
    const auto value = found->get<int64_t>();
    if (value < 0) return std::nullopt;
    return value;
}

}  // namespace

std::optional<LongPollAnswer> readLongPollAnswer(std::string_view body, std::string* problem) {
    const auto json = parseObject(body, problem);
    if (!json) return std::nullopt;
    auto fail = [problem](const char* text) -> std::optional<LongPollAnswer> {
        if (problem != nullptr) *problem = text;
        return std::nullopt;
    };
    LongPollAnswer answer;
    const auto cursor = counter(*json, "cursor");
    if (!cursor) return fail("no cursor");
    answer.cursor = *cursor;
    const auto messages = json->find("messages");
    // An answer with no "messages" key yields just the cursor and an empty list.
    if (messages == json->end()) return answer;
    if (!messages->is_array()) return fail("messages not a list");
    if (messages->size() > LongPollAnswer::kMaxMessages) return fail("too many messages");
    for (const auto& message : *messages) {
        // One bad message rejects the whole answer; no partial list is returned.
        if (!message.is_string()) return fail("a message that is not a text");
        const auto& text = message.get_ref<const std::string&>();
        if (text.size() > LongPollAnswer::kMaxMessageBytes) return fail("a message too long");
        answer.messages.push_back(text);
    }
    return answer;
}

std::optional<int64_t> readTimeAnswer(std::string_view body) {
    const auto json = parseObject(body, nullptr);
    if (!json) return std::nullopt;
    return counter(*json, "time");
}

std::string writeLongPollAnswer(const LongPollAnswer& answer) {
    nlohmann::json json;
    json["cursor"] = answer.cursor;
    json["messages"] = answer.messages;
    // Writes compact output; invalid UTF-8 in a message is replaced instead of making dump throw.
    return json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace console
