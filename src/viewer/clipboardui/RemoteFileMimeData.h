#pragma once

#include "viewer/clipboard/ClipboardFiles.h"

class QMimeData;

namespace viewer {

// What the desktop's clipboard holds for a remote file list: the
// placeholder folder as a file URL (text/uri-list, which file managers
// paste), in the GNOME file managers' copied-files form as a copy (not a
// cut), and the marker that tells it from locally copied files.
namespace RemoteFileMimeData {
inline constexpr const char* kRemoteFilesMarker = "application/x-farlink-remote-files";
inline constexpr const char* kGnomeCopiedFiles = "x-special/gnome-copied-files";

// Adds the placeholder to `data`; a placeholder without a folder (it could
// not be made) adds nothing.
void write(QMimeData& data, const RemoteFilePlaceholder& placeholder);
}  // namespace RemoteFileMimeData

}  // namespace viewer
