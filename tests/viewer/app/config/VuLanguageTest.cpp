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

#include <nlohmann/json.hpp>

#include "support/LanguageTables.h"
#include "support/LogCapture.h"
#include "viewer/app/config/VuLanguage.h"

using viewer::VuLanguage;
namespace fs = std::filesystem;

namespace {

const auto& kLanguages = farlink::test::kLanguageTableCodes;

void writeFile(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// A language folder of its own for each case.
class LanguageFolder : public ::testing::Test {
protected:
    LanguageFolder() {
        fs::create_directories(folder);
        writeFile(folder / "en.json", R"({"ok": "OK", "event_warning": "Warning", "only_english": "English only"})");
        writeFile(folder / "it.json", R"({"ok": "Va bene", "event_warning": "Avviso", "empty": ""})");
    }
    ~LanguageFolder() override { fs::remove_all(folder); }

    const fs::path folder = fs::path(std::getenv("HOME")) /
                            ::testing::UnitTest::GetInstance()->current_test_info()->name();
    LogCapture logs;
};

}  // namespace

TEST(VuLanguage, IdentifierForStringSearchesTheCodesInOrderAndCaseSensitively) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"pt-BR", "pt"},       {"pt_BR.UTF-8", "pt"}, {"en-PT", "en"},    {"zh-Hans", "en"}, {"de_DE.UTF-8", "de"},
        {"es-419", "es"},      {"it", "it"},          {"fr_CA", "fr"},    {"en_US.UTF-8", "en"},
        {"C.UTF-8", "en"},     {"", "en"},            {"DE", "en"},
        // First match wins: "pt" before "de", "de" before "es".
        {"de-pt", "pt"},       {"es-de", "de"},       {"fr-it", "it"},
    };
    for (const auto& [text, code] : cases) EXPECT_EQ(VuLanguage::identifierForString(text), code) << text;
}

TEST_F(LanguageFolder, LookupGivesTheTableTextElseTheAlternativeElseTheKey) {
    VuLanguage language(folder, {"it-IT", "de"});
    EXPECT_EQ(language.langIdentifier(), "it");
    ASSERT_TRUE(language.bundle());
    EXPECT_EQ(language.bundle()->path(), folder / "it.json");

    EXPECT_EQ(language.localizedString("ok"), "Va bene");
    EXPECT_EQ(language.localizedString("ok", "Fine"), "Va bene");
    EXPECT_EQ(language.localizedString("empty", "Alternative"), "");
    // A key the chosen table lacks is not taken from another table.
    EXPECT_EQ(language.localizedString("only_english", "Alternative"), "Alternative");
    EXPECT_EQ(language.localizedString("only_english"), "only_english");
    EXPECT_EQ(language.localizedString("missing", ""), "missing");

    // Switching reads the other table; the same code again changes nothing.
    language.setLangIdentifier("en");
    EXPECT_EQ(language.localizedString("ok"), "OK");
    language.replaceStrings({{"ok", "Replaced"}});
    language.setLangIdentifier("en");
    EXPECT_EQ(language.localizedString("ok"), "Replaced");
}

TEST_F(LanguageFolder, EnglishStandsInWithoutALanguageOrATable) {
    VuLanguage none(folder, {});
    EXPECT_EQ(none.langIdentifier(), "");
    EXPECT_FALSE(none.bundle());
    EXPECT_EQ(none.localizedString("event_warning"), "Warning");

    VuLanguage french(folder, {"fr-FR"});
    EXPECT_EQ(french.langIdentifier(), "fr");
    EXPECT_FALSE(french.bundle());
    EXPECT_TRUE(logs.contains("No language table at " + (folder / "fr.json").string()));
    EXPECT_EQ(french.localizedString("event_warning"), "Warning");
    EXPECT_EQ(french.localizedString("missing", "Alternative"), "Alternative");

    // Without the English table too, the rule without a table is left.
    fs::remove(folder / "en.json");
    VuLanguage bare(folder, {"fr"});
    EXPECT_EQ(bare.localizedString("event_warning"), "event_warning");
    EXPECT_EQ(bare.localizedString("event_warning", "Alternative"), "Alternative");
}

TEST_F(LanguageFolder, MalformedTablesAreRefusedOrSkippedEntryByEntry) {
    struct Case {
        std::string text;
        bool loads;
        std::string log;
    };
    const std::vector<Case> cases = {
        {R"({"ok": "Gut")", false, "is not valid JSON"},
        {R"(["ok", "Gut"])", false, "does not hold a JSON object"},
        {R"({"ok": "Gut", "count": 3, "list": ["a"], "nested": {"ok": "x"}})", true, "3 entries are not texts"},
    };
    for (const auto& c : cases) {
        writeFile(folder / "de.json", c.text);
        const auto table = viewer::LanguageBundle::load(folder, "de");
        EXPECT_EQ(static_cast<bool>(table), c.loads) << c.text;
        EXPECT_TRUE(logs.contains(c.log)) << c.log;
        if (table) {
            EXPECT_EQ(table->strings(), (std::map<std::string, std::string>{{"ok", "Gut"}}));
        }
    }
}

TEST(VuLanguage, SetLanguageSwitchesTheSharedTableToTheFoundFolder) {
    // From the build tree, the tables are the source tree's; an installed
    // program finds them beside its own folder.
    const fs::path source = fs::path(FARLINK_SOURCE_DIR) / "resources" / "languages";
    EXPECT_EQ(VuLanguage::languagesFolder(), source);
    const fs::path prefix = fs::path(std::getenv("HOME")) / "prefix";
    EXPECT_EQ(VuLanguage::languagesFolderFor(prefix / "bin" / "farlink-viewer"), source);
    fs::create_directories(prefix / "share" / "farlink" / "languages");
    EXPECT_EQ(VuLanguage::languagesFolderFor(prefix / "bin" / "farlink-viewer"),
              prefix / "share" / "farlink" / "languages");
    fs::remove_all(prefix);

    VuLanguage::setLanguage("en");
    VuLanguage::setLanguage("it");
    EXPECT_EQ(VuLanguage::GetLanguage(), "it");
    ASSERT_TRUE(VuLanguage::getLanguageBundle());
    EXPECT_EQ(VuLanguage::getLanguageBundle()->path(), VuLanguage::languagesFolder() / "it.json");
    EXPECT_EQ(VuLanguage::get("information"), "Informazioni");
    VuLanguage::setLanguage("pt-BR");
    EXPECT_EQ(VuLanguage::get("information"), "Informação");
    EXPECT_EQ(VuLanguage::get("no_such_key", "Alternative"), "Alternative");

    VuLanguage::setStrings({});
    EXPECT_EQ(VuLanguage::GetLanguage(), "pt");
    EXPECT_EQ(VuLanguage::get("information"), "information");
}

TEST(VuLanguage, PreferredLanguagesFollowTheLocaleVariables) {
    struct Case {
        std::map<std::string, std::string> environment;
        std::vector<std::string> preferred;
    };
    const std::vector<Case> cases = {
        {{{"LANGUAGE", "pt_BR:de::fr"}, {"LANG", "en_US.UTF-8"}}, {"pt_BR", "de", "fr", "en_US.UTF-8"}},
        {{{"LC_ALL", "it_IT.UTF-8"}, {"LC_MESSAGES", "de_DE"}, {"LANG", "fr_FR"}}, {"it_IT.UTF-8"}},
        {{{"LC_MESSAGES", "de_DE"}, {"LANG", "fr_FR"}}, {"de_DE"}},
        {{{"LANG", "es_ES.UTF-8"}}, {"es_ES.UTF-8"}},
        {{}, {}},
    };
    const std::vector<std::string> names = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
    std::map<std::string, std::optional<std::string>> saved;
    for (const auto& name : names) {
        const char* value = std::getenv(name.c_str());
        saved[name] = value ? std::optional<std::string>(value) : std::nullopt;
    }
    for (const auto& c : cases) {
        for (const auto& name : names) unsetenv(name.c_str());
        for (const auto& [name, value] : c.environment) setenv(name.c_str(), value.c_str(), 1);
        EXPECT_EQ(VuLanguage::preferredLanguages(), c.preferred);
    }
    for (const auto& [name, value] : saved) {
        if (value) {
            setenv(name.c_str(), value->c_str(), 1);
        } else {
            unsetenv(name.c_str());
        }
    }
}

// MARK: - Every key the code looks up has a text in every table

namespace {

// The calls whose string-literal arguments at these positions are language
// keys: the lookup itself, and the functions that take a key and look it up
// later. A new function of that kind belongs here.
struct LookupForm {
    std::string name;
    std::vector<size_t> keyArguments;
};
const std::vector<LookupForm> kLookupForms = {
    {"VuLanguage::get", {0}},
    {"HandleLoadingTextChange", {0}},
    {"showLoadingText", {0}},
    {"alertThenDisconnect", {0, 1}},
};

struct KeyUse {
    std::string key;
    std::string where;  // file and line
};

bool isIdentifier(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Skips the literal that starts at `at` (a quote, or the R of a raw string)
// and answers the position after it.
size_t skipLiteral(const std::string& code, size_t at) {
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

bool startsLiteral(const std::string& code, size_t at) {
    if (code[at] == '"') return true;
    // A quote after a digit or letter is a digit separator or part of a
    // prefix we do not use for keys.
    if (code[at] == '\'') return at == 0 || !isIdentifier(code[at - 1]);
    return code.compare(at, 2, "R\"") == 0 && (at == 0 || !isIdentifier(code[at - 1]));
}

// The code with every comment blanked out; literals and line ends stay, so
// that positions and line numbers are those of the file.
std::string withoutComments(const std::string& code) {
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
std::optional<std::vector<std::string>> callArguments(const std::string& code, size_t open) {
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
std::optional<std::string> literalKey(const std::string& argument) {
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

std::vector<KeyUse> keysInCode(const std::string& code, const std::string& file) {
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
        for (const auto& form : kLookupForms) {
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

std::vector<KeyUse> keysInSources() {
    std::vector<KeyUse> uses;
    for (const char* top : {"src", "apps"}) {
        const fs::path root = fs::path(FARLINK_SOURCE_DIR) / top;
        if (!fs::is_directory(root)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(root)) {
            const auto extension = entry.path().extension();
            if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".h")) continue;
            std::ifstream file(entry.path(), std::ios::binary);
            std::stringstream text;
            text << file.rdbuf();
            auto found = keysInCode(text.str(), fs::relative(entry.path(), FARLINK_SOURCE_DIR).string());
            uses.insert(uses.end(), found.begin(), found.end());
        }
    }
    return uses;
}

}  // namespace

TEST(LanguageKeys, TheScannerFindsLiteralKeysOfEveryLookupForm) {
    const std::string code = R"code(
        // VuLanguage::get("in_a_comment")
        /* alertThenDisconnect("in", "block") */
        const auto a = viewer::VuLanguage::get("first", "Alternative, with a comma");
        auto b = VuLanguage::get(
            "second");
        VuLanguage::get(variable);
        HandleLoadingTextChange("third" "_joined");
        alertThenDisconnect("title_key", "text_key");
        const char* url = "noxasvp://VuLanguage::get(\"not_a_call\")";
        MyVuLanguage::get("other_class");
        showLoadingText(std::string("not_literal"));
    )code";
    std::vector<std::string> keys;
    for (const auto& use : keysInCode(code, "x.cpp")) keys.push_back(use.key + "@" + use.where);
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (std::vector<std::string>{"first@x.cpp:4", "second@x.cpp:5", "text_key@x.cpp:9",
                                              "third_joined@x.cpp:8", "title_key@x.cpp:9"}));
}

TEST(LanguageKeys, EveryKeyUsedInTheCodeHasATextInEveryTable) {
    const auto uses = keysInSources();
    // The scan works: the viewer's alerts are among the uses.
    ASSERT_TRUE(std::any_of(uses.begin(), uses.end(), [](const KeyUse& use) { return use.key == "ok"; }));

    const fs::path folder = fs::path(FARLINK_SOURCE_DIR) / "resources" / "languages";
    std::map<std::string, std::map<std::string, std::string>> tables;
    for (const auto& code : kLanguages) tables[code] = farlink::test::readLanguageTable(folder / (code + ".json"));

    // One failure per key, naming every table that lacks it.
    std::set<std::string> reported;
    for (const auto& use : uses) {
        if (!reported.insert(use.key).second) continue;
        std::string lacking;
        for (const auto& code : kLanguages) {
            if (!tables[code].count(use.key)) lacking += " resources/languages/" + code + ".json";
        }
        EXPECT_TRUE(lacking.empty()) << "the key \"" << use.key << "\" (used in " << use.where
                                     << ") is missing from" << lacking;
    }
    // The translations hold exactly the English keys.
    for (const auto& code : kLanguages) {
        for (const auto& [key, text] : tables[code]) {
            EXPECT_TRUE(tables["en"].count(key))
                << "the key \"" << key << "\" of resources/languages/" << code << ".json is missing from en.json";
        }
    }
}
