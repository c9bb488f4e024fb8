#pragma once

// Finds the language keys a program's sources look up, so that a test can
// demand a text for each of them in every table the program ships. Both
// programs' tests use it with their own lookup forms and folders.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/LanguageTables.h"

namespace farlink::test {

// A call whose string-literal arguments at these positions are language
// keys: the lookup itself, or a function that takes a key and looks it up
// later.
struct LookupForm {
    std::string name;
    std::vector<size_t> keyArguments;
};

struct KeyUse {
    std::string key;
    std::string where;  // file and line
};

namespace keyscan {

inline bool isIdentifier(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Skips the literal that starts at `at` (a quote, or the R of a raw string)
// and answers the position after it.
inline size_t skipLiteral(const std::string& code, size_t at) {
    if (code[at] == 'R') {
        const size_t open = code.find('(', at + 2);
        if (open == std::string::npos) return code.size();
        const std::string close = ")" + code.substr(at + 2, open - at - 2) + "\"";
        const size_t end = code.find(close, open);
        return end == std::string::npos ? code.size() : end + close.size();
    }
    const char quote = code[at];
    for (size_t i = at + 1; i < code.size(); ++i) {
        if (code[i] == '\\') {
            ++i;
        } else if (code[i] == quote || code[i] == '\n') {
            return i + 1;
        }
    }
    return code.size();
}

inline bool startsLiteral(const std::string& code, size_t at) {
    if (code[at] == '"') return true;
    // A quote after a digit or letter is a digit separator or part of a
    // prefix we do not use for keys.
    if (code[at] == '\'') return at == 0 || !isIdentifier(code[at - 1]);
    return code.compare(at, 2, "R\"") == 0 && (at == 0 || !isIdentifier(code[at - 1]));
}

// The code with every comment blanked out; literals and line ends stay, so
// that positions and line numbers are those of the file.
inline std::string withoutComments(const std::string& code) {
    std::string out = code;
    for (size_t i = 0; i < out.size();) {
        if (startsLiteral(out, i)) {
            i = skipLiteral(out, i);
        } else if (out.compare(i, 2, "//") == 0) {
            for (; i < out.size() && out[i] != '\n'; ++i) out[i] = ' ';
        } else if (out.compare(i, 2, "/*") == 0) {
            const size_t end = std::min(out.find("*/", i + 2), out.size() - 2) + 2;
            for (; i < end; ++i) {
                if (out[i] != '\n') out[i] = ' ';
            }
        } else {
            ++i;
        }
    }
    return out;
}

// The arguments of the call whose "(" is at `open`, as texts; none when the
// call does not close.
inline std::optional<std::vector<std::string>> callArguments(const std::string& code, size_t open) {
    std::vector<std::string> arguments(1);
    int depth = 0;
    for (size_t i = open + 1; i < code.size();) {
        const char c = code[i];
        if (startsLiteral(code, i)) {
            const size_t end = skipLiteral(code, i);
            arguments.back() += code.substr(i, end - i);
            i = end;
            continue;
        }
        if (c == '(' || c == '[' || c == '{') ++depth;
        if (c == ')' || c == ']' || c == '}') {
            if (depth == 0) return arguments;
            --depth;
        }
        if (c == ',' && depth == 0) {
            arguments.emplace_back();
        } else {
            arguments.back() += c;
        }
        ++i;
    }
    return std::nullopt;
}

// The key an argument names: one or more adjacent plain string literals;
// none for any other expression.
inline std::optional<std::string> literalKey(const std::string& argument) {
    std::string key;
    bool any = false;
    for (size_t i = 0; i < argument.size();) {
        if (std::isspace(static_cast<unsigned char>(argument[i]))) {
            ++i;
        } else if (argument[i] == '"') {
            const size_t end = skipLiteral(argument, i);
            key += argument.substr(i + 1, end - i - 2);
            any = true;
            i = end;
        } else {
            return std::nullopt;
        }
    }
    if (!any) return std::nullopt;
    return key;
}

}  // namespace keyscan

// The literal keys that `code` passes to the lookup forms.
inline std::vector<KeyUse> keysInCode(const std::string& code, const std::string& file,
                                      const std::vector<LookupForm>& forms) {
    using namespace keyscan;
    std::vector<KeyUse> uses;
    const std::string clean = withoutComments(code);
    int line = 1;
    for (size_t at = 0; at < clean.size();) {
        if (startsLiteral(clean, at)) {
            const size_t end = skipLiteral(clean, at);
            line += static_cast<int>(std::count(clean.begin() + static_cast<std::ptrdiff_t>(at),
                                                clean.begin() + static_cast<std::ptrdiff_t>(end), '\n'));
            at = end;
            continue;
        }
        if (clean[at] == '\n') ++line;
        for (const auto& form : forms) {
            if (clean.compare(at, form.name.size(), form.name) != 0) continue;
            if (at > 0 && isIdentifier(clean[at - 1])) continue;
            size_t open = at + form.name.size();
            while (open < clean.size() && std::isspace(static_cast<unsigned char>(clean[open]))) ++open;
            if (open >= clean.size() || clean[open] != '(') continue;
            const auto arguments = callArguments(clean, open);
            if (!arguments) continue;
            for (const size_t index : form.keyArguments) {
                if (index >= arguments->size()) continue;
                if (auto key = literalKey((*arguments)[index])) {
                    uses.push_back({*key, file + ":" + std::to_string(line)});
                }
            }
        }
        ++at;
    }
    return uses;
}

// The keys used in the .cpp and .h files below `folders` (relative to
// `sourceRoot`).
inline std::vector<KeyUse> keysInSources(const std::filesystem::path& sourceRoot,
                                         const std::vector<std::string>& folders,
                                         const std::vector<LookupForm>& forms) {
    namespace fs = std::filesystem;
    std::vector<KeyUse> uses;
    for (const auto& top : folders) {
        const fs::path root = sourceRoot / top;
        if (!fs::is_directory(root)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(root)) {
            const auto extension = entry.path().extension();
            if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".h")) continue;
            std::ifstream file(entry.path(), std::ios::binary);
            std::stringstream text;
            text << file.rdbuf();
            auto found = keysInCode(text.str(), fs::relative(entry.path(), sourceRoot).string(), forms);
            uses.insert(uses.end(), found.begin(), found.end());
        }
    }
    return uses;
}

// Fails once per used key that a table of `folder` lacks, naming the use
// and every table without it; and once per key a translation holds that the
// English table lacks.
inline void expectEveryKeyInEveryTable(const std::vector<KeyUse>& uses, const std::filesystem::path& folder,
                                       const std::vector<std::string>& codes) {
    std::map<std::string, std::map<std::string, std::string>> tables;
    for (const auto& code : codes) tables[code] = readLanguageTable(folder / (code + ".json"));

    std::set<std::string> reported;
    for (const auto& use : uses) {
        if (!reported.insert(use.key).second) continue;
        std::string lacking;
        for (const auto& code : codes) {
            if (!tables[code].count(use.key)) lacking += " " + (folder / (code + ".json")).string();
        }
        EXPECT_TRUE(lacking.empty()) << "the key \"" << use.key << "\" (used in " << use.where
                                     << ") is missing from" << lacking;
    }
    for (const auto& code : codes) {
        for (const auto& [key, text] : tables[code]) {
            EXPECT_TRUE(tables["en"].count(key))
                << "the key \"" << key << "\" of " << (folder / (code + ".json")).string() << " is missing from en.json";
        }
    }
}

}  // namespace farlink::test
