#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "console/backend/VuComServerComm.h"
#include "console/maintenance/Crash.h"
#include "console/maintenance/SQLiteHelper.h"

namespace console {

// The console's crash reporter: stores crash records in the console's own
// database and posts them, one form post each, to the crash-report
// service; a record the service accepts is deleted, any other stays for a
// later run. The console does not install a crash hook nor start a run at
// start-up: the reporter stands ready for whoever does.
//
// Thread safety: one reporter per entry point. A sending run has a thread
// of its own, which the reporter's destruction waits for; the run posts
// with the client's synchronous call, so the main queue must keep turning.
class Faultsweep {
public:
    // The most records one run sends; the rest wait for the next run.
    static constexpr size_t kMaxCrashesPerRun = 20;

    Faultsweep() = default;
    ~Faultsweep();
    Faultsweep(const Faultsweep&) = delete;
    Faultsweep& operator=(const Faultsweep&) = delete;

    // The report page: the configured crash host (it does not follow the
    // signed-in region), over HTTPS.
    static std::string reportUrl();
    // The eighteen pairs of one report: "os" "2", "app" "4" and the texts.
    static VuComServerComm::Params reportPairs(const Crash& crash);

    // Makes the database object and its database; the object stays
    // whatever the outcome.
    void InitializeHelper();
    bool AddNewCrash(const Crash& crash);
    void DeleteCrashByID(std::string_view crashId);

    // Starts one sending run on the reporter's thread and returns at once.
    void SendCrashesToServer();
    // One sending run, on the calling thread (never the main thread).
    void SendDataFromBackground();
    // Posts one record; on acceptance its id joins `idsToRemove`.
    void SendCrash(const Crash& crash);

    const std::shared_ptr<SQLiteHelper>& helper() const { return helper_; }
    const std::vector<std::string>& idsToRemove() const { return idsToRemove_; }

private:
    std::shared_ptr<SQLiteHelper> helper_;
    std::vector<std::string> idsToRemove_;
    std::jthread sender_;
};

}  // namespace console
