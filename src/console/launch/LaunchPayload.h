#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/backend/ConnectToPcRequest.h"
#include "console/launch/VornApplicationP2PInfo.h"

namespace console {

// What a started viewer is told of its session, and how. The console and
// the viewer's launch reader agree on every byte of it:
//
// - the argument text: "-s <server id> -bu <user> -bl <login key> -bk
//   <request key> -bid <request id>", then " -tu64 <base64 of the
//   Windows-1252 technician name>" when there is a name, " -suid <unique
//   id>" when there is one, " -techWSDNS <url>" when the endpoints give
//   one, and " -l <language>" last;
// - the launch key: a prefix both programs hold (setting
//   "viewer.launch_key_prefix") and 8 random letters and digits, a new key
//   for each launch; only the random half is written, to the key file
//   "<library>/Farlink/.tmp_<request id>", which the viewer deletes after
//   reading;
// - the payload: the argument text (closed by a NUL, Windows-1252) as a
//   cipher-1 secure string under the launch key, in base64 with "-"
//   padding;
// - the viewer's arguments: "-is_noxa -cd <payload>", then "-p2p <address>
//   <port>" after a discovery answer, "-is_applet" for a support request,
//   and "-enc <key file>".
//
// The argument text carries the login and request keys: it is never
// logged, nor put on a command line unenciphered, where any local user
// could read it.

// The technician's side of the argument text.
struct LaunchContext {
    std::string username;
    std::string loginKey;
    std::string techName;
    // The technician web service's page, as the endpoints give it.
    std::optional<std::string> consoleWSURL;
    std::string language;
};

// Length of the random half of a launch key.
constexpr size_t kLaunchKeyRandomLength = 8;
// Longest request id that may name a key file.
constexpr size_t kMaxRequestIdLength = 64;

// A request id that may name a key file: 1 to 64 letters, digits, "_"
// and "-".
bool isAcceptableRequestId(std::string_view id);
// The first value of the argument text that would shift or inject pieces
// (one holding a blank or a line end), by its name ("-s", "-bu", ...);
// none when every value is safe.
std::optional<std::string> unsafeLaunchValue(const ConnectToPcRequest& request, const LaunchContext& context);

// The -tu64 value: base64 ("-" padding) of the name's Windows-1252 bytes;
// empty for a name of nothing but blanks and tabs, or one that Windows-1252
// cannot write.
std::string techNameBase64(const std::string& name);
// The argument text (see above); absent request values count as empty.
std::string applicationLaunchArguments(const ConnectToPcRequest& request, const LaunchContext& context);
// The payload: the argument text enciphered under the launch key; empty
// when the key or the text has a character Windows-1252 cannot write.
std::string encipheredLaunchArguments(const std::string& argumentText, const std::string& launchKey);
// The older plain payload: base64 ("-" padding) of the text's Windows-1252
// bytes, as the viewer reads it; empty when the text cannot be written so.
std::string legacyLaunchArguments(const std::string& argumentText);

// Writes the random half to the request's key file under `library`:
// "Farlink" is made (0700) when missing, and the file is written whole
// (0600, a new file renamed into place), so it never holds a partial key
// and a later launch of the same request replaces it. False, with the
// system's reason in `error`, when it could not be written.
bool saveKey(const std::string& randomHalf, const std::string& requestId, const std::filesystem::path& library,
             std::filesystem::path& path, std::string& error);

// The viewer's arguments after its program path (see above); "-enc" only
// with an enciphered payload and a key-file path.
std::vector<std::string> viewerArguments(const std::string& payload, const std::optional<VornApplicationP2PInfo>& p2p,
                                         bool isApplet, bool enciphered, const std::string& keyFilePath);

}  // namespace console
