#pragma once

#include <QMenu>
#include <QPointer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "viewer/adminui/RemotePrintingController.h"
#include "viewer/app/sessionwindow/SessionWindowFeature.h"

namespace viewer {

// The menu of local printers beside the interactions menu's default-printer
// entry: the printers as they were when the menu was made, then "Always
// Ask". A choice is handed on as the default printer of later print jobs
// (the empty text for "Always Ask").
//
// Threads: main thread only.
class LocalDefaultPrinterController final : public QMenu {
public:
    LocalDefaultPrinterController(const PrinterCatalog& catalog,
                                  std::function<void(const std::string&)> setDefaultPrinterName,
                                  QWidget* parent = nullptr);

    void printerSelected(size_t index);

private:
    const std::vector<std::string> printers_;
    const std::function<void(const std::string&)> setDefaultPrinterName_;
};

// Remote printing on the session window: each print job the file tab
// receives goes to a `RemotePrintingController` of its own, and the
// interactions menu's default-printer entry opens the printer menu.
//
// Threads: main thread only.
class RemotePrintingFeature final : public SessionWindowFeature {
public:
    struct Services {
        RemotePrintingController::Services printing;
        // The file tab's default printer for the jobs to come.
        std::function<void(const std::string&)> setDefaultPrinterName;
    };

    explicit RemotePrintingFeature(Services services) : services_(std::move(services)) {}

    QMenu* popoverSubmenu(std::string_view entry, QWidget* parent) override;
    bool showRemotePrinting(const RemotePrintJob& job) override;

    // The jobs not finished yet.
    const std::vector<std::shared_ptr<RemotePrintingController>>& jobs() const { return jobs_; }
    LocalDefaultPrinterController* printerMenu() const { return printerMenu_; }

private:
    const Services services_;
    std::vector<std::shared_ptr<RemotePrintingController>> jobs_;
    QPointer<LocalDefaultPrinterController> printerMenu_;
};

}  // namespace viewer
