/*
 * Posts a log archive as a multipart form and hands the answer or the failure to the caller's
 * completion. uploadFile builds the request and stores a task pairing the completion with the
 * request as the request's user data. It then starts the request on the main queue. Each delegate
 * callback detaches that task and runs its completion, so a request completes at most once.
 */
#include "viewer/backend/NoxaLogUploader.h"

#include <any>

#include "noxautils/log/Log.h"
#include "platform/MainQueue.h"

namespace viewer {

namespace log = noxa::log;

std::shared_ptr<NoxaLogUploader> NoxaLogUploader::sharedInstance() {
    // A function-local static: built once, even under concurrent first calls, and the same pointer
    // is returned every call.
    static const auto shared = std::make_shared<NoxaLogUploader>();
    return shared;
}

void NoxaLogUploader::setAppName(std::string appName) {
    log::info("NoxaLogUploader::setAppName - NoxaLogUploader appName set to {}", appName);
    std::lock_guard lock(mutex_);
    appName_ = std::move(appName);
}

std::string NoxaLogUploader::appName() const {
    std::lock_guard lock(mutex_);
    return appName_;
}

std::string NoxaLogUploader::productId() const { return kProductId; }

void NoxaLogUploader::uploadFile(const std::filesystem::path& archive, const std::string& url, const Fields& params,
                                 const Headers& headers, FileCompletion completion) {
    log::info("NoxaLogUploader::uploadFile - NoxaLogUploader uploadinf log file");
    // shared_from_this needs an object owned by a shared_ptr, as sharedInstance's is; the request
    // holds only a weak pointer back.
    auto self = std::static_pointer_cast<NoxaLogUploader>(shared_from_this());
    auto request = noxa::VuMultipartHTTP::initWithDelegate(std::weak_ptr<noxa::VuMultipartHTTPProtocol>(self), url);
    for (const auto& [name, value] : headers) request->addHeader(name, value);
    for (const auto& [name, value] : params) request->AddFormField(name, value);
    // The part is read now: the archive is deleted once the answer is in.
    request->AddFile(kFilePartName, archive.filename().string(), kFileContentType, archive);
    // Task and request hold each other, which keeps the request alive until an answer detaches the
    // task.
    request->setUserData(std::make_shared<NoxaLogUploaderTask>(NoxaLogUploaderTask{std::move(completion), request}));
    platform::MainQueue::shared().async([request, url] {
        request->PrepareStreamForDispatch();
        request->callURL(url);
    });
}

std::shared_ptr<NoxaLogUploaderTask> NoxaLogUploader::detachTask(noxa::VuMultipartHTTP& request) {
    const std::any userData = request.userData();
    // Clearing the user data breaks that cycle, and a later callback finds no task.
    request.setUserData({});
    // The pointer form of any_cast gives null on a type mismatch instead of throwing.
    const auto* task = std::any_cast<std::shared_ptr<NoxaLogUploaderTask>>(&userData);
    return task != nullptr ? *task : nullptr;
}

void NoxaLogUploader::VuComServerCommMultipartResponseReceived(noxa::VuMultipartHTTP& request,
                                                               const std::string& responseText) {
    const auto task = detachTask(request);
    if (task && task->completion) task->completion(responseText, std::nullopt);
}

void NoxaLogUploader::VuComServerCommMultipartRequestFailed(noxa::VuMultipartHTTP& request, long responseCode) {
    const auto task = detachTask(request);
    if (task && task->completion) {
        task->completion(std::nullopt, noxa::LogUploadError{kErrorDomain, responseCode, "File send error"});
    }
}

}  // namespace viewer
