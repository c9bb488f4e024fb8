/*
 * Builds the fixed contents of the development password-manager account: two clients, a folder
 * tree for each, and a list of passwords. Each password is placed by cycling through a table of
 * client and folder places, and every field is derived from its index. The same data therefore
 * comes out on every run. `summary` gives the matching one-line description for the start-up
 * notes.
 */
#include "PeerLockwellAccount.h"

#include <array>
#include <string>

namespace devpeer {

namespace {

constexpr int kPasswords = 250;
// A fixed moment (2026-11-22 09:30 UTC), moved back an hour per entry.
constexpr int64_t kLastChange = 1795339800;

}  // namespace

fixtures::LockwellService::Contents PeerLockwellAccount::contents() {
    fixtures::LockwellService::Contents account;
    account.clients = {{"101", "Northwind Traders"}, {"102", "Caf\xC3\xA9 M\xC3\xBC" "ller"}};
    // The fourth value names the parent folder, "0" for a top-level one; "1003" sits under "1002",
    // which sits under "1001", three levels deep.
    account.folders = {
        {"1001", "101", "Servers", "0"},     {"1002", "101", "Linux", "1001"},   {"1003", "101", "Databases", "1002"},
        {"1004", "101", "Windows", "1001"},  {"1005", "101", "Workstations", "0"}, {"2001", "102", "Network", "0"},
        {"2002", "102", "Point of sale", "0"}, {"2003", "102", "Tills", "2002"},
    };
    struct Place {
        const char* client;
        const char* clientName;
        const char* folder;
        const char* folderName;
        const char* prefix;
    };
    // Two places carry no folder name ("admin" with folder "0", "office" with an empty folder), so
    // some entries sit outside every folder.
    const std::array<Place, 9> places = {{
        {"101", "Northwind Traders", "1003", "Databases", "db"},
        {"101", "Northwind Traders", "1002", "Linux", "web"},
        {"101", "Northwind Traders", "1004", "Windows", "dc"},
        {"101", "Northwind Traders", "1005", "Workstations", "ws"},
        {"101", "Northwind Traders", "0", "", "admin"},
        {"102", "Caf\xC3\xA9 M\xC3\xBCller", "2001", "Network", "router"},
        {"102", "Caf\xC3\xA9 M\xC3\xBCller", "2003", "Tills", "till"},
        {"102", "Caf\xC3\xA9 M\xC3\xBCller", "2002", "Point of sale", "pos"},
        {"102", "Caf\xC3\xA9 M\xC3\xBCller", "", "", "office"},
    }};
    for (int n = 0; n < kPasswords; ++n) {
        // Entry n goes to place n mod 9: entries 0, 9, 18 are all "db" entries.
        const Place& place = places[size_t(n) % places.size()];
        fixtures::LockwellService::Password entry;
        entry.id = "dev-" + std::to_string(1000 + n);
        entry.clientID = place.client;
        entry.clientName = place.clientName;
        entry.folderID = place.folder;
        entry.folderName = place.folderName;
        // The number counts per place: entry 8 becomes "office-1", entry 9 (9/9+1) becomes "db-2".
        entry.description = std::string(place.prefix) + "-" + std::to_string(n / int(places.size()) + 1);
        // Every third entry (n = 0, 3, 6...) uses "Administrator"; entry 4, at the "web" place,
        // gets "webuser".
        entry.username = n % 3 == 0 ? "Administrator" : std::string(place.prefix) + "user";
        entry.credentialName = n % 4 == 0 ? "Windows login" : "Login";
        // Only n = 0, 25, ..., 225 get a note, ten entries in all, each with non-Latin text to
        // search for.
        entry.notes = n % 25 == 0 ? "Rack 3, \xD0\xBF\xD0\xB0\xD1\x80\xD0\xBE\xD0\xBB\xD1\x8C on the label" : "";
        entry.url = "https://" + std::string(place.prefix) + std::to_string(n) + ".example.com";
        entry.password = "Dev-" + std::string(place.prefix) + "-" + std::to_string(n) + "!";
        // Entry n changed n hours and its password 2n hours before the fixed moment: entry 1 is
        // 3600 and 7200 seconds back.
        entry.dataChange = kLastChange - int64_t(n) * 3600;
        entry.datePasswordChange = kLastChange - int64_t(n) * 7200;
        account.passwords.push_back(std::move(entry));
    }
    return account;
}

// The count in this text is written out by hand and must follow kPasswords.
const char* PeerLockwellAccount::summary() {
    return "the password manager's account holds two clients, nested folders and 250 passwords; "
           "each password is \"Dev-<name>!\"";
}

}  // namespace devpeer
