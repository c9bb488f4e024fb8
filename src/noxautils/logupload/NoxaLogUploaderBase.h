#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace noxa {

// A failure of a log upload, named as the products name them: a domain
// ("NoxaLogUploaderBase", or the subclass's), a code and a description.
struct LogUploadError {
    std::string domain;
    long code = 0;
    std::string description;
};

// Sends every file of the application's log folders to the crash-report
// service: packs them into a .tar.gz in the temporary folder, hands it with
// the form fields and the fixed headers to the subclass's `uploadFile`, and
// reads the service's JSON answer. The caller's completion is called once,
// on the main thread, in every case.
//
// Listing and packing run on a global queue; the uploader must be owned by
// a shared_ptr (the background work holds it weakly).
class NoxaLogUploaderBase : public std::enable_shared_from_this<NoxaLogUploaderBase> {
public:
    using Fields = std::map<std::string, std::string>;
    using Headers = std::map<std::string, std::string>;
    // The report id the service gave, or the failure.
    using UploadCompletion = std::function<void(std::optional<std::string> reportId, std::optional<LogUploadError>)>;
    // The service's answer text, or the transport's failure.
    using FileCompletion = std::function<void(std::optional<std::string> response, std::optional<LogUploadError>)>;

    virtual ~NoxaLogUploaderBase() = default;

    void uploadLogsToUrl(std::string url, Fields params, UploadCompletion completion);

    // Every entry of every log folder; a folder that cannot be listed is
    // logged, left in `error`, and skipped.
    std::vector<std::string> getLogsFileListWithError(std::optional<LogUploadError>* error) const;
    Headers defaultHeaders() const;
    // Reads the service's answer: "SUCCESS" gives the report id of
    // "details", any other answer the error "Log upload complete with error".
    static void uploadCompleteWithResponse(const std::optional<std::string>& response,
                                           const std::optional<LogUploadError>& error,
                                           const UploadCompletion& completion);

    virtual std::string appName() const;
    virtual std::string productId() const = 0;
    // Posts the archive with the fields and headers; calls `completion` once,
    // on the main thread.
    virtual void uploadFile(const std::filesystem::path& archive, const std::string& url, const Fields& params,
                            const Headers& headers, FileCompletion completion) = 0;

    std::vector<std::filesystem::path> logFolders() const;
    void setLogFolders(std::vector<std::filesystem::path> folders);

private:
    void packAndUpload(const std::string& url, const Fields& params, const UploadCompletion& completion);

    mutable std::mutex mutex_;
    std::vector<std::filesystem::path> logFolders_;
};

}  // namespace noxa
