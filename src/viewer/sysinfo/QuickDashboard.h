#pragma once

#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace viewer {

// The remote computer's quick dashboard: a short summary the agent sends
// inside a hidden chat message, shown as tiles beside the chat and handed to
// the System tab. Every field is the text of its element as the agent
// wrote it, or nothing when the element was missing.
namespace quickdash {

using Text = std::optional<std::string>;

// The operating system.
struct SO {
    Text n{};    // name
    Text bn{};   // build number
    Text csd{};  // service pack
    Text x64{};  // "1" on a 64-bit system
    Text cn{};   // computer name
    Text mjv{};  // major version
    Text mnv{};  // minor version
};

struct CPU {
    Text n{};  // name
    Text d{}, mc{}, cc{}, cl{}, ar{};
    Text pc{};  // core count
    Text lc{};  // logical processor count
};

struct CPUS {
    std::vector<CPU> cpus;
};

// Sizes in kilobytes, as the agent reports them.
struct RAM {
    Text tpm{}, fpm{}, upm{};  // total, free and used physical memory
    Text tvm{}, fvm{}, uvm{};  // total, free and used virtual memory
};

struct Network {
    Text n{};    // adapter name
    Text mac{};  // hardware address
};

struct Networks {
    std::vector<Network> networks;
};

struct Drive {
    Text d{};   // drive
    Text t{};   // drive type; "3" is a local disk
    Text ft{};  // file system
    Text ts{};  // total size in bytes
    Text fs{};  // free space in bytes
};

struct Drives {
    std::vector<Drive> drives;
};

}  // namespace quickdash

// One tile of the quick dashboard's grid: a named image, a caption and
// three lines. A line never set shows as empty text.
struct QuickDashboardViewModel {
    std::string imageName{};
    std::string caption{};
    quickdash::Text upperDescription{};
    quickdash::Text middleDescription{};
    quickdash::Text lowerDescription{};

    bool operator==(const QuickDashboardViewModel&) const = default;
};

// One component of a record that may become a tile; it points into the
// record.
using QuickDashboardComponent = std::variant<const quickdash::SO*, const quickdash::CPU*, const quickdash::RAM*,
                                             const quickdash::Network*, const quickdash::Drive*>;

// The language table: a key's text, or the key itself when it has none.
using QuickDashboardTexts = std::function<std::string(const std::string& key)>;

struct QuickDashboard {
    quickdash::SO so;
    quickdash::CPUS cpus;
    quickdash::RAM ram;
    quickdash::Networks networks;
    quickdash::Drives drives;
    // The remote system is newer than Windows 7.
    bool IsHigherThan7 = false;
    // Set by the session window from the session's platform.
    bool isMacOS = false;

    // The components in tile order: the system, every processor, the
    // memory, every network adapter, every drive.
    std::vector<QuickDashboardComponent> flattenedModel() const;
    // The tiles of the components that make one, in that order; a new list
    // on every call.
    std::vector<QuickDashboardViewModel> viewModels(const QuickDashboardTexts& texts) const;
};

}  // namespace viewer
