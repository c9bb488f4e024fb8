#include "viewer/app/config/VuLanguage.h"

#include <cstdlib>
#include <fstream>

#include <nlohmann/json.hpp>

#include "noxautils/log/Log.h"

namespace viewer {

namespace {

constexpr const char* kEnglish = "en";

std::string environmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

}  // namespace

// MARK: - LanguageBundle

std::shared_ptr<const LanguageBundle> LanguageBundle::load(const std::filesystem::path& folder,
                                                           const std::string& code) {
    const auto path = folder / (code + ".json");
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        noxa::log::error("LanguageBundle::load - No language table at {}", path.string());
        return nullptr;
    }
    nlohmann::json table;
    try {
        table = nlohmann::json::parse(file);
    } catch (const nlohmann::json::exception& error) {
        noxa::log::error("LanguageBundle::load - {} is not valid JSON: {}", path.string(), error.what());
        return nullptr;
    }
    if (!table.is_object()) {
        noxa::log::error("LanguageBundle::load - {} does not hold a JSON object", path.string());
        return nullptr;
    }
    std::map<std::string, std::string> strings;
    size_t skipped = 0;
    for (const auto& [key, value] : table.items()) {
        if (value.is_string()) {
            strings.emplace(key, value.get<std::string>());
        } else {
            ++skipped;
        }
    }
    if (skipped > 0) noxa::log::warning("LanguageBundle::load - {}: {} entries are not texts", path.string(), skipped);
    return std::make_shared<LanguageBundle>(path, std::move(strings));
}

std::optional<std::string> LanguageBundle::find(const std::string& key) const {
    const auto found = strings_.find(key);
    if (found == strings_.end()) return std::nullopt;
    return found->second;
}

// MARK: - The shared instance

VuLanguage& VuLanguage::sharedLanguage() {
    static VuLanguage shared(languagesFolder(), preferredLanguages());
    return shared;
}

void VuLanguage::setLanguage(const std::string& language) {
    sharedLanguage().setLangIdentifier(identifierForString(language));
}

std::string VuLanguage::get(const std::string& key, const std::string& alter) {
    return sharedLanguage().localizedString(key, alter);
}

std::shared_ptr<const LanguageBundle> VuLanguage::getLanguageBundle() { return sharedLanguage().bundle(); }

std::string VuLanguage::GetLanguage() { return sharedLanguage().langIdentifier(); }

void VuLanguage::setStrings(std::map<std::string, std::string> strings) {
    sharedLanguage().replaceStrings(std::move(strings));
}

std::filesystem::path VuLanguage::languagesFolder() {
    std::error_code error;
    const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    return languagesFolderFor(error ? std::filesystem::path() : program);
}

std::filesystem::path VuLanguage::languagesFolderFor(const std::filesystem::path& program) {
    std::error_code error;
    std::filesystem::path installed;
    if (!program.empty()) {
        installed = (program.parent_path() / ".." / "share" / "farlink" / "languages").lexically_normal();
    }
    if (!installed.empty() && std::filesystem::is_directory(installed, error)) return installed;
#ifdef FARLINK_SOURCE_LANGUAGES_DIR
    const std::filesystem::path source(FARLINK_SOURCE_LANGUAGES_DIR);
    if (std::filesystem::is_directory(source, error)) return source;
#endif
    return installed;
}

std::vector<std::string> VuLanguage::preferredLanguages() {
    std::vector<std::string> languages;
    const std::string list = environmentValue("LANGUAGE");
    size_t start = 0;
    while (start <= list.size()) {
        const size_t end = std::min(list.find(':', start), list.size());
        if (end > start) languages.push_back(list.substr(start, end - start));
        start = end + 1;
    }
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        if (auto value = environmentValue(name); !value.empty()) {
            languages.push_back(std::move(value));
            break;
        }
    }
    return languages;
}

// MARK: - Instance

VuLanguage::VuLanguage(std::filesystem::path folder, const std::vector<std::string>& preferred)
    : folder_(std::move(folder)) {
    if (!preferred.empty()) setLangIdentifier(identifierForString(preferred.front()));
}

std::string VuLanguage::identifierForString(const std::string& text) {
    for (const char* code : {"pt", "de", "es", "it", "fr"}) {
        if (text.find(code) != std::string::npos) return code;
    }
    return kEnglish;
}

void VuLanguage::setLangIdentifier(const std::string& code) {
    {
        std::lock_guard lock(mutex_);
        if (code == langIdentifier_) return;
        // Tables never change once read: switching back costs nothing.
        if (const auto known = loaded_.find(code); known != loaded_.end()) {
            langIdentifier_ = code;
            bundle_ = known->second;
            return;
        }
    }
    // Read outside the lock: lookups go on with the old table meanwhile.
    auto loaded = LanguageBundle::load(folder_, code);
    std::lock_guard lock(mutex_);
    langIdentifier_ = code;
    if (loaded) loaded_[code] = loaded;
    bundle_ = std::move(loaded);
}

std::string VuLanguage::localizedString(const std::string& key, const std::string& alter) const {
    auto table = bundle();
    if (!table) table = englishBundle();
    if (table) {
        if (auto text = table->find(key)) return std::move(*text);
    }
    return alter.empty() ? key : alter;
}

void VuLanguage::replaceStrings(std::map<std::string, std::string> strings) {
    std::lock_guard lock(mutex_);
    const auto path = bundle_ ? bundle_->path() : std::filesystem::path();
    bundle_ = std::make_shared<const LanguageBundle>(path, std::move(strings));
}

std::string VuLanguage::langIdentifier() const {
    std::lock_guard lock(mutex_);
    return langIdentifier_;
}

std::shared_ptr<const LanguageBundle> VuLanguage::bundle() const {
    std::lock_guard lock(mutex_);
    return bundle_;
}

std::shared_ptr<const LanguageBundle> VuLanguage::englishBundle() const {
    std::lock_guard lock(mutex_);
    // Tried once: a missing English table is logged once, not per lookup.
    if (!english_) english_ = LanguageBundle::load(folder_, kEnglish);
    return *english_;
}

}  // namespace viewer
