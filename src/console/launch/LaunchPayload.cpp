/*
 * Builds each piece of a viewer launch that the header describes. isAcceptableRequestId and
 * unsafeLaunchValue check inputs before the text is built. applicationLaunchArguments assembles
 * the argument text. encipheredLaunchArguments or legacyLaunchArguments turns that text into the
 * payload. saveKey writes the key's random half to the request's key file, and viewerArguments
 * assembles the final argument list. The encoding functions return an empty string on failure, so
 * an empty result means failure.
 */
#include "console/launch/LaunchPayload.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "noxautils/security/VuSecureString.h"
#include "noxautils/strings/Base64.h"
#include "noxautils/strings/TextEncoding.h"

namespace console {

namespace fs = std::filesystem;

namespace {

// The launch reader splits at blanks and trims every white-space
// character, so a value holding one would shift the pairs after it.
bool holdsBreak(std::string_view value) {
    return value.find_first_of(" \t\r\n\v\f") != std::string_view::npos;
}

// Only blanks and tabs count as empty here, so a value of just "\n" has content.
bool hasContent(std::string_view text) { return text.find_first_not_of(" \t") != std::string_view::npos; }

std::string valueOf(const std::optional<std::string>& field) { return field.value_or(std::string()); }

}  // namespace

// For example, "req_42-A" passes, while "a/b" fails on "/", and so do an empty id and one of 65
// characters.
bool isAcceptableRequestId(std::string_view id) {
    if (id.empty() || id.size() > kMaxRequestIdLength) return false;
    return std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    });
}

std::optional<std::string> unsafeLaunchValue(const ConnectToPcRequest& request, const LaunchContext& context) {
    // The list follows the order of the text, so the first bad value reported is the first one in
    // the text.
    const std::pair<const char*, std::string> values[] = {
        {"-s", valueOf(request.serverid)},    {"-bu", context.username},         {"-bl", context.loginKey},
        {"-bk", valueOf(request.requestkey)}, {"-bid", valueOf(request._id)},    {"-suid", valueOf(request.serverUID)},
    };
    for (const auto& [name, value] : values) {
        // A unique id of nothing but blanks and tabs is left out whole.
        if (std::string_view(name) == "-suid" && !hasContent(value)) continue;
        // For example, a username of "a b" makes this return "-bu".
        if (holdsBreak(value)) return std::string(name);
    }
    return std::nullopt;
}

std::string techNameBase64(const std::string& name) {
    // A name like " \t" gives an empty result, so the text has no -tu64.
    if (!hasContent(name)) return {};
    const auto bytes = noxa::encodeText(name, noxa::TextEncoding::WindowsCP1252);
    if (!bytes) return {};
    return noxa::base64Encode(*bytes, noxa::Base64Padding::Dash);
}

std::string applicationLaunchArguments(const ConnectToPcRequest& request, const LaunchContext& context) {
    // valueOf turns each absent optional field into an empty string.
    std::string text = "-s " + valueOf(request.serverid) + " -bu " + context.username + " -bl " + context.loginKey +
                       " -bk " + valueOf(request.requestkey) + " -bid " + valueOf(request._id);
    // An empty name is left out whole: a bare "-tu64" would make the
    // reader take the next name as its value.
    if (const std::string name = techNameBase64(context.techName); !name.empty()) text += " -tu64 " + name;
    // This uses the same blanks-and-tabs test as unsafeLaunchValue, so a -suid value that was
    // skipped there never reaches the text.
    if (const std::string uid = valueOf(request.serverUID); hasContent(uid)) text += " -suid " + uid;
    // The URL is left out when it is absent or all white space; unlike -suid, line ends count as
    // white space here.
    if (context.consoleWSURL &&
        context.consoleWSURL->find_first_not_of(" \t\r\n\v\f") != std::string::npos) {
        text += " -techWSDNS " + *context.consoleWSURL;
    }
    // "-l" is always last, even when the language is empty.
    text += " -l " + context.language;
    return text;
}

std::string encipheredLaunchArguments(const std::string& argumentText, const std::string& launchKey) {
    // The key uses the same code page as the text; a failure returns an empty payload.
    const auto key = noxa::encodeText(launchKey, noxa::TextEncoding::WindowsCP1252);
    if (!key) return {};
    noxa::VuSecureString secure(*key, noxa::VuSecureString::kCipherAES);
    // If SaveToString fails, the result is empty and no partial ciphertext is returned.
    if (!secure.SaveToString(argumentText, 0)) return {};
    return secure.GetSecureTextBase64();
}

std::string legacyLaunchArguments(const std::string& argumentText) {
    const auto bytes = noxa::encodeText(argumentText, noxa::TextEncoding::WindowsCP1252);
    if (!bytes) return {};
    return noxa::base64Encode(*bytes, noxa::Base64Padding::Dash);
}

bool saveKey(const std::string& randomHalf, const std::string& requestId, const fs::path& library, fs::path& path,
             std::string& error) {
    // The id is checked first because it becomes part of a file name inside the folder.
    if (!isAcceptableRequestId(requestId)) {
        error = "the request id can't name a key file";
        return false;
    }
    const fs::path folder = library / "Farlink";
    std::error_code failure;
    // Errors are collected in the error_code and ignored here; any real problem shows up in the
    // mkdir below.
    fs::create_directories(library, failure);
    // EEXIST is accepted so an existing folder is reused; the 0700 mode applies only when the
    // folder is made now.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        error = folder.string() + ": " + std::strerror(errno);
        return false;
    }
    struct stat status {};
    // lstat does not follow links, so a symbolic link named Farlink is refused as "not a folder".
    if (::lstat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
        error = folder.string() + ": not a folder";
        return false;
    }
    const auto bytes = noxa::encodeText(randomHalf, noxa::TextEncoding::WindowsCP1252);
    if (!bytes) {
        error = "the key can't be written in Windows-1252";
        return false;
    }
    const fs::path target = folder / (".tmp_" + requestId);
    // mkstemp replaces the XXXXXX in place, so the template has to be a writable string.
    std::string temporary = (folder / (".tmp_" + requestId + ".XXXXXX")).string();
    // mkstemp makes a new file (O_EXCL) readable by this user alone.
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        error = folder.string() + ": " + std::strerror(errno);
        return false;
    }
    bool written = ::fchmod(fd, 0600) == 0;
    size_t done = 0;
    // The loop resumes after short writes and retries on EINTR. A count of 0 ends it as a failure,
    // so it cannot spin forever.
    while (written && done < bytes->size()) {
        const ssize_t count = ::write(fd, bytes->data() + done, bytes->size() - done);
        if (count < 0 && errno == EINTR) continue;
        written = count > 0;
        if (written) done += static_cast<size_t>(count);
    }
    // errno is saved before close, which may overwrite it; the saved value explains a failed
    // write.
    const int savedErrno = errno;
    written = ::close(fd) == 0 && written;
    // rename inside one folder replaces any earlier key file whole. On failure the temporary file
    // is unlinked.
    if (!written || ::rename(temporary.c_str(), target.c_str()) != 0) {
        error = target.string() + ": " + std::strerror(written ? errno : savedErrno);
        ::unlink(temporary.c_str());
        return false;
    }
    path = target;
    return true;
}

std::vector<std::string> viewerArguments(const std::string& payload, const std::optional<VornApplicationP2PInfo>& p2p,
                                         bool isApplet, bool enciphered, const std::string& keyFilePath) {
    // The payload is always the third argument, after the two fixed flags.
    std::vector<std::string> arguments{"-is_noxa", "-cd", payload};
    if (p2p) arguments.insert(arguments.end(), {"-p2p", p2p->ipAddress, p2p->port});
    if (isApplet) arguments.push_back("-is_applet");
    // "-enc" is added last, only when there is both a cipher and a path.
    if (enciphered && !keyFilePath.empty()) arguments.insert(arguments.end(), {"-enc", keyFilePath});
    return arguments;
}

}  // namespace console
