#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "noxautils/language/LanguageBundle.h"

namespace viewer {

using noxa::LanguageBundle;

// The viewer never shows a literal text: every visible text is looked up by
// key here. The process-wide instance knows the chosen interface language
// (one of "en", "pt", "es", "de", "it", "fr") and that language's table.
//
// The language is chosen from the user's preferred languages when the
// table is first used; the launch arguments may switch it later. On Linux
// the preferred languages are the entries of LANGUAGE (":"-separated),
// followed by the first of LC_ALL, LC_MESSAGES and LANG that is set: the
// order in which the C library picks the language of its own messages.
//
// Lookups read the chosen language's table. When no language could be
// chosen, or the chosen language's table is missing, the English table
// stands in, so that the user reads our English texts rather than keys.
//
// Every key passed to `get` must have a text in every table; a test scans
// the sources for lookups and fails, naming the key and the table, when
// one lacks it. Functions that take a key and look it up later (the
// loading text, the one-button alerts) are listed in that test's table of
// lookup forms: add a new one there.
//
// Threads: every member may be called from any thread; the chosen language
// and its table are guarded by the instance's mutex.
class VuLanguage {
public:
    // The shared instance, created on first use (once, thread-safe), with
    // the tables of `languagesFolder()` and the process's preferred
    // languages.
    static VuLanguage& sharedLanguage();
    // Maps the text to a language code and switches the shared instance to
    // it.
    static void setLanguage(const std::string& language);
    // The key's text; when the table lacks it, `alter`, or the key itself
    // when `alter` is empty.
    static std::string get(const std::string& key, const std::string& alter = {});
    static std::shared_ptr<const LanguageBundle> getLanguageBundle();
    static std::string GetLanguage();
    // Replaces the shared instance's table with these texts, leaving the
    // language as it is.
    static void setStrings(std::map<std::string, std::string> strings);

    // Where the tables are found, first match wins:
    //  1. "<folder of the running program>/../share/farlink/languages": an
    //     installed viewer ("<prefix>/bin/farlink-viewer" beside
    //     "<prefix>/share/farlink/languages", see cmake/FarlinkInstall.cmake);
    //     relative to the program, so an installed tree can be moved.
    //  2. The source tree's "resources/languages", whose path the build
    //     compiles in: programs and tests run from the build tree read the
    //     tables being edited, without a copy step.
    // The installed folder when neither exists (lookups then give their
    // alternatives).
    static std::filesystem::path languagesFolder();
    // The same for the program at `program`.
    static std::filesystem::path languagesFolderFor(const std::filesystem::path& program);
    // The process's preferred languages, most preferred first (see above).
    static std::vector<std::string> preferredLanguages();

    // Chooses the first of `preferred`, when there is one, from the tables
    // in `folder`.
    VuLanguage(std::filesystem::path folder, const std::vector<std::string>& preferred);

    // The language code that a text names, first match wins, by
    // case-sensitive search: "pt", "de", "es", "it", "fr" anywhere in the
    // text; anything else is "en" ("pt-BR" is "pt", "en-PT" is "en").
    static std::string identifierForString(const std::string& text);
    // Switches to the code's table, unless the code is the current one.
    void setLangIdentifier(const std::string& code);

    // The instance's lookup behind `get`.
    std::string localizedString(const std::string& key, const std::string& alter = {}) const;
    void replaceStrings(std::map<std::string, std::string> strings);

    // Empty while no language is chosen.
    std::string langIdentifier() const;
    // The chosen language's table; none while no language is chosen or when
    // its file is missing.
    std::shared_ptr<const LanguageBundle> bundle() const;

private:
    std::shared_ptr<const LanguageBundle> englishBundle() const;

    const std::filesystem::path folder_;
    mutable std::mutex mutex_;  // guards the fields below
    std::string langIdentifier_;
    std::shared_ptr<const LanguageBundle> bundle_;
    // Every table read so far, by language code.
    std::map<std::string, std::shared_ptr<const LanguageBundle>> loaded_;
    // Loaded on the first lookup that needs it.
    mutable std::optional<std::shared_ptr<const LanguageBundle>> english_;
};

}  // namespace viewer
