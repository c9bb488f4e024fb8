/*
 * Splits a form body into name and value pairs in the order they appear. Each side has "+" turned
 * to a space and "%XX" turned to one byte, then the bytes are read in `encoding`; bytes that
 * cannot be read give "(undecodable)".
 */
#pragma once

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "noxautils/Bytes.h"
#include "noxautils/strings/TextEncoding.h"

namespace test {

// The fields of a form body as the back end reads them: split at "&" and
// the first "=", then per-cent decoded and read in `encoding`.
inline std::vector<std::pair<std::string, std::string>> formFields(const std::string& body,
                                                                   noxa::TextEncoding encoding) {
    // A "%" needs at least two more characters after it to be read as hex. So "%4" at the end of a
    // text stays as the two bytes "%" and "4".
    auto decode = [encoding](const std::string& text) {
        noxa::Bytes bytes;
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '%' && i + 2 < text.size()) {
                bytes.push_back(static_cast<uint8_t>(std::stoi(text.substr(i + 1, 2), nullptr, 16)));
                i += 2;
            } else {
                bytes.push_back(static_cast<uint8_t>(text[i] == '+' ? ' ' : text[i]));
            }
        }
        return noxa::decodeText(bytes, encoding).value_or("(undecodable)");
    };
    std::vector<std::pair<std::string, std::string>> fields;
    size_t start = 0;
    // Using "<=" means an empty body, or one ending in "&", yields one more field with an empty
    // name and value. For example, "a=1&b" gives ("a","1") and ("b",""), and "a=1&" gives
    // ("a","1") and ("","").
    while (start <= body.size()) {
        const size_t end = std::min(body.find('&', start), body.size());
        const std::string pair = body.substr(start, end - start);
        const size_t equals = pair.find('=');
        fields.emplace_back(decode(pair.substr(0, equals)),
                            equals == std::string::npos ? "" : decode(pair.substr(equals + 1)));
        start = end + 1;
    }
    return fields;
}

}  // namespace test
