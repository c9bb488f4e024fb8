#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace viewer {

// The local printers, as the platform lists them.
//
// Threads: main thread only.
class PrinterCatalog {
public:
    virtual ~PrinterCatalog() = default;
    virtual std::vector<std::string> printerNames() const = 0;
};

// The decisions of printing a document the remote computer sends, without
// widgets: what a job file is, which printer a job asks for, when an XPS
// job may be opened, and the entries of the default-printer menu.
namespace RemotePrintingRules {

// The printer name of a job that lets the technician choose each time.
inline constexpr const char* kAskPrinter = "ASK";
// The default-printer menu's last entry (not translated).
inline constexpr const char* kAlwaysAsk = "Always Ask";

// A job's default printer: the name, or "ASK" for an empty or blank one.
std::string jobPrinterName(std::string_view name);

enum class JobKind { None, Pdf, Xps };
// What the local job file is, by its extension compared exactly ("PDF" is
// none); logs each step and why a path is none.
JobKind jobKind(const std::string& localPath);

// Whether the XPS job at `localPath` may be handed to its application: its
// name ends in ".xps", it resolves inside `printFolder`, it is a zip
// archive (the package XPS is) and nobody may execute it. The file came
// from the remote computer; anything else is not opened.
bool xpsMayOpen(const std::string& localPath, const std::string& printFolder);

// The default-printer menu: one entry per printer, then "Always Ask".
std::vector<std::string> menuTitles(const std::vector<std::string>& printers);
// The name an entry hands over: the printer's, or the empty text for
// "Always Ask" (and for an index past the menu).
std::string chosenPrinterName(size_t index, const std::vector<std::string>& printers);

}  // namespace RemotePrintingRules

}  // namespace viewer
