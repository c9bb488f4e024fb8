// A remote clipboard's file list (the payload of format 7) as the clipboard
// file copy reads it: parsed into entries, read as items, and turned into
// the local paths a paste would write. The check: every path it yields lies
// below the paste folder and is made of plain components.

#include <filesystem>

#include "FuzzTarget.h"
#include "viewer/clipboard/ClipboardFiles.h"
#include "viewer/clipboardfiles/YelmRemoteFileItem.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::filesystem::path base = "/paste/folder";
    for (const auto& entry : viewer::ClipboardFiles::parseFilesData(noxa::ByteView(data, size))) {
        const auto item = viewer::YelmRemoteFileItem::remoteFileItemWithRemoteDictionary(entry);
        (void)item.size();
        (void)item.relativePaths();
        const auto path = item.localPathBelow(base);
        if (!path) continue;
        const auto relative = path->lexically_relative(base);
        fuzz::check(!relative.empty() && path->lexically_normal() == *path, "a path that is not plain");
        for (const auto& part : relative) {
            fuzz::check(part != ".." && part != "." && !part.empty(), "a path that leaves the paste folder");
        }
    }
    return 0;
}

std::vector<fuzz::Seed> fuzz::seeds() {
    using viewer::RemoteFileItem;
    const std::vector<RemoteFileItem> tree = {
        {{{"name", "A"}, {"dir", "1"}, {"fullpath", "C:\\A"}, {"fileattr", "16"}}},
        {{{"name", "b.txt"}, {"dir", "0"}, {"fullpath", "C:\\A\\B\\b.txt"}, {"relpath", "A\\B"}, {"sizel", "5"},
          {"sizeh", "1"}, {"mdfdatel", "3577643008"}, {"mdfdateh", "30000000"}}},
    };
    const std::vector<RemoteFileItem> hostile = {
        {{{"name", ".."}, {"relpath", "..\\.."}}},
        {{{"name", "x"}, {"relpath", "C:\\Windows"}}},
    };
    return {
        {"tree", viewer::ClipboardFiles::encodeFilesData(tree)},
        {"hostile-names", viewer::ClipboardFiles::encodeFilesData(hostile)},
    };
}
