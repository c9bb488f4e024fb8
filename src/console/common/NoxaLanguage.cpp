/*
 * Keeps the console's current language table behind a process-wide instance and answers text
 * lookups from it. shared builds the instance on first use from the first preferred language.
 * select resolves a text to a code, then reuses a cached table or loads one. localizedString reads
 * whichever table is current, falling back to English and then to the caller's text or the key.
 * The static wrappers and the two free functions all go through shared, so they see the same
 * mutex-guarded state.
 */
#include "console/common/NoxaLanguage.h"

namespace console {

namespace {

constexpr const char* kEnglishCode = "en";

}  // namespace

const std::map<std::string, std::string>& NoxaLanguage::getAvailableLocalizations() {
    static const std::map<std::string, std::string> names = {
        {"en", "English"}, {"pt", "Português"}, {"es", "Español"},
        {"fr", "Français"}, {"de", "Deutsch"},  {"it", "Italiano"},
    };
    return names;
}

const std::vector<std::string>& NoxaLanguage::getAvailableLocalizationsArray() {
    static const std::vector<std::string> codes = {"en", "pt", "es", "fr", "de", "it"};
    return codes;
}

NoxaLanguage& NoxaLanguage::shared() {
    // A static local is built once, on the first call; when there is no preferred language it
    // passes none, which the constructor turns into English.
    static NoxaLanguage language(languagesFolder(), [] {
        const auto preferred = getPreferredLanguages();
        return preferred.empty() ? std::nullopt : std::optional<std::string>(preferred.front());
    }());
    return language;
}

void NoxaLanguage::setLanguage(const std::string& text) { shared().select(text); }

std::string NoxaLanguage::get(const std::string& key, const std::string& alter) {
    return shared().localizedString(key, alter);
}

std::string NoxaLanguage::getCurrentLanguage() { return shared().currentCode(); }

std::shared_ptr<const noxa::LanguageBundle> NoxaLanguage::getLanguageBundle() { return shared().bundle(); }

std::vector<std::string> NoxaLanguage::getPreferredLanguages() { return noxa::LanguageBundle::preferredLanguages(); }

std::filesystem::path NoxaLanguage::languagesFolder() {
    return languagesFolderFor(noxa::LanguageBundle::runningProgram());
}

std::filesystem::path NoxaLanguage::languagesFolderFor(const std::filesystem::path& program) {
#ifdef FARLINK_SOURCE_CONSOLE_LANGUAGES_DIR
    const std::filesystem::path source(FARLINK_SOURCE_CONSOLE_LANGUAGES_DIR);
#else
    const std::filesystem::path source;
#endif
    return noxa::LanguageBundle::folderFor(program, std::filesystem::path("share") / "farlink" / "languages" / "console",
                                           source);
}

std::string NoxaLanguage::identifierForString(const std::string& text) {
    std::string code = kEnglishCode;
    for (const auto& candidate : getAvailableLocalizationsArray()) {
        // Every code is tested and a later match overwrites an earlier one; with no match the
        // result stays "en". Example: in "pt-BR" only "pt" occurs, giving "pt".
        if (text.find(candidate) != std::string::npos) code = candidate;
    }
    return code;
}

NoxaLanguage::NoxaLanguage(std::filesystem::path folder, const std::optional<std::string>& preferred)
    : folder_(std::move(folder)) {
    select(preferred.value_or(kEnglishCode));
}

void NoxaLanguage::select(const std::string& text) {
    const std::string code = identifierForString(text);
    {
        std::lock_guard lock(mutex_);
        // A table loaded earlier is reused without reading the folder again.
        if (const auto known = loaded_.find(code); known != loaded_.end()) {
            code_ = code;
            bundle_ = known->second;
            return;
        }
    }
    // The file is read outside the lock, so lookups on other threads are not held meanwhile. A
    // failed load still sets the code but leaves no table and is not cached, so a later select of
    // that code tries again.
    auto loaded = noxa::LanguageBundle::load(folder_, code);
    std::lock_guard lock(mutex_);
    code_ = code;
    if (loaded) loaded_[code] = loaded;
    bundle_ = std::move(loaded);
}

std::string NoxaLanguage::localizedString(const std::string& key, const std::string& alter) const {
    auto table = bundle();
    // With no current table, the English table stands in.
    if (!table) table = englishBundle();
    if (table) {
        if (auto text = table->find(key)) return std::move(*text);
    }
    // A key missing from the table gives the alternative text, or the key itself when there is
    // none: "ok" with no alternative and no entry gives "ok".
    return alter.empty() ? key : alter;
}

std::string NoxaLanguage::currentCode() const {
    std::lock_guard lock(mutex_);
    return code_;
}

std::shared_ptr<const noxa::LanguageBundle> NoxaLanguage::bundle() const {
    std::lock_guard lock(mutex_);
    return bundle_;
}

std::shared_ptr<const noxa::LanguageBundle> NoxaLanguage::englishBundle() const {
    std::lock_guard lock(mutex_);
    // Tried once: a missing English table is logged once, not per lookup.
    if (!english_) english_ = noxa::LanguageBundle::load(folder_, kEnglishCode);
    // Can hold an empty pointer after a failed load, which localizedString treats as no table.
    return *english_;
}

std::string NoxaLocalizedStringWithAlter(const std::string& key, const std::string& alter) {
    return NoxaLanguage::get(key, alter);
}

std::string NoxaLocalizedString(const std::string& key) { return NoxaLanguage::get(key); }

}  // namespace console
