/*
 * Implements the crash reporter. Records go to an SQLiteHelper that is created once and reached
 * through `helper()` under `mutex_`. `SendCrashesToServer` starts `SendDataFromBackground` on
 * `sender_`, which reads every stored record and posts each one through `SendCrash` →
 * `callFullURLSynchronous`. It then deletes the records that were accepted or have failed too
 * often. The HTTP transfer itself runs on the main queue while the sending thread blocks, so
 * sending must not happen on the main queue. Log reports go separately through the weakly held
 * uploader.
 */
#include "noxautils/faultsweep/Faultsweep.h"

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <vector>

#include <fmt/format.h>

#include "noxautils/config/Configuration.h"
#include "noxautils/log/Log.h"
#include "noxautils/logupload/NoxaLogUploaderBase.h"
#include "noxautils/strings/Base64.h"
#include "noxautils/strings/TextUtils.h"
#include "noxautils/xml/VuSimpleXML.h"
#include "noxautils/zlib/VuZLib.h"
#include "platform/Locked.h"
#include "platform/MainQueue.h"
#include "platform/net/HttpClient.h"

namespace noxa {

namespace {

// The reporter returned by `sharedInstance`. Reads and writes go through `platform::Locked`, so
// they may come from any thread.
platform::Locked<std::shared_ptr<Faultsweep>> gShared;

}  // namespace

Faultsweep::Faultsweep() = default;

Faultsweep::Faultsweep(int64_t appType, std::string appName, std::shared_ptr<NoxaLogUploaderBase> logUploader)
    : appType_(appType), appName_(std::move(appName)), logUploader_(logUploader) {}

// `sender_` is the last member, so it is destroyed first. The jthread joins the sending run, which
// uses `this`, before `helper_` and `mutex_` go away.
Faultsweep::~Faultsweep() = default;

std::shared_ptr<Faultsweep> Faultsweep::sharedInstance() {
    return gShared.get();
}

void Faultsweep::setSharedInstance(std::shared_ptr<Faultsweep> reporter) {
    gShared.set(std::move(reporter));
}

void Faultsweep::setRegionByName(std::string_view name) {
    std::string lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    // For example, "EU-West" becomes "eu-west" and gives 1. "Staging" gives 2, because it starts
    // with "stage". "us-east" gives 0.
    region_ = lower.starts_with("eu") ? 1 : lower.starts_with("stage") ? 2 : 0;
    log::info("Faultsweep::setRegionByName - Set Faultsweep region to {}, app region '{}'", region_.load(), lower);
}

std::string Faultsweep::faultsweepUrl() const {
    const int64_t region = region_;
    // Region 1 uses the EU host, 2 the staging host, and every other value the US host.
    const char* key = region == 1 ? "faultsweep.host_eu" : "faultsweep.host_us";
    if (region == 2) key = "faultsweep.host_staging";
    return fmt::format("https://{}/api/reportCrash", Configuration::shared().get(key));
}

std::string Faultsweep::appIdTag() const {
    // Types 5 and 6 have their own tags. Every other type, including 4 and the default 0, is
    // reported as the viewer.
    switch (appType_) {
        case 6:
            return "ST_MAC_AGENT";
        case 5:
            return "ST_MAC_APPLET";
        default:
            return "ST_MAC_VIEWER";
    }
}

std::shared_ptr<SQLiteHelper> Faultsweep::helper() const {
    std::lock_guard lock(mutex_);
    // A copy is returned, so the caller keeps its helper alive even if `InitializeHelper` replaces
    // `helper_` in the meantime.
    return helper_;
}

void Faultsweep::InitializeHelper() {
    auto helper = std::make_shared<SQLiteHelper>();
    // The database work runs before the lock is taken, so `mutex_` is never held during file
    // access.
    const bool created = helper->CreateDB();
    {
        std::lock_guard lock(mutex_);
        // The helper is stored even when CreateDB failed. Its later operations then fail at
        // opening the file, and the callers log that.
        helper_ = helper;
    }
    if (created) {
        log::info("Faultsweep::InitalizeHelper - Helper was initalized successfully...");
    } else {
        log::error("Faultsweep::InitalizeHelper - Helper was initalized, but DB wasn't created...");
    }
}

bool Faultsweep::AddNewCrash(const Crash& crash) {
    const auto helper = this->helper();
    if (!helper) {
        log::error("Faultsweep::AddNewCrash - Error adding new crash...helper is null!!");
        return false;
    }
    log::info("Faultsweep::AddNewCrash - Going to add new crash to DB...");
    if (!helper->AddNewCrash(crash)) {
        log::error("Faultsweep::AddNewCrash - Helper wasn't able to add new crash to DB");
        return false;
    }
    log::info("Faultsweep::AddNewCrash - Crash was added successfully to DB");
    return true;
}

void Faultsweep::DeleteCrashByID(std::string_view crashId) {
    const auto helper = this->helper();
    if (!helper) {
        log::error("Faultsweep::DeleteCrashByID - Error deleting crash...helper is null!!");
        return;
    }
    // An empty id is turned away before the database is touched.
    if (crashId.empty()) {
        log::error("Faultsweep::DeleteCrashByID - Error deleting crash...crash id is empty!!");
        return;
    }
    if (helper->DeleteCrash(crashId)) {
        log::info("Faultsweep::DeleteCrashByID - Crash with id: {} was removed successfully", crashId);
    } else {
        log::error("Faultsweep::DeleteCrashByID - Helper wasn't able to remove crash with ID: {} to DB", crashId);
    }
}

void Faultsweep::SendCrashesToServer() {
    // A run still in progress is waited for first, so two runs never read and delete the same
    // records at once.
    if (sender_.joinable()) sender_.join();
    sender_ = std::jthread([this] { SendDataFromBackground(); });
}

void Faultsweep::SendDataFromBackground() {
    const auto helper = this->helper();
    if (!helper) {
        log::error("Faultsweep::SendDataFromBackground - Error, helper is null!!");
        return;
    }
    // The whole table is read once. Records added during this run are sent by a later run.
    const std::vector<Crash> crashes = helper->ReadAllElementsFromDB();
    if (crashes.empty()) {
        log::info("Faultsweep::SendDataFromBackground - There's no crashes to send...");
        return;
    }
    std::vector<std::string> finished;
    for (const auto& crash : crashes) {
        log::info("Faultsweep::SendDataFromBackground - Sending crash with id: {}", crash.crash_id);
        if (SendCrash(crash)) {
            finished.push_back(crash.crash_id);
            continue;
        }
        // A failed count comes back as -1, which is below the limit, so the record is kept. For
        // example, the fifth failed send returns 5, which reaches `kMaxSendAttempts`, and the
        // record is dropped.
        const int64_t attempts = helper->AddFailedAttempt(crash.crash_id);
        if (attempts >= kMaxSendAttempts) {
            log::warning("Faultsweep::SendDataFromBackground - Giving up crash with id: {} after {} attempts",
                         crash.crash_id, attempts);
            finished.push_back(crash.crash_id);
        }
    }
    log::info("Faultsweep::SendDataFromBackground - Number of elements to delete: {}", finished.size());
    // Deleting after the loop keeps reading and deleting apart. DeleteCrash also removes the
    // record's attempt count.
    for (const auto& crashId : finished) DeleteCrashByID(crashId);
}

Faultsweep::Pairs Faultsweep::reportPairs(const Crash& crash) {
    return {
        {"os", "2"},
        {"os_name", crash.os_name},
        {"app", crash.appType},
        {"app_version", crash.app_version},
        {"tech_id", crash.tech_id},
        {"tech_name", crash.tech_name},
        {"server_id", crash.server_id},
        {"session_id", crash.session_id},
        {"error_description", crash.error_description},
        {"error_reason", crash.error_reason},
        {"screen_resolution_w", crash.screen_resolution_w},
        {"screen_resolution_h", crash.screen_resolution_h},
        {"free_ram", crash.free_ram},
        {"free_disk", crash.free_disk},
        {"cpu_used", crash.cpu_used},
        {"date_local", crash.local_date},
        {"line", crash.error_line},
        {"model", crash.model},
    };
}

bool Faultsweep::SendCrash(const Crash& crash) {
    // The record is posted as it stands. Any of its texts may be empty.
    const Pairs pairs = reportPairs(crash);
    log::info("Faultsweep::SendCrash - FreeDisk: {} FreeRam: {} Model: {}", crash.free_disk, crash.free_ram,
              crash.model);
    const auto answer = callFullURLSynchronous(faultsweepUrl(), pairs);
    if (!answer) {
        log::error("Faultsweep::SendCrash - Response Received - ERROR sending session events...");
        return false;
    }
    log::info("Faultsweep::SendCrash - Response Received - Valid response");
    // A missing answer, an invalid answer and a refused answer all count as a failed attempt in
    // `SendDataFromBackground`.
    switch (judgeAnswer(*answer)) {
        case Answer::invalid:
            log::error("Faultsweep::SendCrash - Invalid response -  {}", *answer);
            return false;
        case Answer::refused:
            log::error("Faultsweep::SendCrash - Unsuccessfull response -  {}", *answer);
            return false;
        case Answer::accepted:
            break;
    }
    return true;
}

Faultsweep::Answer Faultsweep::judgeAnswer(std::string_view answer) {
    std::string success;
    if (!VuSimpleXML::FindVariableString(answer, "success", success, "", false)) return Answer::invalid;
    // An answer whose "success" is "0" or any other text is refused, not invalid.
    return success == "1" ? Answer::accepted : Answer::refused;
}

std::optional<std::string> Faultsweep::callFullURLSynchronous(const std::string& url, const Pairs& params) {
    // The transfer is posted to the main queue and then waited for here. On the main queue itself
    // that wait would block the very queue that has to run the transfer.
    if (platform::MainQueue::shared().isCurrent()) {
        log::error("Faultsweep::callFullURLSynchronous - not on the main thread, whose queue runs the transfer");
        return std::nullopt;
    }
    platform::HttpRequest request;
    request.method = "POST";
    request.url = url;
    request.timeout = kReportTimeout;
    request.caFile = Configuration::shared().get("tls.ca_file");
    std::string body;
    // The body is a form in the map's key order, with each name and value passed through
    // stringByAddingPercentEncodingForRFC3986. For example, {"app","4"} and {"os","2"} give
    // "app=4&os=2".
    for (const auto& [name, value] : params) {
        body += fmt::format("{}{}={}", body.empty() ? "" : "&", stringByAddingPercentEncodingForRFC3986(name),
                            stringByAddingPercentEncodingForRFC3986(value));
    }
    request.body.assign(body.begin(), body.end());

    // Shared with the transfer's handlers, which may outlive this wait.
    struct Outcome {
        std::mutex mutex;
        std::condition_variable finished;
        bool done = false;
        bool tooLong = false;
        std::optional<std::string> answer;
    };
    // Both are held by shared_ptr, so handlers that run after this function has given up still
    // refer to live objects.
    auto outcome = std::make_shared<Outcome>();
    auto answer = std::make_shared<std::string>();
    platform::HttpTransferHandlers handlers;
    // The text is cleared at each response head, so only the body after the last head is kept.
    handlers.onResponse = [answer](const platform::HttpResponseHead&) { answer->clear(); };
    handlers.onData = [answer, outcome](std::span<const uint8_t> data) {
        // For example, with 60 KiB held, an 8 KiB chunk would make 68 KiB, which is over 64 KiB.
        // The chunk is not kept, and the whole answer is later discarded.
        if (answer->size() + data.size() > kMaxAnswerSize) {
            outcome->tooLong = true;
            return;
        }
        answer->append(data.begin(), data.end());
    };
    handlers.onComplete = [answer, outcome](const platform::HttpResult& result) {
        std::lock_guard lock(outcome->mutex);
        // A transfer error wins over an over-long answer. In either case `answer` stays empty, so
        // the caller gets nothing.
        if (result.error != 0) {
            log::error("Faultsweep::callFullURLSynchronous - transfer failed: {} {}", result.error, result.errorText);
        } else if (outcome->tooLong) {
            log::error("Faultsweep::callFullURLSynchronous - answer longer than {} bytes", kMaxAnswerSize);
        } else {
            outcome->answer = *answer;
        }
        // `done` is set under the mutex before notifying, so the waiter's predicate cannot miss
        // the end.
        outcome->done = true;
        outcome->finished.notify_all();
    };
    platform::MainQueue::shared().async([request = std::move(request), handlers = std::move(handlers)]() mutable {
        platform::HttpClient::shared().start(std::move(request), std::move(handlers));
    });
    std::unique_lock lock(outcome->mutex);
    // The transfer ends itself after its time-out; the margin covers a main
    // queue that stopped running.
    if (!outcome->finished.wait_for(lock, kReportTimeout + std::chrono::seconds(30), [&] { return outcome->done; })) {
        log::error("Faultsweep::callFullURLSynchronous - no end of the transfer");
        return std::nullopt;
    }
    return outcome->answer;
}

std::map<std::string, std::string> Faultsweep::logReportFields(const std::optional<std::string>& reportId,
                                                               std::string_view description,
                                                               std::string_view appVersion) const {
    const auto packed =
        VuZLib::gzipData(ByteView(reinterpret_cast<const uint8_t*>(description.data()), description.size()), 9);
    std::map<std::string, std::string> fields = {
        {"application_uid", appIdTag()},
        {"application_version_uid", std::string(appVersion.substr(0, appVersion.find(' ')))},
        {"crash_report", base64Encode(packed.value_or(Bytes()), Base64Padding::Dash)},
        {"report_type", "2"},
    };
    // "reference_id" is only present when a report id is given.
    if (reportId) fields["reference_id"] = *reportId;
    return fields;
}

void Faultsweep::sendLogsWithReportId(const std::optional<std::string>& reportId, std::string_view description,
                                      std::string_view appVersion, LogsCompletion completion) {
    const auto uploader = logUploader_.lock();
    if (!uploader) {
        log::error("Faultsweep::sendLogsWithReportId - Error uploading logs: no log uploader");
        // Without an uploader, the completion runs at once on the calling thread.
        if (completion) completion(false, std::nullopt);
        return;
    }
    uploader->uploadLogsToUrl(faultsweepUrl(), logReportFields(reportId, description, appVersion),
                              [completion](std::optional<std::string> id, std::optional<LogUploadError> error) {
                                  if (error) {
                                      log::error("Faultsweep::sendLogsWithReportId - Error uploading logs: {}",
                                                 error->description);
                                  } else {
                                      log::info("Faultsweep::sendLogsWithReportId - Uploading log successfuly");
                                  }
                                  // A report id is passed on only when the upload succeeded.
                                  if (completion) completion(!error, error ? std::nullopt : id);
                              });
}

}  // namespace noxa
