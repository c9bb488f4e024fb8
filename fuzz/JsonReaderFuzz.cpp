// JSON answers of the web services (the log upload's answer among them),
// parsed and read member by member the way their readers ask: by kind, with
// defaults for whatever is missing or of another kind.
//
// Input: a byte choosing the member name asked for, then the JSON text.

#include <array>

#include "FuzzTarget.h"
#include "noxautils/json/NoxaSimpleJsonParser.h"

namespace {

constexpr std::array<std::string_view, 5> kNames = {"result", "details", "id", "", "a"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input input(data, size);
    const std::string_view name = kNames[input.byte() % kNames.size()];
    noxa::NoxaSimpleJsonParser parser;
    parser.parseJSON(fuzz::textOf(input.rest()));
    auto item = parser.JSONRoot();
    // Down one member at a time, as the readers of nested answers go.
    for (int depth = 0; depth < 4 && item; ++depth) {
        parser.getBooleanValue(item, name, true);
        parser.getIntValue(item, name, -1);
        parser.getStringValue(item, name, "default");
        parser.getStringValue(item, "details", "");
        item = parser.getObjectItem(item, item && item->is_object() ? name : "details");
    }
    return 0;
}

std::vector<fuzz::Seed> fuzz::seeds() {
    const auto seed = [](const char* name, uint8_t member, const nlohmann::json& value) {
        fuzz::Records input;
        input.byte(member).text(value.dump());
        return fuzz::Seed{name, input.take()};
    };
    return {
        seed("upload-succeeded", 1, {{"result", "SUCCESS"}, {"details", {{"id", "log-4711"}}}}),
        seed("upload-failed", 0, {{"result", "ERROR"}, {"details", "quota exceeded"}}),
        seed("kinds", 2, {{"id", 2.5e10}, {"a", {1, true, nullptr, "42abc"}}, {"details", {{"id", -7}}}}),
        seed("texts-as-numbers", 4, {{"a", " -00042x"}, {"result", "yes"}, {"id", 18446744073709551615ull}}),
    };
}
