#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "noxautils/faultsweep/Crash.h"
#include "noxautils/faultsweep/SQLiteHelper.h"

namespace noxa {

class NoxaLogUploaderBase;

// The crash reporter: keeps crash records in the local database, reports
// them to the crash-report service of the current region, and sends the
// log folders with a user's description.
//
// A report the service does not accept stays stored and is tried again at
// a later start, up to `kMaxSendAttempts` times; then it is dropped.
//
// Thread safety: `helper` is guarded by a mutex; the other fields are set
// before the reporter is shared. Reports are sent on a thread of the
// reporter's own, which its destruction waits for.
class Faultsweep {
public:
    static constexpr int64_t kMaxSendAttempts = 5;
    static constexpr std::chrono::seconds kReportTimeout{60};
    // Longest answer text read from the report service.
    static constexpr size_t kMaxAnswerSize = 64 * 1024;

    using Pairs = std::map<std::string, std::string>;
    using LogsCompletion = std::function<void(bool success, std::optional<std::string> reportId)>;

    // A reporter of type 0 in region 0, with no log uploader.
    Faultsweep();
    // `appType`: 4 viewer, 5 applet, 6 agent. The uploader is not owned.
    Faultsweep(int64_t appType, std::string appName, std::shared_ptr<NoxaLogUploaderBase> logUploader);
    ~Faultsweep();
    Faultsweep(const Faultsweep&) = delete;
    Faultsweep& operator=(const Faultsweep&) = delete;

    static std::shared_ptr<Faultsweep> sharedInstance();
    static void setSharedInstance(std::shared_ptr<Faultsweep> reporter);

    int64_t appType() const { return appType_; }
    const std::string& appName() const { return appName_; }
    int64_t region() const { return region_; }

    // "eu..." gives 1, "stage..." 2, anything else 0 (case ignored).
    void setRegionByName(std::string_view name);
    // The report page of the region.
    std::string faultsweepUrl() const;
    std::string appIdTag() const;

    // Creates the database object and its database.
    void InitializeHelper();
    bool AddNewCrash(const Crash& crash);
    void DeleteCrashByID(std::string_view crashId);

    // Sends every stored record on the reporter's thread and returns at
    // once (after the previous run, when one is still going).
    void SendCrashesToServer();
    void SendDataFromBackground();
    // True when the service accepted the report.
    bool SendCrash(const Crash& crash);
    // The 18 pairs of a crash report.
    static Pairs reportPairs(const Crash& crash);
    // What the report service's answer says of one report: its "success"
    // element missing, other than "1", or "1".
    enum class Answer { invalid, refused, accepted };
    static Answer judgeAnswer(std::string_view answer);
    // Posts the pairs as a form; the answer text, or nothing on failure.
    std::optional<std::string> callFullURLSynchronous(const std::string& url, const Pairs& params);

    // Posts the log folders with the description; `completion` (may be
    // empty) gets the outcome and the service's report id.
    void sendLogsWithReportId(const std::optional<std::string>& reportId, std::string_view description,
                              std::string_view appVersion, LogsCompletion completion);
    // The form fields of a log report.
    std::map<std::string, std::string> logReportFields(const std::optional<std::string>& reportId,
                                                       std::string_view description,
                                                       std::string_view appVersion) const;

    std::shared_ptr<SQLiteHelper> helper() const;

private:
    const int64_t appType_ = 0;
    const std::string appName_;
    std::atomic<int64_t> region_ = 0;
    const std::weak_ptr<NoxaLogUploaderBase> logUploader_{};
    mutable std::mutex mutex_;
    std::shared_ptr<SQLiteHelper> helper_;
    std::jthread sender_;
};

}  // namespace noxa
