#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace noxa {

// The texts of one interface language, by key: one JSON file per language
// code, a flat object of key to text ("resources/languages/de.json"). Both
// programs read their tables through it.
class LanguageBundle {
public:
    LanguageBundle(std::filesystem::path path, std::map<std::string, std::string> strings)
        : path_(std::move(path)), strings_(std::move(strings)) {}

    // The table of `code` in `folder`; none, with a log line, when the file
    // is missing or is not a JSON object. Entries whose value is not a text
    // are left out.
    static std::shared_ptr<const LanguageBundle> load(const std::filesystem::path& folder, const std::string& code);

    const std::filesystem::path& path() const { return path_; }
    const std::map<std::string, std::string>& strings() const { return strings_; }
    // The text of `key`, or none when the table lacks it.
    std::optional<std::string> find(const std::string& key) const;

    // Where a program's tables are found, first match wins:
    //  1. "<folder of `program`>/../<installed>": an installed program
    //     ("<prefix>/bin/<program>" beside "<prefix>/share/farlink/languages",
    //     see cmake/FarlinkInstall.cmake); relative to the program, so an
    //     installed tree can be moved.
    //  2. `source`, the source tree's folder compiled into the program:
    //     programs and tests run from the build tree read the tables being
    //     edited, without a copy step. Empty for none.
    // The installed folder when neither exists.
    static std::filesystem::path folderFor(const std::filesystem::path& program,
                                           const std::filesystem::path& installed,
                                           const std::filesystem::path& source);
    // The running program's path; empty when unknown.
    static std::filesystem::path runningProgram();

    // The process's preferred languages, most preferred first: the entries
    // of LANGUAGE (":"-separated), followed by the first of LC_ALL,
    // LC_MESSAGES and LANG that is set; the order in which the C library
    // picks the language of its own messages.
    static std::vector<std::string> preferredLanguages();

private:
    std::filesystem::path path_;
    std::map<std::string, std::string> strings_;
};

}  // namespace noxa
