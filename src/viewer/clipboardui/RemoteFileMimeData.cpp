/*
 * Writes a remote file list's placeholder into mime data as a URL, a GNOME copied-files entry and
 * the marker format carrying its identifier.
 */
#include "viewer/clipboardui/RemoteFileMimeData.h"

#include <QMimeData>
#include <QUrl>

namespace viewer::RemoteFileMimeData {

void write(QMimeData& data, const RemoteFilePlaceholder& placeholder) {
    if (placeholder.identifier.empty() || placeholder.fileUrl.empty()) return;
    // Going through toLocalFile turns the stored URL text into a path and then back into a
    // normalised file URL.
    const QUrl url = QUrl::fromLocalFile(QUrl(QString::fromStdString(placeholder.fileUrl)).toLocalFile());
    data.setUrls({url});
    data.setData(kGnomeCopiedFiles, "copy\n" + url.toEncoded());
    data.setData(kRemoteFilesMarker, QByteArray::fromStdString(placeholder.identifier));
}

}  // namespace viewer::RemoteFileMimeData
