/*
 * Keeps one process-wide language choice and its string table, and answers every text lookup from
 * it. The static entry points all go through the lazily built shared instance. The constructor
 * picks the first preferred language, setLangIdentifier swaps in a cached or freshly read table,
 * and localizedString reads the current table, falling back to English and then to the caller's
 * alternative or the key. A mutex guards the code, the current table, the cache and the English
 * slot.
 */
#include "viewer/app/config/VuLanguage.h"

#include "noxautils/log/Log.h"

namespace viewer {

namespace {

constexpr const char* kEnglish = "en";

}  // namespace

// MARK: - The shared instance

VuLanguage& VuLanguage::sharedLanguage() {
    // A function-local static is built once even when threads race to the first call, so the
    // folder and the preferred languages are read only then.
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
    return languagesFolderFor(LanguageBundle::runningProgram());
}

std::filesystem::path VuLanguage::languagesFolderFor(const std::filesystem::path& program) {
#ifdef FARLINK_SOURCE_LANGUAGES_DIR
    const std::filesystem::path source(FARLINK_SOURCE_LANGUAGES_DIR);
#else
    const std::filesystem::path source;
#endif
    // Without the compiled-in source path, an empty path is passed as the source-tree candidate.
    return LanguageBundle::folderFor(program, std::filesystem::path("share") / "farlink" / "languages", source);
}

std::vector<std::string> VuLanguage::preferredLanguages() { return LanguageBundle::preferredLanguages(); }

// MARK: - Instance

VuLanguage::VuLanguage(std::filesystem::path folder, const std::vector<std::string>& preferred)
    : folder_(std::move(folder)) {
    // With no preferred languages the code stays empty and no table is set, so every lookup goes
    // to the English table.
    if (!preferred.empty()) setLangIdentifier(identifierForString(preferred.front()));
}

std::string VuLanguage::identifierForString(const std::string& text) {
    // The order decides ties: a text containing both "de" and "pt" maps to "pt". For "fr_CA.UTF-8"
    // the loop finds "fr"; "en_US" matches none and yields "en".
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
    // A failed read is not cached, so asking for that code again retries the read; meanwhile
    // bundle_ is null and lookups use English.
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
    // Keeps the current table's path and leaves the code and the cache untouched, so switching to
    // another language and back restores the cached table read from disk, not these strings.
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
