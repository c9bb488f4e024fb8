/*
 * Runs one remote print job, from a downloaded file to the end of the job. `HandleFileToPrint`
 * sorts the file by kind. A PDF is opened, then printed through a print dialog queued on the main
 * queue. An XPS file gets a small window built lazily over the session window, and its OK and
 * Cancel both delete the remote file. Every path ends in `finish`, which runs `onFinished` at most
 * once. Queued work and button handlers hold only weak references, so a controller its owner has
 * dropped does nothing.
 */
#include "viewer/adminui/RemotePrintingController.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <utility>

#include "noxautils/log/Log.h"
#include "noxautils/strings/TextUtils.h"
#include "platform/MainQueue.h"
#include "viewer/widgets/NoxaButton.h"

namespace viewer {

namespace {

constexpr int kXpsWindowWidth = 380;

// One opener for the whole program, made on first use; `installPdfJobOpener` replaces it, and a
// job uses it only when its own services carry no opener.
PdfJobOpener& installedPdfOpener() {
    static PdfJobOpener opener;
    return opener;
}

}  // namespace

void QtPrintDialogRunner::choose(QPrinter& printer, QWidget* window, std::function<void(bool print)> done) {
    auto* dialog = new QPrintDialog(&printer, window);
    dialog->setWindowModality(Qt::WindowModal);
    // The dialog opens without blocking and deletes itself once closed, so `done` comes from
    // `finished`; the caller's `QPrinter` must outlive the dialog.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog, &QDialog::finished, dialog,
                     [done = std::move(done)](int result) { done(result == QDialog::Accepted); });
    dialog->open();
}

std::vector<std::string> QtPrinterCatalog::printerNames() const {
    std::vector<std::string> names;
    for (const QString& name : QPrinterInfo::availablePrinterNames()) names.push_back(name.toStdString());
    return names;
}

void RemotePrintingController::installPdfJobOpener(PdfJobOpener opener) {
    installedPdfOpener() = std::move(opener);
}

std::shared_ptr<RemotePrintingController> RemotePrintingController::initWithFilePath(RemotePrintJob job,
                                                                                    Services services,
                                                                                    std::function<void()> onFinished) {
    // The constructor is private, so `make_shared` cannot reach it; shared ownership is needed
    // because the controller later calls `weak_from_this` and `shared_from_this`.
    return std::shared_ptr<RemotePrintingController>(
        new RemotePrintingController(std::move(job), std::move(services), std::move(onFinished)));
}

RemotePrintingController::RemotePrintingController(RemotePrintJob job, Services services,
                                                   std::function<void()> onFinished)
    : job_(std::move(job)),
      services_(std::move(services)),
      onFinished_(std::move(onFinished)),
      defaultPrinterName_(RemotePrintingRules::jobPrinterName(job_.defaultPrinterName)),
      sessionWindow_(job_.window) {}

// The job may end inside a click of its own window's buttons: the window
// goes once that click is over.
RemotePrintingController::~RemotePrintingController() {
    if (window_) window_->deleteLater();
}

std::vector<std::string> RemotePrintingController::GetAvailablePrinters() const {
    return services_.printers ? services_.printers->printerNames() : std::vector<std::string>();
}

void RemotePrintingController::HandleFileToPrint() {
    switch (RemotePrintingRules::jobKind(job_.localPath)) {
        case RemotePrintingRules::JobKind::Xps:
            ShowView();
            return;
        case RemotePrintingRules::JobKind::Pdf: {
            // A job's own opener wins over the one the program installed.
            const PdfJobOpener& open = services_.openPdf ? services_.openPdf : installedPdfOpener();
            if (!open) {
                noxa::log::error("RemotePrintingController::HandleFileToPrint - PDF printing is not available");
                finish();
                return;
            }
            pdfDocument_ = open(job_.localPath);
            // A file that cannot be read, or that has no pages, ends the job without a dialog.
            if (!pdfDocument_ || pdfDocument_->pageCount() <= 0) {
                noxa::log::info("RemotePrintingController::HandleFileToPrint - Error: Pdf file doesn't have pages...");
                finish();
                return;
            }
            // Printing is queued on the main queue; if the controller is gone before it runs, the
            // weak reference fails and nothing happens.
            platform::MainQueue::shared().async([weak = weak_from_this()] {
                if (const auto self = weak.lock()) self->printPdf();
            });
            return;
        }
        case RemotePrintingRules::JobKind::None:
            finish();
            return;
    }
}

void RemotePrintingController::printPdf() {
    // The printer is a member because the dialog and its callback use it after this call returns.
    printInfo_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    if (defaultPrinterName_ != RemotePrintingRules::kAskPrinter) {
        const auto printers = GetAvailablePrinters();
        // If the default is "Office" but only "Lab" is listed, the default is logged as missing
        // and the dialog opens on the printer's own default.
        if (std::find(printers.begin(), printers.end(), defaultPrinterName_) != printers.end()) {
            printInfo_->setPrinterName(QString::fromStdString(defaultPrinterName_));
        } else {
            noxa::log::info("RemotePrintingController - The default printer {} is not available", defaultPrinterName_);
        }
    }
    // Without a dialog runner the job ends without printing.
    if (!services_.printDialog) {
        finish();
        return;
    }
    services_.printDialog->choose(*printInfo_, sessionWindow_.data(), [weak = weak_from_this()](bool print) {
        const auto self = weak.lock();
        if (!self) return;
        if (print && self->pdfDocument_) {
            const int pages = self->pdfDocument_->print(*self->printInfo_);
            noxa::log::info("RemotePrintingController - Printed {} pages of {}", pages, self->job_.localPath);
        }
        // The job ends whether the technician printed or cancelled.
        self->finish();
    });
}

void RemotePrintingController::windowDidLoad() {
    // The session window may already be gone; then the data pointer is null and the dialog becomes
    // a top-level window.
    auto* dialog = new QDialog(sessionWindow_.data());
    window_ = dialog;
    dialog->setObjectName("RemotePrintingViewXPS");
    dialog->setMinimumWidth(kXpsWindowWidth);
    auto* layout = new QVBoxLayout(dialog);
    infoLabel_ = new QLabel(dialog);
    infoLabel_->setWordWrap(true);
    layout->addWidget(infoLabel_);
    auto* buttons = new QHBoxLayout();
    buttonCancel_ = new NoxaButton(dialog);
    buttonOK_ = new NoxaButton(dialog);
    buttonCancel_->applyTextBasedSettings();
    buttonOK_->applyTextBasedSettings();
    buttons->addStretch();
    buttons->addWidget(buttonCancel_);
    buttons->addWidget(buttonOK_);
    layout->addLayout(buttons);
    // Without a translator the key itself is shown.
    const auto text = [this](const char* key) {
        return QString::fromStdString(services_.translate ? services_.translate(key) : key);
    };
    infoLabel_->setText(text("remotePrintingXPSWarning"));
    // The plain text sizes the buttons to their titles.
    for (const auto& [button, key] : {std::pair{buttonOK_.data(), "ok"}, std::pair{buttonCancel_.data(), "cancel"}}) {
        button->setTitle(text(key), kButtonStateNormal);
        button->setText(text(key));
    }
    // The buttons hold weak references, so they never keep the controller alive.
    const std::weak_ptr<RemotePrintingController> weak = weak_from_this();
    buttonOK_->addTarget([weak] {
        if (const auto self = weak.lock()) self->OkClick();
    });
    buttonCancel_->addTarget([weak] {
        if (const auto self = weak.lock()) self->CancelClick();
    });
    // Closing the window is a Cancel.
    QObject::connect(dialog, &QDialog::rejected, dialog, [weak] {
        if (const auto self = weak.lock()) self->CancelClick();
    });
}

void RemotePrintingController::ShowView() {
    platform::MainQueue::shared().async([weak = weak_from_this()] {
        const auto self = weak.lock();
        if (!self) return;
        // The window is built on the first show and reused after.
        if (!self->window_) self->windowDidLoad();
        QDialog* dialog = self->window_;
        dialog->adjustSize();
        // Centred over the session window.
        if (const QWidget* session = self->sessionWindow_.data()) {
            const QRect over = session->geometry();
            // For a session at x 100, width 800, and a dialog 380 wide, x is 100 + 400 − 190 =
            // 310.
            dialog->move(over.x() + over.width() / 2 - dialog->width() / 2,
                         over.y() + over.height() / 2 - dialog->height() / 2);
        }
        dialog->show();
        dialog->raise();
    });
}

void RemotePrintingController::DismissView() {
    // The pointer is copied now; if the dialog is deleted before the queued call runs, it reads
    // null and nothing is hidden.
    platform::MainQueue::shared().async([window = window_] {
        if (window) window->hide();
    });
}

void RemotePrintingController::OkClick() {
    // Only the first answer counts, so OK, Cancel and closing the window cannot each finish the
    // job.
    if (answered_) return;
    answered_ = true;
    // `finish` may drop the owner's last reference through `onFinished`; this keeps the controller
    // alive until the click is handled.
    const auto keep = shared_from_this();
    DismissView();
    if (noxa::hasContent(job_.localPath) && RemotePrintingRules::xpsMayOpen(job_.localPath, job_.printFolder)) {
        if (!services_.openFile || !services_.openFile(job_.localPath)) {
            noxa::log::warning("RemotePrintingController::OkClick - No application opens {}", job_.localPath);
        }
    }
    // The remote file is deleted whether or not a local application opened the document.
    SendDeleteJobFile();
    finish();
}

void RemotePrintingController::CancelClick() {
    if (answered_) return;
    answered_ = true;
    const auto keep = shared_from_this();
    DismissView();
    SendDeleteJobFile();
    finish();
}

void RemotePrintingController::SendDeleteJobFile() {
    noxa::log::info("RemotePrintingController::SendDeleteJobFile - Called: {}", job_.remotePath);
    // Without a remote path or a deleter there is nothing to send.
    if (!noxa::hasContent(job_.remotePath) || !job_.deleteRemoteFile) return;
    try {
        // Exceptions stop here, so the job still reaches `finish`.
        job_.deleteRemoteFile(job_.remotePath);
    } catch (const std::exception& error) {
        noxa::log::error("RemotePrintingController::SendDeleteJobFile - Error: {}", error.what());
    }
}

void RemotePrintingController::finish() {
    // The callback is moved out and cleared first, so a second `finish` does nothing, even if the
    // callback destroys the controller.
    if (auto onFinished = std::move(onFinished_)) {
        onFinished_ = nullptr;
        onFinished();
    }
}

}  // namespace viewer
