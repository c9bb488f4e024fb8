/*
 * Keeps the deployment's settings as a fixed table of known keys, each with a default, a secret
 * flag and a description, plus per-instance overrides. fromText turns "key = value" lines into
 * overrides, skipping and reporting the lines it cannot use. get answers from the overrides first
 * and the table second, and describe lists every key with secret values hidden. shared builds one
 * process-wide instance on first use from the file named by FARLINK_CONFIG, and setShared swaps in
 * another; one mutex guards both.
 */
#include "noxautils/config/Configuration.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>

#include "noxautils/log/Log.h"

namespace noxa {

namespace {

// Every value the deployment may set. Host names default to the reserved
// "example" domain and secrets to placeholders, so that an unconfigured
// build talks to nobody real. Keep the table sorted by key.
constexpr std::array kEntries = {
    ConfigEntry{"console.pin_entry_address", "https://join.example.com", false,
                "public web address at which a customer types the PIN of a new support session; shown "
                "with the PIN, and used as the link when the back end gives none"},
    ConfigEntry{"console.service_status_address", "https://status.example.com", false,
                "service-status page of the back end's operator that the classic console window's "
                "network-status item opens, with \"?l=\" and the language code appended"},
    ConfigEntry{"console.viewer_program", "", false,
                "absolute path of the viewer program that the console starts for a session; empty uses "
                "\"farlink-viewer\" in the console program's own folder"},
    ConfigEntry{"endpoints.comserver_host", "comserver.{region}.example.com", false,
                "comserver host of a region (remote-support); {region} stands for the region's label"},
    ConfigEntry{"endpoints.comserver_host.staging", "comserver.{region}.staging.example.com", false,
                "staging comserver host of a region (remote-support)"},
    ConfigEntry{"endpoints.hubfold_comserver_host", "dm.{region}.example.com", false,
                "comserver host of a region (device-management)"},
    ConfigEntry{"endpoints.hubfold_comserver_host.staging", "dm.{region}.staging.example.com", false,
                "staging comserver host of a region (device-management); with region us10 also its "
                "global comserver"},
    ConfigEntry{"endpoints.hubfold_global_comserver_host", "dm.example.com", false,
                "global comserver host (device-management)"},
    ConfigEntry{"endpoints.jw_account_host", "account.jw.example.com", false,
                "account-administration host of the jw line"},
    ConfigEntry{"endpoints.jw_account_host.staging", "account.jw.staging.example.com", false,
                "staging account-administration host of the jw line"},
    ConfigEntry{"endpoints.jw_signin_host", "signin.jw.example.com", false,
                "sign-in host of the jw line"},
    ConfigEntry{"endpoints.jw_signin_host.staging", "signin.jw.staging.example.com", false,
                "staging sign-in host of the jw line"},
    ConfigEntry{"endpoints.legacy_comserver_host", "comserver.example.com", false,
                "comserver host of customers without a region (production and staging)"},
    ConfigEntry{"endpoints.legacy_techws_host", "techws.example.com", false,
                "technician-web-service host of customers without a region (production and staging)"},
    ConfigEntry{"endpoints.legacy_vault_host", "vault.example.com", false,
                "vault host of customers without a region (production and staging)"},
    ConfigEntry{"endpoints.lockwell_host", "{region}.lockwell.example.com", false,
                "host of a data centre of the password-manager service; {region} stands for the data centre's "
                "code (ca, uk, us, de, au, or stage9 for its staging sign-in)"},
    ConfigEntry{"endpoints.region_check_host", "regions.example.com", false,
                "region-check host"},
    ConfigEntry{"endpoints.region_check_host.staging", "regions.staging.example.com", false,
                "staging region-check host"},
    ConfigEntry{"endpoints.st_account_host", "account.st.example.com", false,
                "account-administration host of the st line"},
    ConfigEntry{"endpoints.st_account_host.staging", "account.st.staging.example.com", false,
                "staging account-administration host of the st line"},
    ConfigEntry{"endpoints.st_signin_host", "signin.st.example.com", false,
                "sign-in host of the st line"},
    ConfigEntry{"endpoints.st_signin_host.staging", "signin.st.staging.example.com", false,
                "staging sign-in host of the st line"},
    ConfigEntry{"endpoints.techws_host", "techws.{region}.example.com", false,
                "technician-web-service host of a region"},
    ConfigEntry{"endpoints.techws_host.staging", "techws.{region}.staging.example.com", false,
                "staging technician-web-service host of a region"},
    ConfigEntry{"endpoints.vault_host", "vault.{region}.example.com", false,
                "vault host of a region"},
    ConfigEntry{"endpoints.vault_host.staging", "vault.{region}.staging.example.com", false,
                "staging vault host of a region"},
    ConfigEntry{"faultsweep.host_eu", "faultsweep-eu.example.com", false,
                "host of the crash-report service for the EU region"},
    ConfigEntry{"faultsweep.host_staging", "faultsweep-staging.example.com", false,
                "host of the crash-report service for staging"},
    ConfigEntry{"faultsweep.host_us", "faultsweep.example.com", false,
                "host of the crash-report service for the US region (and any other)"},
    ConfigEntry{"hubfold.service_namespace", "http://dm.example.com/remotecontrol", false,
                "namespace URI of the device-management web service (prefix ii2 of its session reports)"},
    ConfigEntry{"lockwell.admin_page", "https://www.example.com/lockwell/admin", false,
                "web page of the password-manager service's administration, opened from its sign-in window"},
    ConfigEntry{"lockwell.app_token", "7c3e9a0f5b1d8e2a6c4f0b9d3e7a1c5f8b2d6e0a4c9f3b7d1e", true,
                "the viewer's application token (50 hex digits) sent with every sign-in to the "
                "password-manager service"},
    ConfigEntry{"lockwell.crypto_pass_key_1", "Gs5=Jf8^Ux1?Ea6_Kt3!Wo9@Ni2#Zr7$", true,
                "outer pass key (32 printable ASCII characters) of entry group 1 of the stored password-manager "
                "sign-in; changing it makes stored sign-ins unreadable"},
    ConfigEntry{"lockwell.crypto_pass_key_2", "Pn3!Ok6@Iw9#Uz2$Ry5%Ed8&Tc1*Qa4+", true,
                "outer pass key (32 printable ASCII characters) of entry group 2 of the stored password-manager "
                "sign-in; changing it makes stored sign-ins unreadable"},
    ConfigEntry{"lockwell.crypto_pass_key_3", "Zq9%Yw3&Xe6*Wr2+Vt5=Uy8^Tu1?Si4_", true,
                "outer pass key (32 printable ASCII characters) of entry group 3 of the stored password-manager "
                "sign-in; changing it makes stored sign-ins unreadable"},
    ConfigEntry{"lockwell.crypto_pass_key_4", "Jg6=If9^He3?Gd7_Fc1!Eb4@Da8#Cz2$", true,
                "outer pass key (32 printable ASCII characters) of entry group 4 of the stored password-manager "
                "sign-in; changing it makes stored sign-ins unreadable"},
    ConfigEntry{"lockwell.crypto_pass_key_5", "Tq8!Sp2@Ro6#Qn9$Pm3%Ol7&Nk1*Mj5+", true,
                "outer pass key (32 printable ASCII characters) of entry group 5 of the stored password-manager "
                "sign-in; changing it makes stored sign-ins unreadable"},
    ConfigEntry{"lockwell.secure_string_pass_key_1", "Lw7@Tq2!Vn9#Rk4$Hz6%Mb3&Yc8*Pd5+", true,
                "inner pass key (32 printable ASCII characters) of entry group 1 of the stored password-manager "
                "sign-in; changing it makes stored sign-ins unreadable"},
    ConfigEntry{"lockwell.secure_string_pass_key_2", "Bh4%Dy7&Fq1*Ct8+Sj5=Ve2^Am9?Xg6_", true,
                "inner pass key (32 printable ASCII characters) of entry group 2 of the stored password-manager "
                "sign-in; changing it makes stored sign-ins unreadable"},
    ConfigEntry{"lockwell.secure_string_pass_key_3", "Mv2=Lu5^Kj8?Hf1_Gb4!Fx7@Ds3#Ap6$", true,
                "inner pass key (32 printable ASCII characters) of entry group 3 of the stored password-manager "
                "sign-in; changing it makes stored sign-ins unreadable"},
    ConfigEntry{"lockwell.secure_string_pass_key_4", "Rp7!Qo1@Pn4#Om8$Nl2%Mk5&Lj9*Kh3+", true,
                "inner pass key (32 printable ASCII characters) of entry group 4 of the stored password-manager "
                "sign-in; changing it makes stored sign-ins unreadable"},
    ConfigEntry{"lockwell.secure_string_pass_key_5", "By5%Ax9&Zw2*Yv6+Xu3=Wt7^Vs1?Ur4_", true,
                "inner pass key (32 printable ASCII characters) of entry group 5 of the stored password-manager "
                "sign-in; changing it makes stored sign-ins unreadable"},
    ConfigEntry{"login.user_name", "FarlinkViewer", true,
                "the 13-character user name that the viewer and the remote agent share in the login handshake"},
    ConfigEntry{"logupload.authentication_token", "E4C8A0F2B6D9E1C3A7F5B0D2E8C4A6F1B9D3E7C5A2F8B4D0E6C1A9F3B7D5E2C0",
                true, "access token sent with log uploads to the crash-report service"},
    ConfigEntry{"monitoring.check_namespace", "http://monitoring.example.com/remotecontrol", false,
                "namespace URI of the monitoring web service's check submission (the element "
                "remoteControlNoxaCheckSubmit of the checks made from the System tab)"},
    ConfigEntry{"realtime.base_url", "", false,
                "base URL of the push service whose long poll tells the console of changes in the request "
                "queue; empty runs the requests feed on its timed polls alone"},
    ConfigEntry{"signin.method", "sso", false,
                "how the console's sign-in window signs in: \"sso\" through the browser, \"password\" with "
                "an e-mail address, a password and, where the account asks for one, a two-factor code"},
    ConfigEntry{"tls.ca_file", "", false,
                "PEM file of certificate authorities trusted for HTTPS; empty uses the system's store"},
    ConfigEntry{"update.install_dir", "", false,
                "folder the console's self-update replaces with a newer console (it holds bin/farlink-console); "
                "empty: the console cannot install updates"},
    ConfigEntry{"uploader.program", "", false,
                "absolute path of the recordings uploader tool that the console drives; empty uses "
                "\"libexec/farlink/neskuploader\" under the installation prefix of the console program"},
    ConfigEntry{"viewer.chat_message_identifier", "FarlinkChat0Msg1Id2Viewer3Tech4Panel5ABCD", false,
                "the identifier (41 ASCII letters and digits) that every XML chat message carries; the same "
                "in every message of every viewer"},
    ConfigEntry{"viewer.help_site", "https://help.example.com", false,
                "address of the maker's help site (https), to which the viewer's help links add their page"},
    ConfigEntry{"viewer.launch_key_prefix", "Fl1nkVw8", true,
                "first half (8 printable ASCII characters) of the one-time key under which the console "
                "enciphers a viewer's launch values; the key file holds the other half. The console and the "
                "viewer must hold the same value"},
    ConfigEntry{"viewer.remote_support_product_code", "ST", false,
                "two-letter code by which the help site knows the remote-support flavour of the viewer"},
    ConfigEntry{"viewer.server_password_key_prefix", "Farlink-server-password-key-prefix-0123456789A", true,
                "first part (46 printable ASCII characters) of the key that deciphers a server entry's smp "
                "password; shared with the back end"},
    ConfigEntry{"viewer.server_password_key_suffix", "Farlink-server-password-key-suffix-01234567", true,
                "last part (43 printable ASCII characters) of the key that deciphers a server entry's smp "
                "password; shared with the back end"},
    ConfigEntry{"viewer.video_call_helper", "", false,
                "absolute path of the video-call helper program that the viewer starts for a video chat; "
                "empty uses \"farlink-video-call\" in the viewer program's own folder"},
};

// Strips spaces, tabs and carriage returns at both ends, so a line from a CRLF file parses like
// one from an LF file. "  a = b " becomes "a = b", and all-blank text becomes the empty view.
std::string_view trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// The search is linear and exact: case and spacing count, the first entry with the key wins, and
// the table's order plays no part.
const ConfigEntry* findEntry(std::string_view key) {
    auto found = std::find_if(kEntries.begin(), kEntries.end(), [key](const ConfigEntry& e) { return e.key == key; });
    // The pointer points into the static table, so it stays valid for the whole run.
    return found == kEntries.end() ? nullptr : &*found;
}

// Guards the creation and replacement of gShared.
std::mutex gSharedMutex;
// Owns the process-wide instance. setShared destroys the previous one, so a reference from
// shared() must not be kept across a call to it.
std::unique_ptr<Configuration> gShared;

// An unset or empty FARLINK_CONFIG gives the defaults silently; an unreadable file logs an error
// and also gives the defaults.
Configuration loadFromEnvironment() {
    const char* path = std::getenv("FARLINK_CONFIG");
    if (path == nullptr || *path == '\0') return Configuration();
    // Binary mode keeps carriage returns, which trim then removes.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        noxa::log::error("Configuration::shared - cannot read FARLINK_CONFIG file {}; using defaults", path);
        return Configuration();
    }
    std::stringstream text;
    // The whole file is read into memory before parsing.
    text << in.rdbuf();
    std::vector<std::string> problems;
    Configuration configuration = Configuration::fromText(text.str(), &problems);
    // Bad lines only draw warnings; the good lines of the same file still apply.
    for (const auto& problem : problems) noxa::log::warning("Configuration::shared - {}: {}", path, problem);
    return configuration;
}

}  // namespace

// With no overrides, every get returns the table's default.
Configuration::Configuration() = default;

// `problems` may be null, in which case bad lines are skipped silently.
Configuration Configuration::fromText(std::string_view text, std::vector<std::string>* problems) {
    Configuration configuration;
    size_t lineNumber = 0;
    while (!text.empty()) {
        // A last line without a newline is still read: when end is npos, substr takes the rest of
        // the text.
        const auto end = text.find('\n');
        const std::string_view line = trim(text.substr(0, end));
        // Once the last line is taken, the text is empty and the loop ends, so a trailing newline
        // adds no empty line.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // Blank and comment lines are counted too, so problem messages give the file's own line
        // numbers, starting at 1.
        ++lineNumber;
        // '#' starts a comment only at the start of a line: in "key = v # x" the value is "v # x".
        if (line.empty() || line.front() == '#') continue;
        // The first '=' splits the line, so values may contain '=': "key = b=c" gives the value
        // "b=c".
        const auto equals = line.find('=');
        if (equals == std::string_view::npos) {
            if (problems) problems->push_back(fmt::format("line {}: no '=' in the line", lineNumber));
            continue;
        }
        // Spaces around the key are dropped; an empty key is reported as unknown.
        const std::string_view key = trim(line.substr(0, equals));
        if (findEntry(key) == nullptr) {
            if (problems) problems->push_back(fmt::format("line {}: unknown key \"{}\"", lineNumber, key));
            continue;
        }
        // A later line for the same key replaces an earlier one. An empty value still counts as an
        // override, so get then returns "" rather than the default.
        configuration.overrides_[std::string(key)] = std::string(trim(line.substr(equals + 1)));
    }
    return configuration;
}

const Configuration& Configuration::shared() {
    // The first caller loads under the lock, so concurrent first calls read the file only once.
    // After setShared, the environment is never read.
    std::lock_guard lock(gSharedMutex);
    if (!gShared) gShared = std::make_unique<Configuration>(loadFromEnvironment());
    return *gShared;
}

// Replaces any instance, whether loaded or not; if called before the first shared(),
// FARLINK_CONFIG is never read.
void Configuration::setShared(Configuration configuration) {
    std::lock_guard lock(gSharedMutex);
    gShared = std::make_unique<Configuration>(std::move(configuration));
}

std::string Configuration::get(std::string_view key) const {
    const ConfigEntry* entry = findEntry(key);
    // An unknown key gives "", the same as an empty value; only the log tells the two apart.
    if (entry == nullptr) {
        noxa::log::error("Configuration::get - no such key \"{}\"", key);
        return {};
    }
    auto found = overrides_.find(key);
    // The override wins; otherwise the table default is returned as a copy.
    return found != overrides_.end() ? found->second : std::string(entry->defaultValue);
}

// fromText only puts known keys into overrides_, so an unknown key gives false.
bool Configuration::isOverridden(std::string_view key) const { return overrides_.contains(key); }

std::string Configuration::describe() const {
    std::string out;
    // One line per key, in table order, each ending in a newline.
    for (const auto& entry : kEntries) {
        const bool overridden = isOverridden(entry.key);
        std::string shown;
        // Secret values are never shown, only whether they were set: for example, "login.user_name
        // = (set)" once overridden.
        if (entry.secret) {
            shown = overridden ? "(set)" : "(default)";
        } else {
            // Other values are quoted and marked when defaulted, for example:
            // console.viewer_program = "" (default).
            shown = "\"" + get(entry.key) + "\"" + (overridden ? "" : " (default)");
        }
        out += fmt::format("{} = {}\n", entry.key, shown);
    }
    return out;
}

// A view of the static table, valid for the whole run.
std::span<const ConfigEntry> Configuration::entries() { return kEntries; }

}  // namespace noxa
