/*
 * Reads the agent's request to hand over or print one of its files, and turns it into a remote
 * file entry and a local target path. parse decodes the four base64 elements into the struct's
 * strings and refuses texts that are empty, too long, or that name no plain file. element and
 * localPathInside then build the remote entry, and a local path that stays inside a chosen folder.
 * Nothing is kept between calls.
 */
#include "viewer/files/FTPRemoteFileRequest.h"

#include <array>

#include "noxautils/files/PeerPaths.h"
#include "noxautils/log/Log.h"
#include "noxautils/strings/TextUtils.h"
#include "noxautils/xml/VuSimpleXML.h"

namespace viewer {

std::optional<FTPRemoteFileRequest> FTPRemoteFileRequest::parse(std::string_view text) {
    if (text.empty()) return std::nullopt;
    if (text.size() > kMaxRequestText) {
        noxa::log::warning("FTPRemoteFileRequest - a request of {} bytes is refused", text.size());
        return std::nullopt;
    }
    FTPRemoteFileRequest request;
    const std::array<std::pair<std::string_view, std::string*>, 4> elements = {{
        {"PARENT_PATH", &request.parentPath},
        {"REL_PATH", &request.relPath},
        {"FILE", &request.file},
        {"FILESIZE", &request.fileSize},
    }};
    // Each element found overwrites `valid`, so only the last one present counts. With FILESIZE
    // present but decoding to empty, the request is refused even though the folder and file are
    // there.
    bool valid = false;
    for (const auto& [name, value] : elements) {
        std::string encoded;
        if (!noxa::VuSimpleXML::FindVariableString(text, name, encoded, "", false)) continue;
        *value = noxa::base64DecodedStringUsingEncoding(encoded, noxa::TextEncoding::UTF8).value_or("");
        // The last element that is there decides, as the agent expects.
        valid = !value->empty();
    }
    if (!valid || request.parentPath.empty() || request.file.empty()) return std::nullopt;
    if (!noxa::isPlainFileName(request.file)) {
        noxa::log::warning("FTPRemoteFileRequest - a file name that is not a plain name is refused");
        return std::nullopt;
    }
    return request;
}

std::shared_ptr<FTPElement> FTPRemoteFileRequest::element() const {
    // Joined with "/" whatever separator the remote platform uses.
    return FTPElement::CreateFileElement(file, parentPath + "/" + file);
}

std::optional<std::string> FTPRemoteFileRequest::localPathInside(const std::string& folder,
                                                                 const std::string& name) {
    if (!noxa::isPlainFileName(name)) return std::nullopt;
    std::string path = folder + "/" + name;
    // The plain-name check alone can't catch a link inside the folder that points out of it; this
    // check covers that case.
    if (!noxa::resolvesInside(folder, path)) return std::nullopt;
    return path;
}

}  // namespace viewer
