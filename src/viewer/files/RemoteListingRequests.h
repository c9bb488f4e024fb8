#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "viewer/feature/PacketSender.h"

namespace viewer {

// The platform of the agent in session, as the session record gives it.
enum RemotePlatform : int32_t { kRemoteWindows = 0, kRemoteMac = 1, kRemoteLinux = 2 };

// The agent's path separator: "\" on Windows, "/" elsewhere.
char remoteSeparator(int32_t sessionType);

// The listing requests of file transfer: drives (4), folders (5), files (6)
// and folders with files (321). Their payload is the UTF-8 request text with
// no terminator. The agent answers each with a packet of the same type that
// names no request, so callers keep the order themselves.
//
// Thread safety: stateless; the sender may be used from any thread.
namespace RemoteListingRequests {

inline constexpr uint32_t kDrives = 4;
inline constexpr uint32_t kFolders = 5;
inline constexpr uint32_t kFiles = 6;
inline constexpr uint32_t kFilesAndFolders = 321;

// The drive request is the same for agents of every platform.
inline constexpr std::string_view kDrivesRequest = "c:\\";

// "" when the path is empty or only spaces and tabs, else the path.
std::string getPath(std::string_view path);
// The request text for a folder: the path, the agent's separator unless the
// path already ends with it, then "*.*"; "" when `getPath` is empty.
std::string requestText(std::string_view path, int32_t sessionType);

// Each returns whether a packet went out: false for a blank path.
bool RequestRemoteDrivers(PacketSender& sender);
bool RequestRemoteFolder(PacketSender& sender, std::string_view path, int32_t sessionType);
bool RequestRemoteFiles(PacketSender& sender, std::string_view path, int32_t sessionType);
bool RequestRemoteFilesAndFolders(PacketSender& sender, std::string_view path, int32_t sessionType);

}  // namespace RemoteListingRequests
}  // namespace viewer
