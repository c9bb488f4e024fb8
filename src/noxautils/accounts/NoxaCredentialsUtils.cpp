/*
 * Answers account questions from the login records, the password database and PAM. liveLogins
 * reads raw utmpx records and keeps user sessions whose process still exists. The public lookups
 * filter that list by seat or name, and turn names into accounts through getpwnam_r with a buffer
 * the caller owns. Password checks give the name and password to PAM through a conversation
 * callback, then run authentication and the account check in that order.
 */
#include "noxautils/accounts/NoxaCredentialsUtils.h"

#include <pwd.h>
#include <security/pam_appl.h>
#include <signal.h>
#include <utmpx.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>

namespace noxa {

namespace {

// Every live login session of the records, in file order.
std::vector<utmpx> liveLogins(const std::filesystem::path& records) {
    std::vector<utmpx> logins;
    std::ifstream in(records, std::ios::binary);
    utmpx record{};
    // Reads whole fixed-size records until a read comes up short; a partial record at the end of
    // the file is dropped.
    while (in.read(reinterpret_cast<char*>(&record), sizeof record)) {
        // Keeps only user sessions that have a name. Signal 0 sends nothing and only probes the
        // pid; EPERM means the process exists under another user, so that record is kept.
        if (record.ut_type != USER_PROCESS || record.ut_user[0] == '\0') continue;
        // Records of sessions whose process is gone are stale.
        if (record.ut_pid <= 0 || (kill(record.ut_pid, 0) != 0 && errno != EPERM)) continue;
        logins.push_back(record);
    }
    return logins;
}

template <size_t N>
std::string fixedText(const char (&field)[N]) {
    // The utmpx fields need not end in NUL; strnlen stops at N, so a name that fills the whole
    // field is taken as it is.
    return std::string(field, strnlen(field, N));
}

bool isLocalSeat(std::string_view line) {
    if (line.starts_with(':') || line == "console") return true;
    // "tty1" counts; "tty" and "ttyS0" do not, since the fourth character must be a digit.
    return line.size() > 3 && line.starts_with("tty") && std::isdigit(static_cast<unsigned char>(line[3]));
}

std::optional<passwd> findAccount(const std::string& name, std::vector<char>& buffer) {
    // The passwd strings point into `buffer`, so the result is valid only while the caller keeps
    // the buffer unchanged. An entry too large for 16384 bytes fails just like a missing one.
    buffer.resize(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwnam_r(name.c_str(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) {
        return std::nullopt;
    }
    return entry;
}

// Answers PAM's prompts: the password to hidden prompts, the user name to
// visible ones; messages get an empty answer.
struct Credentials {
    std::string username;
    std::string password;
};

int converse(int count, const pam_message** messages, pam_response** responses, void* data) {
    // PAM frees the responses with free, hence calloc and strdup; calloc also leaves every
    // resp_retcode at zero.
    if (count <= 0 || count > PAM_MAX_NUM_MSG) return PAM_CONV_ERR;
    const auto* credentials = static_cast<const Credentials*>(data);
    auto* answers = static_cast<pam_response*>(std::calloc(static_cast<size_t>(count), sizeof(pam_response)));
    if (answers == nullptr) return PAM_BUF_ERR;
    for (int i = 0; i < count; ++i) {
        const char* text = "";
        if (messages[i]->msg_style == PAM_PROMPT_ECHO_OFF) text = credentials->password.c_str();
        if (messages[i]->msg_style == PAM_PROMPT_ECHO_ON) text = credentials->username.c_str();
        answers[i].resp = strdup(text);
        if (answers[i].resp == nullptr) {
            // On failure nothing is handed back, so the answers made so far are freed here.
            for (int j = 0; j < i; ++j) std::free(answers[j].resp);
            std::free(answers);
            return PAM_BUF_ERR;
        }
    }
    *responses = answers;
    return PAM_SUCCESS;
}

}  // namespace

std::filesystem::path NoxaCredentialsUtils::defaultLoginRecords() { return _PATH_UTMPX; }

std::string NoxaCredentialsUtils::loggedUserName(const std::filesystem::path& records) {
    // The first match in file order wins, not the newest login.
    for (const auto& login : liveLogins(records)) {
        if (isLocalSeat(fixedText(login.ut_line))) return fixedText(login.ut_user);
    }
    return {};
}

std::vector<std::string> NoxaCredentialsUtils::currentLoggedUsers(const std::filesystem::path& records) {
    std::vector<std::string> names;
    for (const auto& login : liveLogins(records)) {
        std::string name = fixedText(login.ut_user);
        if (name.find("_mbsetupuser") == std::string::npos) names.push_back(std::move(name));
    }
    // Duplicates stay: a user with two sessions is listed twice, and so also appears twice in
    // currentLoggedUsersPID.
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<uid_t> NoxaCredentialsUtils::currentLoggedUsersPID(const std::filesystem::path& records) {
    std::vector<uid_t> ids;
    // One buffer serves every lookup; each uid is copied out before the next call reuses the
    // buffer.
    std::vector<char> buffer;
    for (const auto& name : currentLoggedUsers(records)) {
        if (const auto account = findAccount(name, buffer)) ids.push_back(account->pw_uid);
    }
    return ids;
}

std::string NoxaCredentialsUtils::loggedUserHomeDirectory(const std::filesystem::path& records) {
    std::vector<char> buffer;
    const auto account = findAccount(loggedUserName(records), buffer);
    if (!account || account->pw_dir == nullptr || account->pw_dir[0] == '\0') return "invalid dir";
    return account->pw_dir;
}

bool NoxaCredentialsUtils::checkUserCredentialsWithUsername(std::string_view username, std::string_view password,
                                                            const PamService& service) {
    // Owned copies give PAM NUL-terminated strings, which the views need not be. The conversation
    // reads them through `credentials`, which lives until after pam_end.
    Credentials credentials{std::string(username), std::string(password)};
    const pam_conv conversation{converse, &credentials};
    pam_handle_t* handle = nullptr;
    const char* configDir = service.configDir.empty() ? nullptr : service.configDir.c_str();
    int result = pam_start_confdir(service.name.c_str(), credentials.username.c_str(), &conversation, configDir,
                                   &handle);
    // Each step runs only if the one before succeeded, and `result` carries the first failure into
    // pam_end. PAM_DISALLOW_NULL_AUTHTOK rejects accounts with an empty password.
    if (result == PAM_SUCCESS) result = pam_authenticate(handle, PAM_SILENT | PAM_DISALLOW_NULL_AUTHTOK);
    if (result == PAM_SUCCESS) result = pam_acct_mgmt(handle, PAM_SILENT);
    if (handle != nullptr) pam_end(handle, result);
    // Wipes this function's own copy of the password before it is freed.
    explicit_bzero(credentials.password.data(), credentials.password.size());
    return result == PAM_SUCCESS;
}

bool NoxaCredentialsUtils::checkRootPassword(std::string_view password, const PamService& service) {
    return checkUserCredentialsWithUsername("root", password, service);
}

}  // namespace noxa
