/*
 * Tests the viewer's language lookup. It covers choosing a two-letter code from locale strings and
 * loading a JSON table of texts from a folder. It also covers answering a lookup with the table
 * text, an alternative or the key, and the process-wide table that setLanguage switches. The
 * LanguageFolder fixture gives each test its own folder under HOME with an English and an Italian
 * table, and captures logs. The last tests scan the program's sources for literal keys passed to
 * known lookup functions and require every key to have a text in every shipped table.
 */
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

#include "support/LanguageKeyScan.h"
#include "support/LanguageTables.h"
#include "support/LogCapture.h"
#include "viewer/app/config/VuLanguage.h"

using viewer::VuLanguage;
namespace fs = std::filesystem;

namespace {

// The codes whose shipped tables must each hold every key found in the sources.
const auto& kLanguages = farlink::test::kLanguageTableCodes;

void writeFile(const fs::path& path, const std::string& text) {
    // Binary mode writes the bytes exactly as given, so UTF-8 text reaches the file unchanged.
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

    // Named after the running test, so each case gets its own folder and no test reads another's
    // tables.
    const fs::path folder = fs::path(std::getenv("HOME")) /
                            ::testing::UnitTest::GetInstance()->current_test_info()->name();
    LogCapture logs;
};

}  // namespace

TEST(VuLanguage, IdentifierForStringSearchesTheCodesInOrderAndCaseSensitively) {
    // Matching is case-sensitive, so "DE" falls back to "en". So do "zh-Hans", "C.UTF-8" and the
    // empty string, which contain no listed code in lower case.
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
    // "it-IT", listed first, gives "it", and the table loaded is it.json from the given folder.
    VuLanguage language(folder, {"it-IT", "de"});
    EXPECT_EQ(language.langIdentifier(), "it");
    ASSERT_TRUE(language.bundle());
    EXPECT_EQ(language.bundle()->path(), folder / "it.json");

    EXPECT_EQ(language.localizedString("ok"), "Va bene");
    EXPECT_EQ(language.localizedString("ok", "Fine"), "Va bene");
    // An entry that is present but empty is returned as the empty text and not replaced by the
    // alternative.
    EXPECT_EQ(language.localizedString("empty", "Alternative"), "");
    // A key the chosen table lacks is not taken from another table.
    EXPECT_EQ(language.localizedString("only_english", "Alternative"), "Alternative");
    EXPECT_EQ(language.localizedString("only_english"), "only_english");
    // An empty alternative counts as none, so the key itself is returned.
    EXPECT_EQ(language.localizedString("missing", ""), "missing");

    // Switching reads the other table; the same code again changes nothing.
    language.setLangIdentifier("en");
    // Switching to en loads en.json in place of it.json.
    EXPECT_EQ(language.localizedString("ok"), "OK");
    // replaceStrings changes the loaded texts. Setting the same code again keeps them because no
    // table is re-read.
    language.replaceStrings({{"ok", "Replaced"}});
    language.setLangIdentifier("en");
    EXPECT_EQ(language.localizedString("ok"), "Replaced");
}

TEST_F(LanguageFolder, EnglishStandsInWithoutALanguageOrATable) {
    // With no preferred languages the code is empty and no table is loaded, yet lookups still
    // answer from the folder's English table.
    VuLanguage none(folder, {});
    EXPECT_EQ(none.langIdentifier(), "");
    EXPECT_FALSE(none.bundle());
    EXPECT_EQ(none.localizedString("event_warning"), "Warning");

    // fr maps to a code but has no file, so the missing table is logged and English answers. The
    // alternative is used for a key English lacks too.
    VuLanguage french(folder, {"fr-FR"});
    EXPECT_EQ(french.langIdentifier(), "fr");
    EXPECT_FALSE(french.bundle());
    EXPECT_TRUE(logs.contains("No language table at " + (folder / "fr.json").string()));
    EXPECT_EQ(french.localizedString("event_warning"), "Warning");
    EXPECT_EQ(french.localizedString("missing", "Alternative"), "Alternative");

    // Without the English table too, the rule without a table is left.
    fs::remove(folder / "en.json");
    // With no table at all, the key is the answer unless an alternative is given.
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
    // Unterminated JSON and a JSON array are refused, each with its own log line. An object with
    // non-text values loads with only its text entries and logs that three were skipped: the
    // number, the list and the nested object.
    const std::vector<Case> cases = {
        {R"({"ok": "Gut")", false, "is not valid JSON"},
        {R"(["ok", "Gut"])", false, "does not hold a JSON object"},
        {R"({"ok": "Gut", "count": 3, "list": ["a"], "nested": {"ok": "x"}})", true, "3 entries are not texts"},
    };
    for (const auto& c : cases) {
        writeFile(folder / "de.json", c.text);
        // Loads the table directly, without VuLanguage, so each case checks only parsing and its
        // log.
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
    // From the build tree the folder is the source tree's. languagesFolderFor switches to the
    // share folder beside the binary's bin folder once that folder exists.
    EXPECT_EQ(VuLanguage::languagesFolder(), source);
    const fs::path prefix = fs::path(std::getenv("HOME")) / "prefix";
    EXPECT_EQ(VuLanguage::languagesFolderFor(prefix / "bin" / "farlink-viewer"), source);
    fs::create_directories(prefix / "share" / "farlink" / "languages");
    EXPECT_EQ(VuLanguage::languagesFolderFor(prefix / "bin" / "farlink-viewer"),
              prefix / "share" / "farlink" / "languages");
    fs::remove_all(prefix);

    // Setting en first makes the switch to it a visible change of table.
    VuLanguage::setLanguage("en");
    VuLanguage::setLanguage("it");
    EXPECT_EQ(VuLanguage::GetLanguage(), "it");
    ASSERT_TRUE(VuLanguage::getLanguageBundle());
    EXPECT_EQ(VuLanguage::getLanguageBundle()->path(), VuLanguage::languagesFolder() / "it.json");
    EXPECT_EQ(VuLanguage::get("information"), "Informazioni");
    // "pt-BR" is reduced to "pt" before its table is loaded.
    VuLanguage::setLanguage("pt-BR");
    EXPECT_EQ(VuLanguage::get("information"), "Informação");
    EXPECT_EQ(VuLanguage::get("no_such_key", "Alternative"), "Alternative");

    // Clearing the strings keeps the code, so a lookup with no entry falls back to its key.
    VuLanguage::setStrings({});
    EXPECT_EQ(VuLanguage::GetLanguage(), "pt");
    EXPECT_EQ(VuLanguage::get("information"), "information");
}

TEST(VuLanguage, PreferredLanguagesFollowTheLocaleVariables) {
    struct Case {
        std::map<std::string, std::string> environment;
        std::vector<std::string> preferred;
    };
    // LANGUAGE is a colon-separated list whose empty items are dropped, and LANG follows it.
    // Otherwise the first of LC_ALL, LC_MESSAGES and LANG that is set is the only entry, and with
    // none set the list is empty.
    const std::vector<Case> cases = {
        {{{"LANGUAGE", "pt_BR:de::fr"}, {"LANG", "en_US.UTF-8"}}, {"pt_BR", "de", "fr", "en_US.UTF-8"}},
        {{{"LC_ALL", "it_IT.UTF-8"}, {"LC_MESSAGES", "de_DE"}, {"LANG", "fr_FR"}}, {"it_IT.UTF-8"}},
        {{{"LC_MESSAGES", "de_DE"}, {"LANG", "fr_FR"}}, {"de_DE"}},
        {{{"LANG", "es_ES.UTF-8"}}, {"es_ES.UTF-8"}},
        {{}, {}},
    };
    const std::vector<std::string> names = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
    // The current values are saved so the environment can be restored afterwards, with nullopt
    // marking a variable that was unset.
    std::map<std::string, std::optional<std::string>> saved;
    for (const auto& name : names) {
        const char* value = std::getenv(name.c_str());
        saved[name] = value ? std::optional<std::string>(value) : std::nullopt;
    }
    for (const auto& c : cases) {
        // All four variables are cleared first, so each case sees only its own.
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

using farlink::test::keysInCode;
using farlink::test::KeyUse;

// The calls whose string-literal arguments at these positions are language
// keys: the lookup itself, and the functions that take a key and look it up
// later. A new function of that kind belongs here.
const std::vector<farlink::test::LookupForm> kLookupForms = {
    {"VuLanguage::get", {0}},
    {"HandleLoadingTextChange", {0}},
    {"showLoadingText", {0}},
    {"alertThenDisconnect", {0, 1}},
};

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
    for (const auto& use : keysInCode(code, "x.cpp", kLookupForms)) keys.push_back(use.key + "@" + use.where);
    // Sorted as key@file:line, so the comparison does not depend on the order in which the scanner
    // reports uses.
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (std::vector<std::string>{"first@x.cpp:4", "second@x.cpp:5", "text_key@x.cpp:9",
                                              "third_joined@x.cpp:8", "title_key@x.cpp:9"}));
}

TEST(LanguageKeys, EveryKeyUsedInTheCodeHasATextInEveryTable) {
    // Scans the src and apps folders of the source tree with the same lookup forms as the snippet
    // test.
    const auto uses = farlink::test::keysInSources(FARLINK_SOURCE_DIR, {"src", "apps"}, kLookupForms);
    // The scan works: the viewer's alerts are among the uses.
    ASSERT_TRUE(std::any_of(uses.begin(), uses.end(), [](const KeyUse& use) { return use.key == "ok"; }));
    farlink::test::expectEveryKeyInEveryTable(uses, fs::path(FARLINK_SOURCE_DIR) / "resources" / "languages",
                                              kLanguages);
}
