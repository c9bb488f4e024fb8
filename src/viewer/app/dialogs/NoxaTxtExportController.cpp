/*
 * Saves text to a chosen .txt file. exportData shows the save sheet with a proposed
 * "<name>_<session>_<yyyyMMdd>" name in the documents folder. A chosen file gets the txt extension
 * if needed and is written on the serial writingQueue. A cancelled sheet only notifies the
 * delegate. Every outcome reaches the delegate through tellDelegate on the main queue, and only
 * while the delegate still exists.
 */
#include "viewer/app/dialogs/NoxaTxtExportController.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "noxautils/log/Log.h"
#include "platform/Clock.h"
#include "platform/MainQueue.h"
#include "platform/Paths.h"

namespace viewer {

namespace log = noxa::log;

namespace {

// Reads errno at the moment of the call, so it must come right after the failing system call.
std::error_code lastError() { return {errno, std::system_category()}; }

// Writes all of `text` to `fd`; the error that stopped it, if any.
std::optional<std::error_code> writeAll(int fd, const std::string& text) {
    size_t written = 0;
    while (written < text.size()) {
        // Partial writes advance the offset. For example, with a 10-byte text and a write of 4,
        // the next call writes the remaining 6 from offset 4. EINTR retries without advancing.
        const ssize_t count = ::write(fd, text.data() + written, text.size() - written);
        if (count < 0) {
            if (errno == EINTR) continue;
            return lastError();
        }
        written += static_cast<size_t>(count);
    }
    return std::nullopt;
}

}  // namespace

// A factory, because shared_from_this and weak_from_this need the controller to be owned by a
// shared_ptr.
std::shared_ptr<NoxaTxtExportController> NoxaTxtExportController::initWithDelegate(
    std::weak_ptr<NoxaCSVExportControllerDelegate> delegate) {
    return std::make_shared<NoxaTxtExportController>(std::move(delegate));
}

NoxaTxtExportController::NoxaTxtExportController(std::weak_ptr<NoxaCSVExportControllerDelegate> delegate)
    : delegate(std::move(delegate)) {}

const noxa::DateFormatter& NoxaTxtExportController::exportDateFormatter() {
    // Built once; the initialisation of a function-local static is thread-safe.
    static const noxa::DateFormatter formatter("yyyyMMdd", noxa::DateFormatter::Zone::Local);
    return formatter;
}

std::string NoxaTxtExportController::proposedFileName(const std::string& fileName, const std::string& sessionId,
                                                      noxa::WallTime date) {
    // For fileName "report" and sessionId "42", the result is "report_42_" followed by the
    // eight-digit local date.
    return fileName + "_" + sessionId + "_" + exportDateFormatter().format(date);
}

std::filesystem::path NoxaTxtExportController::withAllowedFileType(std::filesystem::path file) {
    // "notes" becomes "notes.txt", "notes.txt" stays as it is, and "notes.md" becomes
    // "notes.md.txt".
    if (file.extension() != std::string(".") + kFileType) file += std::string(".") + kFileType;
    return file;
}

void NoxaTxtExportController::exportData(std::string text, const std::string& fileName, const std::string& sessionId,
                                         TxtExportSheet& window) {
    const TxtExportSheetRequest request{proposedFileName(fileName, sessionId, platform::Clock::shared()->wallNow()),
                                        platform::Paths::documents(), kFileType};
    // The strong self keeps the controller alive until the sheet answers; the text moves into the
    // callback.
    window.begin(request, [self = shared_from_this(), text = std::move(text)](std::optional<std::filesystem::path> file) {
        if (file) {
            self->performDataExport(text, withAllowedFileType(std::move(*file)));
        } else {
            self->dispatchDidCancelExport();
        }
    });
}

void NoxaTxtExportController::performDataExport(std::string text, std::filesystem::path file) {
    // If the controller is gone when the queue runs the task, nothing is written and the delegate
    // is not told.
    writingQueue.async([weakSelf = weak_from_this(), text = std::move(text), file = std::move(file)] {
        if (auto self = weakSelf.lock()) self->writeText(text, file);
    });
}

void NoxaTxtExportController::writeText(const std::string& text, const std::filesystem::path& file) {
    std::error_code ignored;
    if (!std::filesystem::exists(file, ignored)) {
        // Creation only. The 0666 mode is reduced by the process umask. A creation failure reports
        // no error code, as the delegate expects.
        const int created = ::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
        if (created < 0) {
            log::error("NoxaTxtExportController::performDataExport - Can't create file {}: {}", file.string(),
                       lastError().message());
            dispatchDidFailExportWithError(std::nullopt);
            return;
        }
        ::close(created);
    }
    // Appending keeps what an existing file held.
    const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0) {
        const std::error_code error = lastError();
        log::error("NoxaTxtExportController::performDataExport - Can't open file {}: {}", file.string(),
                   error.message());
        dispatchDidFailExportWithError(error);
        return;
    }
    std::optional<std::error_code> error = writeAll(fd, text);
    // A close failure counts only when every write succeeded, so the first error is the one
    // reported.
    if (::close(fd) != 0 && !error) error = lastError();
    // A text that did not reach the file is a failure, not a success.
    if (error) {
        log::error("NoxaTxtExportController::performDataExport - Can't write file {}: {}", file.string(),
                   error->message());
        dispatchDidFailExportWithError(error);
        return;
    }
    dispatchDidComplete();
}

void NoxaTxtExportController::tellDelegate(
    std::function<void(NoxaCSVExportControllerDelegate&, NoxaTxtExportController&)> call) {
    // The strong self lives until the main queue runs the call. A delegate that is already gone by
    // then is skipped.
    platform::MainQueue::shared().async([self = shared_from_this(), call = std::move(call)] {
        if (auto delegate = self->delegate.lock()) call(*delegate, *self);
    });
}

void NoxaTxtExportController::dispatchDidCancelExport() {
    tellDelegate([](NoxaCSVExportControllerDelegate& delegate, NoxaTxtExportController& controller) {
        delegate.systemInfoExportControllerDidCanel(controller);
    });
}

void NoxaTxtExportController::dispatchDidComplete() {
    tellDelegate([](NoxaCSVExportControllerDelegate& delegate, NoxaTxtExportController& controller) {
        delegate.systemInfoExportControllerDidSucceed(controller);
    });
}

void NoxaTxtExportController::dispatchDidFailExportWithError(std::optional<std::error_code> error) {
    // The optional error is captured by value, because the write queue's stack is gone when the
    // main queue runs this.
    tellDelegate([error](NoxaCSVExportControllerDelegate& delegate, NoxaTxtExportController& controller) {
        delegate.systemInfoExportController(controller, error);
    });
}

}  // namespace viewer
