/*
 * Packs the application's log folders into one compressed archive and hands it to a subclass's
 * uploadFile, then turns the service's JSON answer into a report id or an error. uploadLogsToUrl
 * moves the work to a global queue. There packAndUpload lists the folders through
 * getLogsFileListWithError, writes the archive and calls uploadFile with the headers from
 * defaultHeaders. uploadFile's callback feeds uploadCompleteWithResponse and then deletes the
 * archive. Every early failure is posted to the main queue through completeOnMain. The folder list
 * is the only shared state, and it is read and written under mutex_.
 */
#include "noxautils/logupload/NoxaLogUploaderBase.h"

#include <cerrno>

#include "noxautils/archive/NoxaFilesCompress.h"
#include "noxautils/dates/DateFormatter.h"
#include "noxautils/config/Configuration.h"
#include "noxautils/json/NoxaSimpleJsonParser.h"
#include "noxautils/log/Log.h"
#include "noxautils/utils/NoxaVersionUtils.h"
#include "platform/MainQueue.h"
#include "platform/Paths.h"
#include "platform/SerialQueue.h"

namespace noxa {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kDomain = "NoxaLogUploaderBase";

void completeOnMain(const NoxaLogUploaderBase::UploadCompletion& completion, LogUploadError error) {
    platform::MainQueue::shared().async([completion, error] { completion(std::nullopt, error); });
}

}  // namespace

void NoxaLogUploaderBase::uploadLogsToUrl(std::string url, Fields params, UploadCompletion completion) {
    log::info("NoxaLogUploaderBase::uploadLogsToUrl - Uploading logs to Faultsweep");
    // weak_from_this is only non-empty when the uploader is owned by a shared_ptr. The queued work
    // holds it weakly, so a pending upload does not keep the uploader alive, and if the uploader
    // is gone the work does nothing.
    std::weak_ptr<NoxaLogUploaderBase> weakSelf = weak_from_this();
    platform::GlobalQueue::async([weakSelf, url = std::move(url), params = std::move(params),
                                  completion = std::move(completion)] {
        if (auto self = weakSelf.lock()) self->packAndUpload(url, params, completion);
    });
}

void NoxaLogUploaderBase::packAndUpload(const std::string& url, const Fields& params,
                                        const UploadCompletion& completion) {
    std::optional<LogUploadError> listingError;
    // A folder that fails to list does not stop the upload when other folders gave files; its
    // error is then only logged.
    const std::vector<std::string> files = getLogsFileListWithError(&listingError);
    // The caller sees the listing error when there is one, otherwise a code-0 "No log files to
    // upload" error.
    if (files.empty()) {
        log::error("NoxaLogUploaderBase::uploadLogsToUrl - Error on uploading logs: {}",
                   listingError ? listingError->description : "no log files");
        completeOnMain(completion,
                       listingError.value_or(LogUploadError{std::string(kDomain), 0, "No log files to upload"}));
        return;
    }
    // The name is the app name, an underscore, the current local time text and ".tar.gz", placed
    // in the platform temporary folder.
    const fs::path archive =
        platform::Paths::temporary() / (appName() + "_" + DateFormatter::nowLocalTimeString() + ".tar.gz");
    if (!NoxaFilesCompress::compressFiles(files, std::nullopt, archive)) {
        log::error("NoxaLogUploaderBase::uploadLogsToUrl - Error on uploading logs: the archive could not be written");
        // A partly written archive is removed; the error_code overload keeps a failed removal from
        // throwing.
        std::error_code ignored;
        fs::remove(archive, ignored);
        completeOnMain(completion, LogUploadError{std::string(kDomain), 0, "Log archive could not be written"});
        return;
    }
    uploadFile(archive, url, params, defaultHeaders(),
               [archive, completion](std::optional<std::string> response, std::optional<LogUploadError> error) {
                   // The answer is read before the archive is deleted; the archive path is
                   // captured by value so it outlives packAndUpload.
                   uploadCompleteWithResponse(response, error, completion);
                   std::error_code ignored;
                   fs::remove(archive, ignored);
               });
}

std::vector<std::string> NoxaLogUploaderBase::getLogsFileListWithError(std::optional<LogUploadError>* error) const {
    std::vector<std::string> files;
    for (const auto& folder : logFolders()) {
        std::error_code listing;
        // The error_code overloads report a missing or unreadable folder without throwing; entries
        // read before a failure are kept.
        fs::directory_iterator entries(folder, listing);
        for (; !listing && entries != fs::directory_iterator(); entries.increment(listing)) {
            files.push_back((folder / entries->path().filename()).string());
        }
        if (listing) {
            log::error("NoxaLogUploaderBase::getLogsFileListWithError - Error in listing log files in {}: {}",
                       folder.string(), listing.message());
            // Each failing folder overwrites the previous one, so only the last folder's failure
            // stays in error.
            if (error != nullptr) *error = LogUploadError{std::string(kDomain), listing.value(), listing.message()};
        }
    }
    return files;
}

NoxaLogUploaderBase::Headers NoxaLogUploaderBase::defaultHeaders() const {
    return {
        {"torq-auth", "1"},
        {"User-Agent", std::string(NoxaVersionUtils::kClientUserAgent)},
        {"authenticationToken", Configuration::shared().get("logupload.authentication_token")},
        {"x-vu-local-time", DateFormatter::nowLocalTimeString()},
        {"torq-arch", NoxaVersionUtils::torqVersion()},
        {"x-productid", productId()},
    };
}

void NoxaLogUploaderBase::uploadCompleteWithResponse(const std::optional<std::string>& response,
                                                     const std::optional<LogUploadError>& error,
                                                     const UploadCompletion& completion) {
    if (error) {
        completion(std::nullopt, error);
        return;
    }
    // A transport success with no body counts as success without a report id.
    if (!response || response->empty()) {
        completion(std::nullopt, std::nullopt);
        return;
    }
    NoxaSimpleJsonParser parser;
    parser.parseJSON(*response);
    const auto root = parser.JSONRoot();
    // For example {"result":"SUCCESS","details":{"id":"42"}} gives "42"; a success whose "details"
    // is not an object or has no "id" gives no id and no error.
    if (root && root->is_object() && parser.getStringValue(root, "result", "") == "SUCCESS") {
        const auto details = parser.getObjectItem(root, "details");
        const auto id = details && details->is_object() ? parser.getObjectItem(details, "id") : std::nullopt;
        completion(id ? std::optional(parser.getStringValue(details, "id", "")) : std::nullopt, std::nullopt);
        return;
    }
    // When the answer is not a JSON object, the raw text is logged instead of a "details" field;
    // the caller always gets code 0.
    const std::string details = root && root->is_object() ? parser.getStringValue(root, "details", "") : *response;
    log::error("NoxaLogUploaderBase::uploadCompleteWithResponse - Log upload complete with error: {}", details);
    completion(std::nullopt, LogUploadError{std::string(kDomain), 0, "Log upload complete with error"});
}

// program_invocation_short_name is the glibc name of the running program without its directory.
std::string NoxaLogUploaderBase::appName() const { return program_invocation_short_name; }

std::vector<fs::path> NoxaLogUploaderBase::logFolders() const {
    std::lock_guard lock(mutex_);
    // Returns a copy so callers walk the list without holding mutex_ while setLogFolders may
    // replace it.
    return logFolders_;
}

void NoxaLogUploaderBase::setLogFolders(std::vector<fs::path> folders) {
    std::lock_guard lock(mutex_);
    logFolders_ = std::move(folders);
}

}  // namespace noxa
