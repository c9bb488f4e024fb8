#pragma once

#include <filesystem>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace noxa {

// One value that the products leave to the deployment: a back-end host, a
// shared login or key text, a token. Every such value is declared once in
// the table of Configuration.cpp with its documented default.
struct ConfigEntry {
    std::string_view key;
    std::string_view defaultValue;
    // Secrets are never written to a log; `describe` shows them as "(set)".
    bool secret;
    std::string_view meaning;
};

// The deployment's values, read once at start. Defaults come from the table;
// a file named by the environment variable FARLINK_CONFIG overrides them
// with "key = value" lines ('#' starts a comment line). Tests and
// deployments use it to point the programs at their own back end, gateway
// and certificate authority.
//
// Thread safety: immutable once built; `shared` is initialised once.
class Configuration {
public:
    // Defaults only.
    Configuration();

    // Parses override lines; each problem (unknown key, line without "=")
    // is added to `problems` with its line number, never with a value.
    static Configuration fromText(std::string_view text, std::vector<std::string>* problems = nullptr);

    // The process's configuration: defaults plus the FARLINK_CONFIG file.
    static const Configuration& shared();
    // Replaces the process's configuration (tests).
    static void setShared(Configuration configuration);

    // The value of a declared key. Asking for an undeclared key is a
    // programming error: it answers "" and logs the key.
    std::string get(std::string_view key) const;
    bool isOverridden(std::string_view key) const;

    // One line per key for the start-up log; secrets are masked.
    std::string describe() const;

    static std::span<const ConfigEntry> entries();

private:
    std::map<std::string, std::string, std::less<>> overrides_;
};

}  // namespace noxa
