/*
 * Draws each character of a random text independently from a symbol set, one arc4random value per
 * character; the other overloads only pick the set.
 */
#include "noxautils/security/RandomText.h"

#include <cstdlib>

namespace noxa {

namespace {

constexpr std::string_view kLettersAndDigits = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";

}  // namespace

std::string randomStringOfLen(size_t length, std::string_view symbols) {
    std::string text;
    text.reserve(length);
    for (size_t i = 0; i < length; ++i) text += symbols[arc4random() % symbols.size()];
    return text;
}

std::string randomStringOfLen(size_t length) { return randomStringOfLen(length, kLettersAndDigits); }

std::string randomStringWithSymbolsOfLen(size_t length) {
    // Built once, on the first call: the 94 codes 0x21..0x7E less '@'.
    static const std::string symbols = [] {
        std::string all;
        for (char c = 0x21; c <= 0x7E; ++c) {
            if (c != '@') all += c;
        }
        return all;
    }();
    return randomStringOfLen(length, symbols);
}

}  // namespace noxa
