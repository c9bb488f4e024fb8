#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include "noxautils/logupload/NoxaLogUploaderBase.h"
#include "noxautils/logupload/VuMultipartHTTP.h"

namespace viewer {

// One upload in flight: its completion and the request that carries it.
// The request keeps the task as its user data and the task keeps the
// request; the answer detaches the task, which releases both.
struct NoxaLogUploaderTask {
    noxa::NoxaLogUploaderBase::FileCompletion completion;
    std::shared_ptr<noxa::VuMultipartHTTP> http;
};

// The viewer's log uploader: names the archive after the application,
// identifies the product to the crash-report service, and posts the archive
// as the "crash_log" part of a multipart form.
//
// Threads: `uploadFile` is called on a background queue; the request is
// started on the main queue, so answers and completions arrive on the main
// thread. `appName_` is guarded by `mutex_`.
class NoxaLogUploader : public noxa::NoxaLogUploaderBase, public noxa::VuMultipartHTTPProtocol {
public:
    static constexpr const char* kDefaultAppName = "Farlink Agent";
    static constexpr const char* kProductId = "st";
    static constexpr const char* kFilePartName = "crash_log";
    static constexpr const char* kFileContentType = "application/x-gzip-compressed";
    static constexpr const char* kErrorDomain = "NoxaLogUploader";

    // The process's uploader, created on first use; the viewer uses only
    // this one.
    static std::shared_ptr<NoxaLogUploader> sharedInstance();

    void setAppName(std::string appName);
    std::string appName() const override;
    std::string productId() const override;

    void uploadFile(const std::filesystem::path& archive, const std::string& url, const Fields& params,
                    const Headers& headers, FileCompletion completion) override;

    void VuComServerCommMultipartResponseReceived(noxa::VuMultipartHTTP& request,
                                                  const std::string& responseText) override;
    void VuComServerCommMultipartRequestFailed(noxa::VuMultipartHTTP& request, long responseCode) override;

private:
    // The task carried by `request`, detached from it; null when the request
    // carries none.
    static std::shared_ptr<NoxaLogUploaderTask> detachTask(noxa::VuMultipartHTTP& request);

    mutable std::mutex mutex_;
    std::string appName_ = kDefaultAppName;
};

}  // namespace viewer
