// The XML-to-dictionary reader that back-end answers go through (the vault
// pages'), with the promises of its rules checked on every tree it builds.
//
// Input: the document.

#include "FuzzTarget.h"
#include "VaultAnswerSeeds.h"
#include "noxautils/xml/XMLDictionary.h"

namespace {

// No empty text (empty elements and attributes are left out), no array of
// fewer than two (a single element is not an array).
void checkTree(const noxa::Value& value, int depth) {
    fuzz::check(depth <= static_cast<int>(noxa::kMaxXMLDictionaryDepth) + 2, "a tree deeper than the cap");
    if (const auto* text = value.get<std::string>()) fuzz::check(!text->empty(), "an empty text");
    if (const auto* array = value.get<noxa::ValueArray>()) {
        fuzz::check(array->size() >= 2, "an array of one");
        for (const auto& element : *array) checkTree(element, depth + 1);
    }
    if (const auto* dictionary = value.get<noxa::ValueDictionary>()) {
        for (const auto& [key, entry] : *dictionary) checkTree(entry, depth + 1);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto dictionary = noxa::dictionaryFromXMLString(fuzz::textOf(noxa::ByteView(data, size)));
    if (!dictionary) return 0;
    fuzz::check(dictionary->count("__name") == 1, "a tree without its root's name");
    for (const auto& [key, entry] : *dictionary) checkTree(entry, 1);
    return 0;
}

std::vector<fuzz::Seed> fuzz::seeds() {
    auto seeds = vault_fuzz::answerSeeds();
    seeds.push_back({"attributes-comments-cdata",
                     noxa::bytesCopyOf("<?xml version=\"1.0\"?><r id=\"1\"><!-- c --><v k=\"x\">a&amp;b<![CDATA[<c>]]>"
                                       "</v><v/><v>2</v></r>")});
    seeds.push_back({"declared-entity",
                     noxa::bytesCopyOf("<!DOCTYPE r [<!ENTITY a \"aa\"><!ENTITY b \"&a;&a;\">]><r><v>&b;</v></r>")});
    return seeds;
}
