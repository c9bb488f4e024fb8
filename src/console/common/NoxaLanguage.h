#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "noxautils/language/LanguageBundle.h"

namespace console {

// Every text the console shows is looked up by key in the table of the
// current language; the current code also travels to the back end. The
// tables are "<code>.json" files of the console's language folder.
//
// A language is chosen by searching the given text for each code of the
// table in order, case-sensitively, the last match winning: "pt-BR" is
// "pt", "de-IT" is "de" (the region "IT" is upper case), "ja" or nothing is
// "en". At first use the shared instance chooses the process's first
// preferred language; the application controller then applies the stored
// setting.
//
// Lookups read the current table: a key it lacks gives the alternative text
// when there is one, else the key. When the current table is missing, the
// English table stands in, so that the console never shows empty texts.
//
// Every key passed to a lookup must have a text in every table; a test scans
// the console's sources and fails, naming the key and the table, when one
// lacks it.
//
// Threads: any thread; the current language and table are guarded by the
// instance's mutex.
class NoxaLanguage {
public:
    // Code to display name, each written in its own language.
    static const std::map<std::string, std::string>& getAvailableLocalizations();
    // The codes in the order of the settings tab's list.
    static const std::vector<std::string>& getAvailableLocalizationsArray();

    static NoxaLanguage& shared();
    static void setLanguage(const std::string& text);
    static std::string get(const std::string& key, const std::string& alter = {});
    static std::string getCurrentLanguage();
    static std::shared_ptr<const noxa::LanguageBundle> getLanguageBundle();
    static std::vector<std::string> getPreferredLanguages();

    // Where the tables are found: "share/farlink/languages/console" beside
    // an installed program, else the source tree's folder (see
    // `noxa::LanguageBundle::folderFor`).
    static std::filesystem::path languagesFolder();
    static std::filesystem::path languagesFolderFor(const std::filesystem::path& program);

    // The code a text selects (see the class comment).
    static std::string identifierForString(const std::string& text);

    // Chooses `preferred` (none: English) from the tables in `folder`.
    NoxaLanguage(std::filesystem::path folder, const std::optional<std::string>& preferred);

    void select(const std::string& text);
    std::string localizedString(const std::string& key, const std::string& alter = {}) const;
    std::string currentCode() const;
    // None when the current table is missing.
    std::shared_ptr<const noxa::LanguageBundle> bundle() const;

private:
    std::shared_ptr<const noxa::LanguageBundle> englishBundle() const;

    const std::filesystem::path folder_;
    mutable std::mutex mutex_;  // guards the fields below
    std::string code_;
    std::shared_ptr<const noxa::LanguageBundle> bundle_;
    std::map<std::string, std::shared_ptr<const noxa::LanguageBundle>> loaded_;
    mutable std::optional<std::shared_ptr<const noxa::LanguageBundle>> english_;
};

// The text of `key` in the current language (`NoxaLanguage::get`).
std::string NoxaLocalizedStringWithAlter(const std::string& key, const std::string& alter);
std::string NoxaLocalizedString(const std::string& key);

}  // namespace console
