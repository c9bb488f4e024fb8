/*
 * Installs a downloaded console archive. ProcessDownloadFile checks the archive against the
 * announced size, writes it into a fresh private folder under the temporary directory, unpacks it
 * there and installs the first listed bundle that installs. install stages a copy beside the
 * install folder and swaps it in by rename, putting the old install back if the swap fails. The
 * outcome reaches the delegate through a weak reference, as updateDone with the bundle's name or
 * updateFailed, and is dropped when the delegate is gone.
 */
#include "console/maintenance/Updater.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <stdlib.h>
#include <unistd.h>

#include <system_error>

#include "console/maintenance/ArchiveUnpacker.h"
#include "noxautils/config/Configuration.h"
#include "noxautils/log/Log.h"

namespace console {

namespace fs = std::filesystem;

namespace {

// A new folder beside `place`, made private by mkdtemp; empty on failure.
fs::path privateFolderBeside(const fs::path& place, std::string_view tag) {
    // E.g. place /x/console with tag .update- gives /x/.console.update-XXXXXX; mkdtemp replaces
    // the X's in pattern and creates the folder with mode 0700.
    std::string pattern =
        (place.parent_path() / ("." + place.filename().string() + std::string(tag) + "XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) return {};
    return pattern;
}

bool writePrivateFile(const fs::path& path, const noxa::Bytes& bytes) {
    // O_EXCL and O_NOFOLLOW refuse an existing file or a symbolic link at the path; 0600 keeps the
    // file owner-only.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    size_t done = 0;
    // write may write fewer bytes than asked, so the loop continues from done; an error or
    // zero-byte write stops it and the final comparison reports the short file.
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (written <= 0) break;
        done += static_cast<size_t>(written);
    }
    return ::close(fd) == 0 && done == bytes.size();
}

bool holdsConsoleProgram(const fs::path& folder) {
    std::error_code error;
    const fs::path program = folder / Updater::kConsoleProgram;
    // symlink_status keeps a symbolic link from counting as the program, which must also be
    // executable by this process.
    return fs::is_regular_file(fs::symlink_status(program, error)) && ::access(program.c_str(), X_OK) == 0;
}

}  // namespace

Updater::Updater(std::weak_ptr<UpdaterDelegate> delegate) : delegate_(std::move(delegate)) {}

Updater::~Updater() = default;

fs::path Updater::installFolder() { return noxa::Configuration::shared().get("update.install_dir"); }

bool Updater::prepareWorkingFolder() {
    std::error_code error;
    const fs::path root = fs::temp_directory_path(error);
    // A new uniquely named folder per call; workingFolder_ is replaced each time.
    std::string pattern = (root / "farlink-update-XXXXXX").string();
    if (error || ::mkdtemp(pattern.data()) == nullptr) {
        noxa::log::info("Updater::ProcessDownloadFile - Error, couldn't create folder on path: {}", pattern);
        return false;
    }
    workingFolder_ = pattern;
    noxa::log::info("Updater::ProcessDownloadFile - Folder created successfully...");
    return true;
}

void Updater::ProcessDownloadFile(const noxa::Bytes& archive, int64_t announcedSize) {
    const auto fail = [this] {
        if (const auto delegate = delegate_.lock()) delegate->updateFailed();
    };
    // A non-positive announced size or any length difference is refused before anything is
    // written.
    if (announcedSize <= 0 || archive.size() != static_cast<uint64_t>(announcedSize)) {
        noxa::log::info("Updater::ProcessDownloadFile - Error, the archive has {} bytes, {} announced",
                        archive.size(), announcedSize);
        return fail();
    }
    if (!prepareWorkingFolder()) return fail();
    const fs::path archivePath = workingFolder_ / kArchiveName;
    if (!writePrivateFile(archivePath, archive)) {
        noxa::log::info("Updater::ProcessDownloadFile - Error, coulnd't save zip file");
        return fail();
    }
    noxa::log::info("Updater::ProcessDownloadFile - Created zip: {} successfully...", archivePath.string());
    if (std::string why; !ArchiveUnpacker::unpack(archivePath, workingFolder_, why)) {
        noxa::log::info("Updater::ProcessDownloadFile - Error unzipping file... {}", why);
        return fail();
    }
    noxa::log::info("Updater::ProcessDownloadFile - Unzip console successfully...");
    std::error_code error;
    if (fs::is_directory(workingFolder_ / kUpdaterProgram, error)) {
        // Nothing from the archive is run: the console installs itself.
        noxa::log::info("Updater::ProcessDownloadFile - Found updater app in the zip, launching it...");
        noxa::log::info(
            "Updater::launchUpdater - Failed to launch viewer updater with error: programs from an update archive "
            "are not run");
    }
    const fs::path installDir = installFolder();
    // An empty or relative configured folder ends the update before anything is copied.
    if (installDir.empty() || !installDir.is_absolute()) {
        noxa::log::info("Updater::ProcessDownloadFile - Error, no install folder set (update.install_dir): the "
                        "console can't install updates");
        return fail();
    }
    // Names are tried in kBundleNames order; a missing bundle or a failed install moves on to the
    // next, and only the first success is reported.
    for (const std::string_view name : kBundleNames) {
        const fs::path bundle = workingFolder_ / name;
        if (!fs::is_directory(fs::symlink_status(bundle, error))) {
            noxa::log::info("Updater::ProcessDownloadFile - Error, console app with name {} doesn't exits...", name);
            continue;
        }
        if (!install(bundle, installDir)) continue;
        noxa::log::info("Updater::ProcessDownloadFile - Viewer app copied...checking sizes...");
        noxa::log::info("Updater::ProcessDownloadFile - Deleting temporary files...");
        // The working folder is removed only after a successful install.
        fs::remove_all(workingFolder_, error);
        if (!error) noxa::log::info("Updater::ProcessDownloadFile - Deleting temporary files...Done");
        if (const auto delegate = delegate_.lock()) {
            delegate->updateDone(std::string(name));
            return;
        }
        noxa::log::info("Updater::ProcessDownloadFile - Error, delegate is nil");
        return;
    }
    // Reached when no listed bundle installed.
    fail();
}

bool Updater::install(const fs::path& bundle, const fs::path& installDir) {
    if (!holdsConsoleProgram(bundle)) {
        noxa::log::info("Updater::ProcessDownloadFile - Error, {} holds no console program", bundle.filename().string());
        return false;
    }
    // Staged beside the install folder, so that the swap is two renames on
    // one file system and a failure leaves the old install as it was.
    noxa::log::info("Updater::ProcessDownloadFile - Copying files...");
    const fs::path stage = privateFolderBeside(installDir, ".update-");
    std::error_code error;
    if (stage.empty()) {
        noxa::log::info("Updater::ProcessDownloadFile - Error, failed to copy: cannot write beside {}",
                        installDir.string());
        return false;
    }
    // The copy is checked again, so a stage without the console program never replaces the
    // install; a good stage then gets mode 0755 instead of mkdtemp's 0700.
    fs::copy(bundle, stage, fs::copy_options::recursive, error);
    if (error || !holdsConsoleProgram(stage)) {
        noxa::log::info("Updater::ProcessDownloadFile - Error, failed to copy: {}",
                        error ? error.message() : "the copy holds no console program");
        fs::remove_all(stage, error);
        return false;
    }
    ::chmod(stage.c_str(), 0755);
    noxa::log::info("Updater::ProcessDownloadFile - Copying files...Done");
    fs::path old;
    if (fs::exists(fs::symlink_status(installDir, error))) {
        old = privateFolderBeside(installDir, ".old-");
        // The new folder only reserves a unique name: it is removed and the current install
        // renamed onto that name.
        if (old.empty() || (fs::remove(old, error), ::rename(installDir.c_str(), old.c_str()) != 0)) {
            noxa::log::info("Updater::ProcessDownloadFile - Error, failed to copy: cannot move the old install aside");
            fs::remove_all(stage, error);
            return false;
        }
    }
    if (::rename(stage.c_str(), installDir.c_str()) != 0) {
        noxa::log::info("Updater::ProcessDownloadFile - Error, failed to copy: cannot put the new install in place");
        // When the new install cannot take the place, the old one is renamed back.
        if (!old.empty()) ::rename(old.c_str(), installDir.c_str());
        fs::remove_all(stage, error);
        return false;
    }
    if (!old.empty()) {
        noxa::log::info("Updater::ProcessDownloadFile - Removing old app - {}", old.string());
        // The old install is removed only once the new one is in place.
        fs::remove_all(old, error);
        if (!error) noxa::log::info("Updater::ProcessDownloadFile - Removing old app...Done");
    }
    return true;
}

}  // namespace console
