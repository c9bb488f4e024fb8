// The remote computer's request to hand over or print one of its files: the
// reader of its four base64 elements, and the checks that keep the file name
// a plain name inside the received-files folder.
//
// Input: the request text.

#include "FuzzTarget.h"
#include "fixtures/files/RemoteFileSystem.h"
#include "noxautils/files/PeerPaths.h"
#include "viewer/files/FTPRemoteFileRequest.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input input(data, size);
    const std::string_view text = fuzz::textOf(input.rest());
    const auto request = viewer::FTPRemoteFileRequest::parse(text);
    if (!request) return 0;
    fuzz::check(!request->parentPath.empty() && !request->file.empty(), "a request without folder or file");
    fuzz::check(noxa::isPlainFileName(request->file), "a file name that is not plain");
    fuzz::check(request->file.find('/') == std::string::npos && request->file != "..", "a name that climbs");
    const auto element = request->element();
    fuzz::check(element && element->Name() == request->file, "an element of another name");
    return 0;
}

std::vector<fuzz::Seed> fuzz::seeds() {
    using fixtures::agentfiles::remoteFileRequest;
    const auto seed = [](const char* name, const std::string& text) {
        return fuzz::Seed{name, noxa::Bytes(text.begin(), text.end())};
    };
    return {
        seed("download", remoteFileRequest("C:\\Users\\ann\\Documents", "Documents", "report.pdf", "52311")),
        seed("print-utf8", remoteFileRequest("/home/ann", "", "bericht ä.pdf", "7")),
        seed("climbing-name", remoteFileRequest("/srv", "x", "../../.bashrc", "1")),
        seed("empty-size", remoteFileRequest("/srv", "x", "a.txt", "")),
        seed("no-folder", remoteFileRequest(std::nullopt, "x", "a.txt", "1")),
    };
}
