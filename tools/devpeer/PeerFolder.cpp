#include "PeerFolder.h"

#include <fstream>
#include <string>

namespace devpeer {

namespace fs = std::filesystem;

namespace {

void writeFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

void makeTree(const fs::path& root) {
    writeFile(root / "hello.txt", "Hello from the development peer.\n");
    writeFile(root / "Documents" / "Meeting notes.txt",
              "Printer on the second floor prints blank pages.\nToner replaced; driver to be checked.\n");
    writeFile(root / "Documents" / "Budget.csv", "item,amount\ntoner,89.90\npaper,24.50\n");
    writeFile(root / "Projects" / "website" / "index.html",
              "<!doctype html><title>Dana's site</title><p>Under construction.</p>\n");
    writeFile(root / "Projects" / "website" / "style.css", "body { font-family: sans-serif; }\n");
    fs::create_directories(root / "Pictures");
    // A log of a few hundred kilobytes, so that a download takes several
    // blocks and shows its progress.
    std::string log;
    for (int line = 1; log.size() < 300 * 1024; ++line) {
        log += "2026-01-01 09:" + std::to_string(10 + line % 50) + ":00 spooler: job " + std::to_string(line) +
               " printed 0 pages\n";
    }
    writeFile(root / "Logs" / "printer.log", log);
}

}  // namespace

// The peer's agent is a Windows one (its session information marks no other
// system), so the viewer asks for its files in Windows paths below "C:\".
PeerFolder::PeerFolder(fs::path root)
    : root_(std::move(root)), files_(root_.string(), fixtures::RemoteFileSystem::PathStyle::Windows) {
    makeTree(root_);
}

bool PeerFolder::handles(uint32_t type) {
    return (type >= 4 && type <= 7) || type == 321 || (type >= 16 && type <= 18) || (type >= 32 && type <= 34);
}

std::optional<fixtures::RemoteFileSystem::Reply> PeerFolder::answer(uint32_t type, noxa::ByteView body) {
    if (!handles(type)) return std::nullopt;
    std::lock_guard lock(mutex_);
    return files_.answer(type, body);
}

}  // namespace devpeer
