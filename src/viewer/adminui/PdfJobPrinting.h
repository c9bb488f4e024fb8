#pragma once

#include <memory>
#include <string>

#include "viewer/adminui/RemotePrintingController.h"

namespace viewer {

// PDF jobs read with Qt PDF: null when the file cannot be read as one.
std::unique_ptr<PdfPrintJob> openPdfJob(const std::string& path);
// Makes Qt PDF the remote printing's PDF reader; the viewer program calls
// it at its start, so that only the program loads the PDF library.
void installPdfPrinting();

}  // namespace viewer
