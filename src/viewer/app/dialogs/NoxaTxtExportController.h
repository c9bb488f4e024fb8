#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

#include "noxautils/dates/DateFormatter.h"
#include "platform/SerialQueue.h"

namespace viewer {

class NoxaTxtExportController;

// Told how an export ended, on the main thread. Every operation is
// optional: one left out is simply not called.
class NoxaCSVExportControllerDelegate {
public:
    virtual ~NoxaCSVExportControllerDelegate() = default;
    virtual void systemInfoExportControllerDidCanel(NoxaTxtExportController& /*controller*/) {}
    // `error` is the opening error, or empty when the file could not be made.
    virtual void systemInfoExportController(NoxaTxtExportController& /*controller*/,
                                            const std::optional<std::error_code>& /*error*/) {}
    virtual void systemInfoExportControllerDidSucceed(NoxaTxtExportController& /*controller*/) {}
};

// What the save sheet offers the technician.
struct TxtExportSheetRequest {
    // The file name without its extension; the sheet adds it.
    std::string proposedName;
    std::filesystem::path startingFolder;
    // The one file type the sheet allows.
    std::string allowedFileType;
};

// A window that shows a save sheet. `answer` gets the chosen file, or
// nothing when the technician cancelled, on the main thread.
class TxtExportSheet {
public:
    virtual ~TxtExportSheet() = default;
    virtual void begin(const TxtExportSheetRequest& request,
                       std::function<void(std::optional<std::filesystem::path>)> answer) = 0;
};

// Saves a feature's text to a plain-text file the technician chooses. A
// file that already exists keeps its content: the text is added at its end.
//
// Threads: the sheet is shown and answered on the main thread; files are
// written on `writingQueue`, in the order the exports were started; the
// delegate is told on the main queue. `delegate` is set at creation only.
class NoxaTxtExportController : public std::enable_shared_from_this<NoxaTxtExportController> {
public:
    static constexpr const char* kQueueLabel = "com.farlink.viewer.exportcontroller";
    static constexpr const char* kFileType = "txt";

    static std::shared_ptr<NoxaTxtExportController> initWithDelegate(
        std::weak_ptr<NoxaCSVExportControllerDelegate> delegate);

    // Shows the save sheet on `window` and returns at once; the text is
    // written when the sheet is answered with a file.
    void exportData(std::string text, const std::string& fileName, const std::string& sessionId,
                    TxtExportSheet& window);
    // Queues the write of `text` at the end of `file`.
    void performDataExport(std::string text, std::filesystem::path file);

    void dispatchDidCancelExport();
    void dispatchDidComplete();
    void dispatchDidFailExportWithError(std::optional<std::error_code> error);

    // "yyyyMMdd" in the local time zone.
    static const noxa::DateFormatter& exportDateFormatter();
    // "<file name>_<session id>_<date>".
    static std::string proposedFileName(const std::string& fileName, const std::string& sessionId,
                                        noxa::WallTime date);
    // The chosen file with the allowed extension, added when it is missing.
    static std::filesystem::path withAllowedFileType(std::filesystem::path file);

    // Use `initWithDelegate`.
    explicit NoxaTxtExportController(std::weak_ptr<NoxaCSVExportControllerDelegate> delegate);

private:
    // Writes `text` at the end of `file`, creating it when missing; the
    // delegate is told the outcome.
    void writeText(const std::string& text, const std::filesystem::path& file);
    void tellDelegate(std::function<void(NoxaCSVExportControllerDelegate&, NoxaTxtExportController&)> call);

    const std::weak_ptr<NoxaCSVExportControllerDelegate> delegate;
    platform::SerialQueue writingQueue{kQueueLabel};
};

}  // namespace viewer
