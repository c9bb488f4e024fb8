/*
 * Derives the user's language tags from the locale environment variables, reduces the first one to
 * the code the older server calls accept, and collects the host name and system versions for the
 * sign-in description.
 */
#include "console/backend/Util.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "noxautils/utils/NoxaVersionUtils.h"

namespace console {

namespace {

// "pt_BR.UTF-8@euro" as "pt-br"; "" for the C and POSIX locales.
std::string languageTag(std::string locale) {
    // Drops the codeset and modifier; when neither is present, find_first_of gives npos and the
    // whole text is kept.
    locale = locale.substr(0, locale.find_first_of(".@"));
    if (locale == "C" || locale == "POSIX") return {};
    std::transform(locale.begin(), locale.end(), locale.begin(), [](unsigned char c) {
        return c == '_' ? '-' : static_cast<char>(std::tolower(c));
    });
    return locale;
}

}  // namespace

std::vector<std::string> Util::preferredLanguages() {
    std::vector<std::string> languages;
    if (const char* list = std::getenv("LANGUAGE"); list != nullptr) {
        std::string text = list;
        size_t start = 0;
        // The <= reads the piece after the last colon too: "pt_BR::en" gives "pt-br" and "en", and
        // the empty middle piece is skipped; an empty LANGUAGE yields nothing.
        while (start <= text.size()) {
            const size_t colon = std::min(text.find(':', start), text.size());
            if (auto tag = languageTag(text.substr(start, colon - start)); !tag.empty()) {
                languages.push_back(std::move(tag));
            }
            start = colon + 1;
        }
    }
    if (!languages.empty()) return languages;
    // Only the first variable set to a non-empty value is used; if it names C or POSIX, the list
    // stays empty and later variables are not tried.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        if (const char* value = std::getenv(name); value != nullptr && *value != '\0') {
            if (auto tag = languageTag(value); !tag.empty()) languages.push_back(std::move(tag));
            break;
        }
    }
    return languages;
}

std::string Util::getLanguageStringToCallServer() { return getLanguageStringToCallServer(preferredLanguages()); }

std::string Util::getLanguageStringToCallServer(const std::vector<std::string>& preferredLanguages) {
    if (preferredLanguages.empty()) return "en";
    std::string first = preferredLanguages.front();
    std::transform(first.begin(), first.end(), first.begin(), [](unsigned char c) { return std::tolower(c); });
    if (first == "pt-br" || first == "pt-pt") return "pt";
    if (first == "es") return "es";
    return "en";
}

std::map<std::string, std::string> Util::getDeviceInfo() {
    char host[256] = {};
    // Passing one byte less than the buffer leaves the zeroed last byte as a terminator even if
    // the name is truncated; a failing call gives an empty name.
    if (gethostname(host, sizeof host - 1) != 0) host[0] = '\0';
    const auto version = noxa::NoxaVersionUtils::systemVersion();
    struct utsname name {};
    const std::string release = uname(&name) == 0 ? name.release : "";
    return {
        {"device_name", host},
        {"device_os", "macOS " + noxa::NoxaVersionUtils::OSVersion(version)},
        {"device_os_info", "MacOS " + release},
    };
}

}  // namespace console
