/*
 * Decides, without any widgets, what kind of job a file sent for remote printing is, whether an
 * XPS job may be opened, and which entries the default-printer menu shows and what name each one
 * hands over. The XPS check goes from cheapest to costliest: name and folder, then file status and
 * permission bits, then the file's first bytes. It stops at the first check that fails, logging a
 * warning.
 */
#include "viewer/admin/RemotePrintingRules.h"

#include <array>
#include <filesystem>
#include <fstream>

#include "noxautils/files/PeerPaths.h"
#include "noxautils/log/Log.h"
#include "noxautils/strings/TextUtils.h"

namespace viewer::RemotePrintingRules {

namespace fs = std::filesystem;

namespace {

// The local-file signature of a zip archive.
constexpr std::array<char, 4> kZipSignature{'P', 'K', '\x03', '\x04'};

}  // namespace

std::string jobPrinterName(std::string_view name) {
    // Any name that `noxa::hasContent` rejects falls back to "ASK".
    return noxa::hasContent(name) ? std::string(name) : std::string(kAskPrinter);
}

JobKind jobKind(const std::string& localPath) {
    noxa::log::info("RemotePrintingController::HandleFileToPrint - Called...");
    if (!noxa::hasContent(localPath)) {
        noxa::log::info("RemotePrintingController::HandleFileToPrint - Error: empty path...");
        return JobKind::None;
    }
    // `extension()` keeps its leading dot, which is stripped so that "job.pdf" compares as "pdf";
    // a file without an extension leaves it empty.
    std::string extension = fs::path(localPath).extension().string();
    if (!extension.empty()) extension.erase(0, 1);
    if (!noxa::hasContent(extension)) {
        noxa::log::info("RemotePrintingController::HandleFileToPrint - Error: no extension file...");
        return JobKind::None;
    }
    noxa::log::info("RemotePrintingController::HandleFileToPrint - File Extension found: {}", extension);
    if (extension == "xps") return JobKind::Xps;
    if (extension == "pdf") return JobKind::Pdf;
    noxa::log::info("RemotePrintingController::HandleFileToPrint - Error: unrecognized extension for printing...");
    return JobKind::None;
}

bool xpsMayOpen(const std::string& localPath, const std::string& printFolder) {
    const fs::path path(localPath);
    if (path.extension() != ".xps" || !noxa::resolvesInside(printFolder, path)) {
        noxa::log::warning("RemotePrintingController - {} is not an XPS job of the print folder", localPath);
        return false;
    }
    std::error_code error;
    // `fs::status` follows symbolic links, so a link inside the folder is judged by what it points
    // at; a status error fails the check instead of throwing.
    const auto status = fs::status(path, error);
    if (error || !fs::is_regular_file(status)) {
        noxa::log::warning("RemotePrintingController - {} is not a file", localPath);
        return false;
    }
    constexpr auto kAnyExec = fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
    // Any one execute bit, for owner, group or others, is enough to refuse the file.
    if ((status.permissions() & kAnyExec) != fs::perms::none) {
        noxa::log::warning("RemotePrintingController - {} may be executed; not opened", localPath);
        return false;
    }
    std::array<char, kZipSignature.size()> head{};
    std::ifstream in(path, std::ios::binary);
    // A file shorter than the signature fails the read and is refused the same as one whose first
    // bytes differ.
    if (!in.read(head.data(), head.size()) || head != kZipSignature) {
        noxa::log::warning("RemotePrintingController - {} is no XPS package; not opened", localPath);
        return false;
    }
    return true;
}

std::vector<std::string> menuTitles(const std::vector<std::string>& printers) {
    // With no printers the menu holds only "Always Ask".
    std::vector<std::string> titles = printers;
    titles.emplace_back(kAlwaysAsk);
    return titles;
}

std::string chosenPrinterName(size_t index, const std::vector<std::string>& printers) {
    // With two printers, index 2 is "Always Ask" and gives the empty text, as do 3 and above.
    return index < printers.size() ? printers[index] : std::string();
}

}  // namespace viewer::RemotePrintingRules
