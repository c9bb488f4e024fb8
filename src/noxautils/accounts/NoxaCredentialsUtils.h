#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace noxa {

// The PAM service whose authentication stack judges passwords. Tests point
// `configDir` at a folder of their own service files.
struct PamService {
    std::string name = "login";
    std::filesystem::path configDir;
};

// Questions about the local accounts: who sits at the console, who is
// logged in, and whether a user name and password are valid. Logins are read
// from the login records (utmpx), account data from the password database,
// and passwords are checked through PAM; no command is started.
//
// Thread safety: stateless; every operation may be called from any thread.
class NoxaCredentialsUtils {
public:
    // The login records of the running system.
    static std::filesystem::path defaultLoginRecords();

    // The user of the first live login on a local seat (a graphical display
    // ":N", a virtual console "ttyN" or "console"); "" when there is none.
    static std::string loggedUserName(const std::filesystem::path& records = defaultLoginRecords());
    // One name per live login session, sorted, as "users" lists them; names
    // containing "_mbsetupuser" are left out.
    static std::vector<std::string> currentLoggedUsers(const std::filesystem::path& records = defaultLoginRecords());
    // The user ids of `currentLoggedUsers`; names without an account are
    // skipped.
    static std::vector<uid_t> currentLoggedUsersPID(const std::filesystem::path& records = defaultLoginRecords());
    // The home folder of `loggedUserName`, or "invalid dir".
    static std::string loggedUserHomeDirectory(const std::filesystem::path& records = defaultLoginRecords());

    // True when PAM accepts the password for the user and the account may
    // be used.
    static bool checkUserCredentialsWithUsername(std::string_view username, std::string_view password,
                                                 const PamService& service = {});
    static bool checkRootPassword(std::string_view password, const PamService& service = {});
};

}  // namespace noxa
