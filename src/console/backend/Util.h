#pragma once

#include <map>
#include <string>
#include <vector>

namespace console {

// Two small helpers of server calls.
class Util {
public:
    // The language code for the older server calls, from the first of the
    // user's preferred languages: "pt-br" and "pt-pt" give "pt", "es" gives
    // "es", anything else (and no preferred language) "en".
    static std::string getLanguageStringToCallServer();
    static std::string getLanguageStringToCallServer(const std::vector<std::string>& preferredLanguages);
    // The user's preferred languages as BCP 47 tags, lower-cased ("pt-br"):
    // LANGUAGE's list, else LC_ALL, LC_MESSAGES or LANG.
    static std::vector<std::string> preferredLanguages();

    // The device description sent at sign-in: "device_name" (the host
    // name), "device_os" ("macOS <major>.<minor>.<patch>", the form the
    // back end knows, with this system's numbers) and "device_os_info"
    // ("MacOS <the kernel's release text>").
    static std::map<std::string, std::string> getDeviceInfo();
};

}  // namespace console
