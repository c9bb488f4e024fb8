/*
 * Turns a remote folder path into the text of a listing request and sends it as a drive, folder,
 * file or combined listing packet. getPath turns a path of only spaces and tabs into an empty
 * string, requestText appends the agent's separator and the wildcard, and the three folder-level
 * requests all go through sendListing, which sends nothing for a blank path and reports that with
 * false. The drive request sends its fixed text and returns true.
 */
#include "viewer/files/RemoteListingRequests.h"

namespace viewer {

// Any session type other than kRemoteWindows gets '/', including values outside the enum.
char remoteSeparator(int32_t sessionType) { return sessionType == kRemoteWindows ? '\\' : '/'; }

namespace RemoteListingRequests {

std::string getPath(std::string_view path) {
    // An empty path or one of only spaces and tabs yields ""; any other path is kept whole, with
    // its leading and trailing whitespace.
    if (path.find_first_not_of(" \t") == std::string_view::npos) return {};
    return std::string(path);
}

std::string requestText(std::string_view path, int32_t sessionType) {
    std::string text = getPath(path);
    if (text.empty()) return {};
    // Only the agent's own separator counts: a Windows path ending in "/"
    // still gets its backslash.
    const char separator = remoteSeparator(sessionType);
    if (text.back() != separator) text += separator;
    text += "*.*";
    return text;
}

namespace {

bool sendListing(PacketSender& sender, uint32_t type, std::string_view path, int32_t sessionType) {
    const std::string text = requestText(path, sessionType);
    // The blank-path check comes before the send, so false means nothing reached the sender.
    if (text.empty()) return false;
    sender.sendPacketWithType(type, std::string_view(text));
    return true;
}

}  // namespace

bool RequestRemoteDrivers(PacketSender& sender) {
    sender.sendPacketWithType(kDrives, kDrivesRequest);
    return true;
}

bool RequestRemoteFolder(PacketSender& sender, std::string_view path, int32_t sessionType) {
    return sendListing(sender, kFolders, path, sessionType);
}

bool RequestRemoteFiles(PacketSender& sender, std::string_view path, int32_t sessionType) {
    return sendListing(sender, kFiles, path, sessionType);
}

bool RequestRemoteFilesAndFolders(PacketSender& sender, std::string_view path, int32_t sessionType) {
    return sendListing(sender, kFilesAndFolders, path, sessionType);
}

}  // namespace RemoteListingRequests
}  // namespace viewer
