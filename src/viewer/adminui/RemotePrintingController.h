#pragma once

#include <QDialog>
#include <QLabel>
#include <QPointer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "viewer/admin/RemotePrintingRules.h"
#include "viewer/app/sessionwindow/SessionWindowFeature.h"
#include "viewer/widgets/NoxaButton.h"

class QPrinter;

namespace viewer {

// An opened PDF job: its pages, and their printing into a printer whose
// settings the technician chose.
//
// Threads: main thread only.
class PdfPrintJob {
public:
    virtual ~PdfPrintJob() = default;
    virtual int pageCount() const = 0;
    // Prints every page, each at its own size from the paper's corner and
    // turned to its own orientation; the number of pages printed.
    virtual int print(QPrinter& printer) = 0;
};
// Opens the PDF file at a path; null when it cannot be read.
using PdfJobOpener = std::function<std::unique_ptr<PdfPrintJob>(const std::string& path)>;

// Lets the technician pick the printer and its settings for `printer`,
// window-modal over `window`; `done` tells whether to print. Tests put a
// fake in place of the platform's print dialog.
//
// Threads: main thread only.
class PrintDialogRunner {
public:
    virtual ~PrintDialogRunner() = default;
    virtual void choose(QPrinter& printer, QWidget* window, std::function<void(bool print)> done) = 0;
};

// The platform's print dialog and printers (CUPS through Qt).
class QtPrintDialogRunner final : public PrintDialogRunner {
public:
    void choose(QPrinter& printer, QWidget* window, std::function<void(bool print)> done) override;
};
class QtPrinterCatalog final : public PrinterCatalog {
public:
    std::vector<std::string> printerNames() const override;
};

// One document the remote computer sent for printing, once its download
// ended. A PDF goes to the print dialog (the default printer preselected
// when it is there) and is printed page by page at the pages' own size and
// orientation; an XPS document is offered to its default application in a
// small window over the session window, whose buttons both delete the job
// on the remote computer. Every failure is a log line only.
//
// Threads: main thread only; the document is opened on the calling thread,
// the dialogs are queued on the main queue.
class RemotePrintingController final : public std::enable_shared_from_this<RemotePrintingController> {
public:
    struct Services {
        std::shared_ptr<PrinterCatalog> printers;
        std::shared_ptr<PrintDialogRunner> printDialog;
        // Opens a local file with its default application; false when
        // none does.
        std::function<bool(const std::string& path)> openFile;
        std::function<std::string(const std::string& key)> translate;
        // Opens PDF jobs; none takes the one the program installed.
        PdfJobOpener openPdf;
    };
    // The program's PDF reader (`installPdfPrinting`), kept apart so that
    // only the program loads the PDF library.
    static void installPdfJobOpener(PdfJobOpener opener);

    // `onFinished` runs once the job is printed, cancelled or given up.
    static std::shared_ptr<RemotePrintingController> initWithFilePath(RemotePrintJob job, Services services,
                                                                      std::function<void()> onFinished);
    ~RemotePrintingController();
    RemotePrintingController(const RemotePrintingController&) = delete;
    RemotePrintingController& operator=(const RemotePrintingController&) = delete;

    void HandleFileToPrint();
    std::vector<std::string> GetAvailablePrinters() const;
    // The XPS window, shown and hidden on the main queue.
    void ShowView();
    void DismissView();
    void OkClick();
    void CancelClick();
    void SendDeleteJobFile();

    // The job's printer: the technician's default, or "ASK".
    const std::string& defaultPrinterName() const { return defaultPrinterName_; }
    const RemotePrintJob& job() const { return job_; }
    QDialog* xpsWindow() const { return window_; }
    NoxaButton* buttonOK() const { return buttonOK_; }
    NoxaButton* buttonCancel() const { return buttonCancel_; }
    QLabel* infoLabel() const { return infoLabel_; }

private:
    RemotePrintingController(RemotePrintJob job, Services services, std::function<void()> onFinished);
    void windowDidLoad();
    void printPdf();
    void finish();

    const RemotePrintJob job_;
    const Services services_;
    std::function<void()> onFinished_;
    const std::string defaultPrinterName_;
    std::unique_ptr<PdfPrintJob> pdfDocument_;
    std::unique_ptr<QPrinter> printInfo_;
    // The job's session window, which may close before the job ends.
    const QPointer<QWidget> sessionWindow_;
    QPointer<QDialog> window_;
    QPointer<NoxaButton> buttonOK_;
    QPointer<NoxaButton> buttonCancel_;
    QPointer<QLabel> infoLabel_;
    bool answered_ = false;
};

}  // namespace viewer
