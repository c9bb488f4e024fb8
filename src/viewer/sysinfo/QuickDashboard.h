#pragma once

#include <optional>
#include <string>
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
    Text n;    // name
    Text bn;   // build number
    Text csd;  // service pack
    Text x64;  // "1" on a 64-bit system
    Text cn;   // computer name
    Text mjv;  // major version
    Text mnv;  // minor version
};

struct CPU {
    Text n;  // name
    Text d, mc, cc, cl, ar;
    Text pc;  // core count
    Text lc;  // logical processor count
};

struct CPUS {
    std::vector<CPU> cpus;
};

// Sizes in megabytes.
struct RAM {
    Text tpm, fpm, upm;  // total, free and used physical memory
    Text tvm, fvm, uvm;  // total, free and used virtual memory
};

struct Network {
    Text n;    // adapter name
    Text mac;  // hardware address
};

struct Networks {
    std::vector<Network> networks;
};

struct Drive {
    Text d;   // drive
    Text t;   // drive type; "3" is a local disk
    Text ft;  // file system
    Text ts;  // total size in bytes
    Text fs;  // free space in bytes
};

struct Drives {
    std::vector<Drive> drives;
};

}  // namespace quickdash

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
};

}  // namespace viewer
