#include "viewer/chat/QuickDashTiles.h"

#include <cstdlib>

#include "noxautils/xml/TextScan.h"

namespace viewer {

namespace {

int64_t integerOf(const quickdash::Text& text) { return noxa::scanInteger<int64_t>(text.value_or("")).value_or(0); }

// Bytes as whole megabytes, read as the agent's single-precision figure.
int64_t megabytesOf(const quickdash::Text& text) {
    const float bytes = std::strtof(text.value_or("").c_str(), nullptr);
    return static_cast<int64_t>(bytes / 1024.0f / 1024.0f);
}

bool hasText(const quickdash::Text& text) { return text && !text->empty(); }

}  // namespace

std::vector<QuickDashTile> quickDashTiles(const QuickDashboard& record, bool macSession,
                                          const std::function<std::string(const std::string&)>& language) {
    std::vector<QuickDashTile> tiles;

    const auto& so = record.so;
    std::string os = so.n.value_or("");
    if (!os.empty()) {
        if (integerOf(so.x64) == 1) os += " x64";
        if (hasText(so.csd)) os += " " + *so.csd;
        if (hasText(so.bn)) os += " Build " + *so.bn;
        if (hasText(so.cn)) os += "\r\n" + language("computer_name_request_details") + " " + *so.cn;
    }
    tiles.push_back({macSession ? "icon-quick-dash-mac" : "icon-quick-dash-os", language("os"), os});

    std::string cpu;
    if (!record.cpus.cpus.empty()) {
        const auto& first = record.cpus.cpus.front();
        cpu = first.n.value_or("");
        if (integerOf(first.pc) >= 1) {
            cpu += "\r\n" + language("cores_string") + ": " + first.pc.value_or("");
            if (integerOf(first.lc) > 0) cpu += " (" + first.lc.value_or("") + " " + language("logical") + ")";
        }
    }
    tiles.push_back({"icon-quick-dash-cpu", language("cpu"), cpu});

    const auto& ram = record.ram;
    if (integerOf(ram.tpm) > 0) {
        std::string memory = language("total_space") + ": " + std::to_string(integerOf(ram.tpm)) + " MB";
        if (integerOf(ram.fpm) > 0) {
            memory += "\r\n" + language("free_space") + ": " + std::to_string(integerOf(ram.fpm)) + " MB";
        }
        if (integerOf(ram.upm) > 0) {
            memory += "\r\n" + language("used_space") + ": " + std::to_string(integerOf(ram.upm)) + " MB";
        }
        tiles.push_back({"icon-quick-dash-ram", language("ram"), memory});
    }

    for (const auto& adapter : record.networks.networks) {
        std::string text = adapter.n.value_or("");
        if (hasText(adapter.mac)) text += "\r\nMAC: " + *adapter.mac;
        tiles.push_back({"icon-quick-dash-network", language("network"), text});
    }

    for (const auto& drive : record.drives.drives) {
        if (drive.t.value_or("") != "3" || integerOf(drive.ts) <= 0) continue;
        const int64_t total = megabytesOf(drive.ts);
        const int64_t free = megabytesOf(drive.fs);
        const int64_t used = total - free;
        tiles.push_back({"icon-quick-dash-disk", language("diskspace"),
                         language("total_space") + ": " + std::to_string(total) + " MB\r\n" + language("free_space") +
                             ": " + std::to_string(free) + " MB\r\n" + language("used_space") + ": " +
                             std::to_string(used) + " MB"});
    }
    return tiles;
}

}  // namespace viewer
