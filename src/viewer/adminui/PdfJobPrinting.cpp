/*
 * Loads a PDF file with Qt PDF into a print job and prints it by drawing each page as an image
 * sized to that page. `openPdfJob` returns null when the load reports an error, and
 * `installPdfPrinting` hands that function to the remote printing controller as its PDF reader.
 * Printing opens the painter on the first printable page and asks for a new page before each later
 * one, so a document whose pages all lack a size never starts the printer and prints zero pages.
 */
#include "viewer/adminui/PdfJobPrinting.h"

#include <QImage>
#include <QPageLayout>
#include <QPainter>
#include <QPdfDocument>
#include <QPrinter>

#include <algorithm>

#include "noxautils/log/Log.h"

namespace viewer {

namespace {

// Pages are rendered at most this fine; a printer's own resolution (1200
// dots an inch is common) would make images of hundreds of megabytes.
constexpr double kMostRenderDotsPerInch = 300.0;
constexpr double kPointsPerInch = 72.0;

class QtPdfPrintJob final : public PdfPrintJob {
public:
    QPdfDocument document;

    int pageCount() const override { return document.pageCount(); }

    int print(QPrinter& printer) override {
        printer.setFullPage(true);
        QPainter painter;
        // The render resolution is capped: a 600 dpi printer renders at 300, while a 150 dpi one
        // renders at 150.
        const double renderDpi = std::min<double>(printer.resolution(), kMostRenderDotsPerInch);
        int printed = 0;
        for (int page = 0; page < document.pageCount(); ++page) {
            const QSizeF points = document.pagePointSize(page);
            // Pages without a size are skipped and not counted as printed.
            if (points.isEmpty()) continue;
            // A new layout applies from the next page begun.
            printer.setPageOrientation(points.width() > points.height() ? QPageLayout::Landscape
                                                                         : QPageLayout::Portrait);
            if (printed == 0) {
                if (!painter.begin(&printer)) {
                    noxa::log::error("RemotePrintingController - The printer cannot print");
                    // Nothing has been printed yet, so the job reports zero pages.
                    return 0;
                }
            } else if (!printer.newPage()) {
                noxa::log::error("RemotePrintingController - The printer took no new page");
                // The pages already drawn are kept; the loop stops and the count so far is
                // returned.
                break;
            }
            // For example, a 612 by 792 point page at 300 dpi renders as a 2550 by 3300 pixel
            // image.
            const QImage image = document.render(page, (points * renderDpi / kPointsPerInch).toSize());
            // The target rectangle is in printer pixels, so the image is stretched to the page's
            // full size at the printer's own resolution, whatever resolution it was rendered at.
            painter.drawImage(QRectF(QPointF(0, 0), points * printer.resolution() / kPointsPerInch), image);
            ++printed;
        }
        if (painter.isActive()) painter.end();
        return printed;
    }
};

}  // namespace

std::unique_ptr<PdfPrintJob> openPdfJob(const std::string& path) {
    auto job = std::make_unique<QtPdfPrintJob>();
    if (job->document.load(QString::fromStdString(path)) != QPdfDocument::Error::None) return nullptr;
    return job;
}

void installPdfPrinting() { RemotePrintingController::installPdfJobOpener(openPdfJob); }

}  // namespace viewer
