#pragma once

#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "noxautils/Bytes.h"

namespace console {

// Told how an installation ended.
class UpdaterDelegate {
public:
    virtual ~UpdaterDelegate() = default;
    // The new console is in place; `bundleName` is the archive's folder it
    // came from.
    virtual void updateDone(const std::string& bundleName) = 0;
    virtual void updateFailed() = 0;
};

// Installs a downloaded console archive. On Linux the console lives in one
// folder (the configuration's `update.install_dir`, holding
// bin/farlink-console), which a new one replaces:
//   1. the archive must be exactly the announced size;
//   2. it is written and unpacked into a private folder of its own (0700),
//      plain files and folders only (ArchiveUnpacker);
//   3. an updater program in the archive ("Updater.app") is never run;
//   4. the first bundle folder of `kBundleNames` that holds the console
//      program is copied beside the install folder and swapped in by
//      renames; the old install stays until the new one is in place, and
//      stays as it was when anything fails.
//
// Threads: one installation at a time, on the caller's thread.
class Updater {
public:
    // The console's folder in the archive under its earlier product name,
    // then under its own.
    static constexpr std::array<std::string_view, 2> kBundleNames = {"Vu Mac Console.app", "farlink-console.app"};
    static constexpr std::string_view kArchiveName = "NoxaConsole.zip";
    static constexpr std::string_view kUpdaterProgram = "Updater.app";
    // The console program inside a bundle folder and the install folder.
    static constexpr std::string_view kConsoleProgram = "bin/farlink-console";

    explicit Updater(std::weak_ptr<UpdaterDelegate> delegate);
    ~Updater();
    Updater(const Updater&) = delete;
    Updater& operator=(const Updater&) = delete;

    // The install folder from the configuration (empty: none).
    static std::filesystem::path installFolder();

    void ProcessDownloadFile(const noxa::Bytes& archive, int64_t announcedSize);

    // The private working folder of the last installation (gone after a
    // successful one).
    const std::filesystem::path& workingFolder() const { return workingFolder_; }

private:
    bool prepareWorkingFolder();
    bool install(const std::filesystem::path& bundle, const std::filesystem::path& installDir);

    std::weak_ptr<UpdaterDelegate> delegate_;
    std::filesystem::path workingFolder_;
};

}  // namespace console
