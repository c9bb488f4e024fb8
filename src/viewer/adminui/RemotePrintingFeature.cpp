/*
 * Builds the local default-printer menu and starts each remote print job. The menu reads the
 * printer names once, lists the titles that `menuTitles` gives, and turns a chosen index back into
 * a printer name for the default-printer callback. `showRemotePrinting` keeps each job's
 * controller in `jobs_` until the job's own finish handler removes it.
 */
#include "viewer/adminui/RemotePrintingFeature.h"

#include <QAction>

#include <algorithm>

namespace viewer {

LocalDefaultPrinterController::LocalDefaultPrinterController(
    const PrinterCatalog& catalog, std::function<void(const std::string&)> setDefaultPrinterName, QWidget* parent)
    : QMenu(parent), printers_(catalog.printerNames()), setDefaultPrinterName_(std::move(setDefaultPrinterName)) {
    setObjectName("LocalDefaultPrinter");
    const auto titles = RemotePrintingRules::menuTitles(printers_);
    for (size_t index = 0; index < titles.size(); ++index) {
        QAction* entry = addAction(QString::fromStdString(titles[index]));
        // The index is captured by value, so each entry reports its own position.
        connect(entry, &QAction::triggered, this, [this, index] { printerSelected(index); });
    }
}

void LocalDefaultPrinterController::printerSelected(size_t index) {
    if (setDefaultPrinterName_) setDefaultPrinterName_(RemotePrintingRules::chosenPrinterName(index, printers_));
}

QMenu* RemotePrintingFeature::popoverSubmenu(std::string_view entry, QWidget* parent) {
    // Other entries, or services without a printer catalog, get no submenu.
    if (entry != kLocalDefaultPrinterEntry || !services_.printing.printers) return nullptr;
    // The printers are read once, when the menu is first asked for.
    if (!printerMenu_) {
        printerMenu_ =
            new LocalDefaultPrinterController(*services_.printing.printers, services_.setDefaultPrinterName, parent);
    }
    return printerMenu_;
}

bool RemotePrintingFeature::showRemotePrinting(const RemotePrintJob& job) {
    // The finished job leaves the list; whoever runs it holds it until its
    // own handler returns.
    auto made = std::make_shared<const RemotePrintingController*>(nullptr);
    const auto controller = RemotePrintingController::initWithFilePath(job, services_.printing, [this, made] {
        jobs_.erase(std::remove_if(jobs_.begin(), jobs_.end(),
                                   [&made](const auto& held) { return held.get() == *made; }),
                    jobs_.end());
    });
    *made = controller.get();
    // The job joins the list before it starts, because `HandleFileToPrint` can finish at once and
    // remove it; pushed later, a finished job would stay listed.
    jobs_.push_back(controller);
    controller->HandleFileToPrint();
    return true;
}

}  // namespace viewer
