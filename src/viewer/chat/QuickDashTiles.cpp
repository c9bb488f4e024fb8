#include "viewer/chat/QuickDashTiles.h"

#include <cstdlib>
#include <optional>

#include "noxautils/xml/TextScan.h"
#include "viewer/sysinfo/QuickDashboardComponentFormatter.h"

namespace viewer {

namespace {

int64_t integerOf(const quickdash::Text& text) { return noxa::scanInteger<int64_t>(text.value_or("")).value_or(0); }

// Bytes as whole megabytes, read as the agent's single-precision figure;
// none when the figure is not a number or its megabytes do not fit.
std::optional<int64_t> megabytesOf(const quickdash::Text& text) {
    const float megabytes = std::strtof(text.value_or("").c_str(), nullptr) / 1024.0f / 1024.0f;
    // 2^63 is exact as a float, so every float inside these bounds fits.
    constexpr float kBound = 0x1p63f;
    if (!(megabytes > -kBound && megabytes < kBound)) return std::nullopt;
    return static_cast<int64_t>(megabytes);
}

// Both figures known and their difference in range, else none.
std::optional<int64_t> differenceOf(std::optional<int64_t> total, std::optional<int64_t> free) {
    int64_t difference = 0;
    if (!total || !free || __builtin_sub_overflow(*total, *free, &difference)) return std::nullopt;
    return difference;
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

    // The agent counts memory in kilobytes; the tile shows whole megabytes,
    // as the system-information panel does.
    const auto& ram = record.ram;
    const auto memoryLine = [&](const std::string& key, const quickdash::Text& kilobytes) {
        return language(key) + ": " +
               std::to_string(integerOf(kilobytes) / QuickDashboardComponentFormatter::kKilobytesPerMegabyte) + " MB";
    };
    if (integerOf(ram.tpm) > 0) {
        std::string memory = memoryLine("total_space", ram.tpm);
        if (integerOf(ram.fpm) > 0) memory += "\r\n" + memoryLine("free_space", ram.fpm);
        if (integerOf(ram.upm) > 0) memory += "\r\n" + memoryLine("used_space", ram.upm);
        tiles.push_back({"icon-quick-dash-ram", language("ram"), memory});
    }

    for (const auto& adapter : record.networks.networks) {
        std::string text = adapter.n.value_or("");
        if (hasText(adapter.mac)) text += "\r\nMAC: " + *adapter.mac;
        tiles.push_back({"icon-quick-dash-network", language("network"), text});
    }

    for (const auto& drive : record.drives.drives) {
        if (drive.t.value_or("") != "3" || integerOf(drive.ts) <= 0) continue;
        const auto total = megabytesOf(drive.ts);
        const auto free = megabytesOf(drive.fs);
        // A figure out of range shows as unknown rather than as a made-up number.
        const auto shown = [&](std::optional<int64_t> megabytes) {
            return megabytes ? std::to_string(*megabytes) + " MB" : language("unknown");
        };
        tiles.push_back({"icon-quick-dash-disk", language("diskspace"),
                         language("total_space") + ": " + shown(total) + "\r\n" + language("free_space") + ": " +
                             shown(free) + "\r\n" + language("used_space") + ": " +
                             shown(differenceOf(total, free))});
    }
    return tiles;
}

}  // namespace viewer
