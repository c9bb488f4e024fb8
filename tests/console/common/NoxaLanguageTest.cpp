/*
 * Tests NoxaLanguage: choosing a code from a locale text, looking up texts in JSON tables with
 * their fallbacks, and finding the table folder. The fixture writes small English and German
 * tables into a folder of its own, so lookups don't depend on the shipped tables. The shared
 * static language is switched in one test and put back to English at its end. The last test scans
 * the console sources for lookup calls and checks that every key used, and every English key, has
 * a text in every table.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "console/common/NoxaLanguage.h"
#include "support/LanguageKeyScan.h"
#include "support/LogCapture.h"

using console::NoxaLanguage;
namespace fs = std::filesystem;

namespace {

// The tables shipped in the source tree, which the static lookups read when run from a build.
const fs::path kSourceTables = fs::path(FARLINK_SOURCE_DIR) / "resources" / "languages" / "console";

// A folder of small tables of its own for each case.
class ConsoleLanguageFolder : public testing::Test {
protected:
    ConsoleLanguageFolder() {
        fs::create_directories(folder);
        write("en.json", R"({"ok": "OK", "only_english": "English only"})");
        write("de.json", R"({"ok": "Gut"})");
    }
    void write(const std::string& name, const std::string& text) { std::ofstream(folder / name) << text; }

    // Resolved from HOME; the shared-table test below builds its installed prefix there as well.
    const fs::path folder = fs::path(std::getenv("HOME")) / "console-languages";
    LogCapture logs;
};

}  // namespace

TEST(NoxaLanguage, ALanguageIsTheLastCodeTheTextContainsCaseSensitively) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"pt-BR", "pt"}, {"de-IT", "de"}, {"fr-CA", "fr"}, {"es-419", "es"}, {"en-GB", "en"},
        {"ja", "en"},    {"", "en"},      {"it", "it"},    {"de_DE.UTF-8", "de"}, {"DE", "en"},
    };
    // The last known code found wins and only lowercase matches count: "pt-BR" gives pt, and "DE"
    // gives en.
    for (const auto& [text, code] : cases) EXPECT_EQ(NoxaLanguage::identifierForString(text), code) << text;

    // The order of this list is the order the key check below walks the tables.
    EXPECT_EQ(NoxaLanguage::getAvailableLocalizationsArray(), (std::vector<std::string>{"en", "pt", "es", "fr", "de", "it"}));
    EXPECT_EQ(NoxaLanguage::getAvailableLocalizations().at("it"), "Italiano");
    EXPECT_EQ(NoxaLanguage::getAvailableLocalizations().at("pt"), "Português");
}

TEST_F(ConsoleLanguageFolder, LookupsNeverGiveAnEmptyText) {
    NoxaLanguage german(folder, "de-IT");
    EXPECT_EQ(german.currentCode(), "de");
    EXPECT_EQ(german.localizedString("ok"), "Gut");
    // A key the current table lacks is not taken from another table.
    EXPECT_EQ(german.localizedString("only_english", "Alternative"), "Alternative");
    // Without an alternative, the key itself is returned.
    EXPECT_EQ(german.localizedString("only_english"), "only_english");

    // A missing table: English, then the alternative, then the key.
    NoxaLanguage french(folder, "fr-CA");
    EXPECT_EQ(french.currentCode(), "fr");
    // No bundle is loaded for a missing table, and the miss is logged with the table's path.
    EXPECT_FALSE(french.bundle());
    EXPECT_TRUE(logs.contains("No language table at " + (folder / "fr.json").string()));
    EXPECT_EQ(french.localizedString("ok", "Alternative"), "OK");
    EXPECT_EQ(french.localizedString("missing", "Alternative"), "Alternative");
    EXPECT_EQ(french.localizedString("missing"), "missing");

    // With neither table present, the key is the last resort.
    fs::remove(folder / "en.json");
    NoxaLanguage bare(folder, "it");
    EXPECT_EQ(bare.localizedString("ok"), "ok");

    // Without any language text the code is en.
    NoxaLanguage none(folder, std::nullopt);
    EXPECT_EQ(none.currentCode(), "en");
}

TEST(NoxaLanguage, TheSharedTableReadsTheConsolesTables) {
    // languagesFolderFor maps an executable in prefix/bin to
    // prefix/share/farlink/languages/console; the folder is created first, since that mapping is
    // tested only where it exists.
    EXPECT_EQ(NoxaLanguage::languagesFolder(), kSourceTables);
    const fs::path prefix = fs::path(std::getenv("HOME")) / "prefix";
    const fs::path installed = prefix / "share" / "farlink" / "languages" / "console";
    fs::create_directories(installed);
    EXPECT_EQ(NoxaLanguage::languagesFolderFor(prefix / "bin" / "farlink-console"), installed);

    // The shared language is global state, so the test ends by setting en again for the tests that
    // follow.
    NoxaLanguage::setLanguage("it");
    EXPECT_EQ(NoxaLanguage::getCurrentLanguage(), "it");
    ASSERT_TRUE(NoxaLanguage::getLanguageBundle());
    EXPECT_EQ(NoxaLanguage::getLanguageBundle()->path(), kSourceTables / "it.json");
    EXPECT_EQ(console::NoxaLocalizedString("settings"), "Impostazioni");
    NoxaLanguage::setLanguage("pt-BR");
    EXPECT_EQ(console::NoxaLocalizedStringWithAlter("no_such_key", "Alternative"), "Alternative");
    NoxaLanguage::setLanguage("en");
}

TEST(ConsoleLanguageKeys, EveryKeyUsedOrWrittenInEnglishHasATextInEveryTable) {
    // Each form names a lookup function and the argument index that holds the key.
    const std::vector<farlink::test::LookupForm> forms = {
        {"NoxaLocalizedString", {0}},
        {"NoxaLocalizedStringWithAlter", {0}},
        {"NoxaLanguage::get", {0}},
    };
    const std::string sample = R"(auto t = NoxaLocalizedStringWithAlter("a_key", "Alt"); NoxaLocalizedString("b_key");)";
    // The sample shows both forms found in one line of code.
    EXPECT_EQ(farlink::test::keysInCode(sample, "x.cpp", forms).size(), 2u);

    auto uses = farlink::test::keysInSources(FARLINK_SOURCE_DIR, {"src/console", "apps/farlink-console"}, forms);
    // Every English text must be translated as well.
    for (const auto& [key, text] : farlink::test::readLanguageTable(kSourceTables / "en.json")) {
        uses.push_back({key, "en.json"});
    }
    // Fails for each key missing from any table listed in getAvailableLocalizationsArray.
    farlink::test::expectEveryKeyInEveryTable(uses, kSourceTables, NoxaLanguage::getAvailableLocalizationsArray());
}
