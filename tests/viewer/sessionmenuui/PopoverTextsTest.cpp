// Every title a toolbar popover looks up has a text in every language
// table, or the popover shows the bare key.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "support/LanguageTables.h"
#include "support/QtApplication.h"
#include "viewer/sessionmenu/VuPopoverRules.h"
#include "viewer/sessionmenuui/ToolbarPopovers.h"

namespace {

// One failure per key that some table lacks, naming those tables.
void expectATextInEveryTable(const std::set<std::string>& keys) {
    const auto folder = std::filesystem::path(FARLINK_SOURCE_DIR) / "resources" / "languages";
    std::map<std::string, std::map<std::string, std::string>> tables;
    for (const auto& code : farlink::test::kLanguageTableCodes) {
        tables[code] = farlink::test::readLanguageTable(folder / (code + ".json"));
    }
    for (const auto& key : keys) {
        std::string lacking;
        for (const auto& [code, table] : tables) {
            if (!table.count(key)) lacking += " " + code + ".json";
        }
        EXPECT_TRUE(lacking.empty()) << "the popover key \"" << key << "\" is missing from" << lacking;
    }
}

TEST(PopoverTexts, EveryKeyOfTheTitleTablesHasATextInEveryTable) {
    const auto listed = viewer::popover::languageKeys();
    const std::set<std::string> keys(listed.begin(), listed.end());
    // The listing reaches the shared table, each menu kind's table and
    // the word the intervals are built with.
    for (const char* key : {"disconnect", "refresh_after", "service_start", "file", "manufaturer", "event_id",
                            "seconds"}) {
        EXPECT_TRUE(keys.count(key)) << key;
    }
    EXPECT_FALSE(keys.count("")) << "the entries titled without a key are not keys";
    expectATextInEveryTable(keys);
}

TEST(PopoverTexts, EveryKeyALoadedLayoutLooksUpHasATextInEveryTable) {
    farlink::test::qtApplication();
    std::set<std::string> keys;
    const viewer::LanguageLookup record = [&keys](const std::string& key) {
        keys.insert(key);
        return key;
    };
    for (const auto& nib : viewer::popoverNibNames()) {
        auto popover = viewer::makePopover(nib, record);
        ASSERT_NE(popover, nullptr) << nib;
        popover->loadViewIfNeeded();
    }
    // The layouts' own titled entries are among them, not only the tables'.
    for (const char* key : {"select_all", "level_up", "new_folder", "print", "run_local_bash", "automatic_delayed"}) {
        EXPECT_TRUE(keys.count(key)) << key;
    }
    expectATextInEveryTable(keys);
}

}  // namespace
