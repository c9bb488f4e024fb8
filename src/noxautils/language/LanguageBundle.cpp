/*
 * Loads one interface language's key-to-text table from "<folder>/<code>.json", locates the folder
 * that holds such tables, and reads the process's language preferences from the environment. load
 * keeps only the string-valued members of the top-level JSON object in a map and returns them as
 * an immutable shared bundle, which find then searches. runningProgram supplies the program path
 * that folderFor resolves the installed folder against. preferredLanguages yields codes, most
 * preferred first, that a caller can try with load one after another.
 */
#include "noxautils/language/LanguageBundle.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include <nlohmann/json.hpp>

#include "noxautils/log/Log.h"

namespace noxa {

namespace {

// An unset variable and an empty one both give an empty string, and callers treat either as
// absent.
std::string localeVariable(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

}  // namespace

std::shared_ptr<const LanguageBundle> LanguageBundle::load(const std::filesystem::path& folder,
                                                           const std::string& code) {
    const auto path = folder / (code + ".json");
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        log::error("LanguageBundle::load - No language table at {}", path.string());
        return nullptr;
    }
    nlohmann::json table;
    try {
        // Parse errors arrive as library exceptions; each one is caught here, logged with the
        // file's path, and turned into a null bundle.
        table = nlohmann::json::parse(file);
    } catch (const nlohmann::json::exception& error) {
        log::error("LanguageBundle::load - {} is not valid JSON: {}", path.string(), error.what());
        return nullptr;
    }
    if (!table.is_object()) {
        log::error("LanguageBundle::load - {} does not hold a JSON object", path.string());
        return nullptr;
    }
    std::map<std::string, std::string> strings;
    size_t skipped = 0;
    // Only string values are kept; for {"a":"x","b":3}, "a" is stored, "b" is counted, and a
    // single warning reports one skipped entry.
    for (const auto& [key, value] : table.items()) {
        if (value.is_string()) {
            strings.emplace(key, value.get<std::string>());
        } else {
            ++skipped;
        }
    }
    if (skipped > 0) log::warning("LanguageBundle::load - {}: {} entries are not texts", path.string(), skipped);
    return std::make_shared<LanguageBundle>(path, std::move(strings));
}

std::optional<std::string> LanguageBundle::find(const std::string& key) const {
    const auto found = strings_.find(key);
    if (found == strings_.end()) return std::nullopt;
    return found->second;
}

std::filesystem::path LanguageBundle::folderFor(const std::filesystem::path& program,
                                                const std::filesystem::path& installed,
                                                const std::filesystem::path& source) {
    std::error_code error;
    std::filesystem::path beside;
    // Example: program "/opt/p/bin/tool" with installed "share/app/languages" gives
    // "/opt/p/bin/../share/app/languages", which lexically_normal reduces to
    // "/opt/p/share/app/languages".
    if (!program.empty()) beside = (program.parent_path() / ".." / installed).lexically_normal();
    // The error_code overload does not throw; a failed check counts as "not a directory" and falls
    // through to the next candidate.
    if (!beside.empty() && std::filesystem::is_directory(beside, error)) return beside;
    if (!source.empty() && std::filesystem::is_directory(source, error)) return source;
    // Returned even when it does not exist; it is empty when no program path was given.
    return beside;
}

std::filesystem::path LanguageBundle::runningProgram() {
    std::error_code error;
    // Linux's procfs link to the executable; any failure, such as a missing /proc, gives an empty
    // path.
    const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : program;
}

std::vector<std::string> LanguageBundle::preferredLanguages() {
    std::vector<std::string> languages;
    const std::string list = localeVariable("LANGUAGE");
    size_t start = 0;
    // Using "<=" lets the segment after the last colon be read. Empty segments are skipped, so
    // "de::fr:" gives "de" and "fr". An unset LANGUAGE pushes nothing and leaves after one pass.
    while (start <= list.size()) {
        const size_t end = std::min(list.find(':', start), list.size());
        if (end > start) languages.push_back(list.substr(start, end - start));
        start = end + 1;
    }
    // Only the first non-empty variable is appended, unchanged (for example "de_DE.UTF-8"), so
    // LANG counts only when LC_ALL and LC_MESSAGES are unset or empty.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        if (auto value = localeVariable(name); !value.empty()) {
            languages.push_back(std::move(value));
            break;
        }
    }
    return languages;
}

}  // namespace noxa
