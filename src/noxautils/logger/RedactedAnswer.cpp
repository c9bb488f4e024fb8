#include "noxautils/logger/RedactedAnswer.h"

#include <fmt/format.h>

#include <algorithm>
#include <vector>

namespace noxa {

namespace {

constexpr size_t npos = std::string_view::npos;

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// Whether the lower-case `tag` starts at `at`, in any letter case.
bool tagAt(std::string_view text, size_t at, std::string_view tag) {
    if (text.size() - at < tag.size()) return false;
    for (size_t i = 0; i < tag.size(); ++i) {
        if (lowerAscii(text[at + i]) != tag[i]) return false;
    }
    return true;
}

size_t findTag(std::string_view text, size_t from, std::string_view tag) {
    for (size_t at = text.find('<', from); at != npos; at = text.find('<', at + 1)) {
        if (tagAt(text, at, tag)) return at;
    }
    return npos;
}

// One secret element and where its next close tag is. The positions asked
// for never go back, so each element's search runs through the answer at
// most once.
struct Element {
    std::string open;
    std::string close;
    size_t closeAt = 0;
    bool searched = false;

    size_t closeFrom(std::string_view text, size_t from) {
        if (!searched || (closeAt != npos && closeAt < from)) {
            closeAt = findTag(text, from, close);
            searched = true;
        }
        return closeAt;
    }
};

// The secret element whose open tag starts at `at`, if any.
Element* openedAt(std::string_view text, size_t at, std::vector<Element>& elements) {
    for (auto& element : elements) {
        if (tagAt(text, at, element.open)) return &element;
    }
    return nullptr;
}

}  // namespace

std::string redactedAnswer(std::string_view answer, std::span<const std::string_view> secretElements, size_t limit) {
    std::vector<Element> elements;
    for (const std::string_view name : secretElements) {
        std::string lower(name);
        std::transform(lower.begin(), lower.end(), lower.begin(), lowerAscii);
        elements.push_back({"<" + lower + ">", "</" + lower + ">"});
    }
    const size_t size = answer.size();
    std::string out;
    out.reserve(std::min(size, limit) + 64);
    // answer[copied, at) is plain text not yet written out.
    size_t copied = 0;
    size_t at = 0;
    // Past the limit nothing more is shown, so nothing more is looked at.
    while (out.size() + (at - copied) < limit) {
        at = answer.find('<', at);
        if (at == npos) break;
        Element* element = openedAt(answer, at, elements);
        if (element == nullptr) {
            ++at;
            continue;
        }
        const size_t start = at + element->open.size();
        size_t end = element->closeFrom(answer, start);
        // A secret element opened inside this one may close after it: its
        // text is hidden too.
        for (size_t inner = answer.find('<', start); end != npos && inner != npos && inner < end;
             inner = answer.find('<', inner + 1)) {
            if (Element* nested = openedAt(answer, inner, elements)) {
                const size_t close = nested->closeFrom(answer, inner + nested->open.size());
                end = close == npos ? npos : std::max(end, close);
            }
        }
        out.append(answer.substr(copied, start - copied));
        out += "***";
        // An element left open hides everything after it.
        copied = at = end == npos ? size : end;
    }
    const size_t room = out.size() < limit ? limit - out.size() : 0;
    const size_t rest = size - copied;
    const bool cut = out.size() > limit || rest > room;
    out.append(answer.substr(copied, std::min(rest, room)));
    if (out.size() > limit) out.resize(limit);
    if (cut) out += fmt::format("... [{} characters in all]", size);
    return out;
}

}  // namespace noxa
