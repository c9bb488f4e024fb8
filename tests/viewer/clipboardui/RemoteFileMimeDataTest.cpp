/*
 * Checks how a remote-file placeholder is written into QMimeData: as a local file URL, as a
 * percent-encoded uri-list, as a GNOME copied-files entry starting with "copy", and as a marker
 * holding its name. An empty placeholder adds no formats.
 */
#include <gtest/gtest.h>

#include <QMimeData>
#include <QUrl>

#include "viewer/clipboardui/RemoteFileMimeData.h"

namespace {

using namespace viewer;

TEST(RemoteFileMimeData, OffersThePlaceholderAsACopiedFolder) {
    QMimeData data;
    RemoteFileMimeData::write(data, {".ID-1", "file:///tmp/dir with space/.ID-1"});
    ASSERT_EQ(data.urls().size(), 1);
    EXPECT_EQ(data.urls()[0].toLocalFile(), "/tmp/dir with space/.ID-1");
    EXPECT_EQ(data.data("text/uri-list").trimmed(), "file:///tmp/dir%20with%20space/.ID-1");
    EXPECT_EQ(data.data(RemoteFileMimeData::kGnomeCopiedFiles), "copy\nfile:///tmp/dir%20with%20space/.ID-1");
    EXPECT_EQ(data.data(RemoteFileMimeData::kRemoteFilesMarker), ".ID-1");

    QMimeData none;
    RemoteFileMimeData::write(none, {});
    EXPECT_TRUE(none.formats().isEmpty());
}

}  // namespace
