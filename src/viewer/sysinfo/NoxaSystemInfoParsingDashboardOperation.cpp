/*
 * Turns the dashboard reply into one flat list of display rows: `read` pulls every field the
 * dashboard shows out of the `dash` element into plain records, and `main` then walks those
 * records in a fixed order, emitting group-marker rows and label/value rows. Values pass through
 * the base operation's formatters (on/off, bit edition, architecture, drive type, disk sizes,
 * percentages), and labels come from `text()`. The records live only inside `main`, so the row
 * list stored in `payload_` is the only output.
 */
#include <string>
#include <vector>

#include "noxautils/strings/TextUtils.h"
#include "viewer/sysinfo/NoxaSystemInfoParsingOperation.h"
#include "viewer/sysinfo/SystemInfoXml.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace viewer {

// The dashboard's records: the reply's texts as they stand, read once and
// dropped when the rows are built. Fields shown nowhere are not kept.
namespace dashboard_records {

using namespace sysinfo_xml;

struct SystemInfoOS {
    OptionalText n, x64, bn, csd, lb, cd, cn, uac;
};
struct SystemInfoCS {
    OptionalText d, u, m, mdl, npp, nlp;
};
struct SystemInfoBios {
    OptionalText n, v, d;
};
struct SystemInfoMBoard {
    OptionalText m, p;
};
struct SystemInfoDashMem {
    OptionalText tpm, fpm, upm, tvm, fvm, uvm, tcm, fcm, ucm;
};
struct SystemInfoDashBrowser {
    OptionalText n, v, p;
};
struct SystemInfoWinUpdates {
    OptionalText state, install_day, install_time, include_recommended, non_admin_elevated;
};
struct SystemInfoGraphicsCard {
    OptionalText d, v, dd, hr, vr, bpp, ram;
};
struct SystemInfoCpuDash {
    OptionalText n, d, mc, cc, cl, ar, pc, lc;
};
// Anti-spyware products have the same fields.
struct SystemInfoDashVirus {
    OptionalText dn, oas, utd;
};
struct SystemInfoDashDrive {
    OptionalText d, t, ft, ts, fs;
};
struct SystemInfoDashNetwork {
    OptionalText n, mac;
};

struct SystemInfoDashboard {
    SystemInfoOS os;
    SystemInfoCS cs;
    SystemInfoBios bios;
    SystemInfoDashMem memory;
    SystemInfoDashBrowser browser;
    SystemInfoMBoard mboard;
    SystemInfoWinUpdates updates;
    std::vector<SystemInfoGraphicsCard> vcs;
    std::vector<SystemInfoCpuDash> cpus;
    std::vector<SystemInfoDashVirus> avs;
    std::vector<SystemInfoDashVirus> antispys;
    std::vector<SystemInfoDashDrive> drvs;
    std::vector<SystemInfoDashNetwork> netAdapters;
};

// Copies each section's child texts into its record. The repeated sections (video cards, CPUs,
// products, drives, adapters) add one record per matching element, in document order.
SystemInfoDashboard read(const Element& root) {
    SystemInfoDashboard dash;
    const Element top = child(root, "dash");
    {
        const Children c(child(top, "os"));
        dash.os = {c.text("n"), c.text("x64"), c.text("bn"), c.text("csd"),
                   c.text("lb"), c.text("cd"), c.text("cn"), c.text("uac")};
    }
    {
        const Children c(child(top, "cs"));
        dash.cs = {c.text("d"), c.text("u"), c.text("m"), c.text("mdl"), c.text("npp"), c.text("nlp")};
    }
    {
        const Children c(child(top, "bios"));
        dash.bios = {c.text("n"), c.text("v"), c.text("d")};
    }
    {
        const Children c(child(top, "mboard"));
        dash.mboard = {c.text("m"), c.text("p")};
    }
    {
        const Children c(child(top, "memory"));
        dash.memory = {c.text("tpm"), c.text("fpm"), c.text("upm"), c.text("tvm"), c.text("fvm"),
                       c.text("uvm"), c.text("tcm"), c.text("fcm"), c.text("ucm")};
    }
    {
        const Children c(child(top, "browser"));
        dash.browser = {c.text("n"), c.text("v"), c.text("p")};
    }
    {
        const Children c(child(top, "winupdt"));
        dash.updates = {c.text("state"), c.text("install_day"), c.text("install_time"), c.text("include_recommended"),
                        c.text("non_admin_elevated")};
    }
    // Video RAM is the one value changed while reading. For example, a "ram" of 4194304 is divided
    // by 1024 in integer arithmetic and becomes "4096 Mb".
    forEachAtPath(top, "vcs.vc", [&](const Element& e) {
        const Children c(e);
        // Video memory comes in KB and is shown in whole MB.
        const std::string ram = std::to_string(readInteger(c.text("ram")) / 1024) + " Mb";
        dash.vcs.push_back({c.text("d"), c.text("v"), c.text("dd"), c.text("hr"), c.text("vr"), c.text("bpp"), ram});
    });
    forEachAtPath(top, "cpus.cpu", [&](const Element& e) {
        const Children c(e);
        dash.cpus.push_back({c.text("n"), c.text("d"), c.text("mc"), c.text("cc"), c.text("cl"), c.text("ar"),
                             c.text("pc"), c.text("lc")});
    });
    forEachAtPath(top, "avs.av", [&](const Element& e) {
        const Children c(e);
        dash.avs.push_back({c.text("dn"), c.text("oas"), c.text("utd")});
    });
    forEachAtPath(top, "antispys.antispy", [&](const Element& e) {
        const Children c(e);
        dash.antispys.push_back({c.text("dn"), c.text("oas"), c.text("utd")});
    });
    forEachAtPath(top, "drvs.drv", [&](const Element& e) {
        const Children c(e);
        dash.drvs.push_back({c.text("d"), c.text("t"), c.text("ft"), c.text("ts"), c.text("fs")});
    });
    forEachAtPath(top, "netadapters.netad", [&](const Element& e) {
        const Children c(e);
        dash.netAdapters.push_back({c.text("n"), c.text("mac")});
    });
    return dash;
}

// A text made from the reply's texts; an absent one counts as empty.
std::string joined(std::initializer_list<std::string_view> parts) {
    std::string out;
    for (const auto part : parts) out.append(part);
    return out;
}

// Uppercases through ICU with the root locale, so the result does not depend on the user's locale
// and handles non-ASCII letters that a byte-wise uppercase would miss.
std::string upper(const std::string& text) {
    std::string out;
    icu::UnicodeString::fromUTF8(text).toUpper(icu::Locale::getRoot()).toUTF8String(out);
    return out;
}

}  // namespace dashboard_records

void NoxaSystemInfoParsingDashboardOperation::main() {
    using namespace dashboard_records;
    // `std::get` requires `payload_` to already hold `SystemInfoRows`. Any other alternative
    // throws `bad_variant_access`, which `run()` catches and logs.
    auto& rows = std::get<SystemInfoRows>(payload_);
    const SystemInfoDashboard dash = read(parseReply(rawString_, methodName()));
    // A group row pairs `kSystemInfoGroupMarker` with the title. Every other row is built through
    // `rowOf`.
    const auto group = [&](const std::string& title) { rows.push_back({kSystemInfoGroupMarker, title}); };
    const auto row = [&](const std::string& label, const OptionalText& value) { rows.push_back(rowOf({label, value})); };
    // An amount the reply lacks shows as the empty text; its percentage
    // reads it as 0.
    const auto amount = [](const OptionalText& kb) { return kb ? *kb + " KB" : std::string(); };
    const auto percent = [](int64_t value) { return std::to_string(value) + " %"; };
    const auto orEmpty = [](const OptionalText& t) -> std::string_view { return t ? std::string_view(*t) : ""; };

    group(text("remote_system_information"));
    std::string description;
    const auto& os = dash.os;
    // Each present, non-empty part is appended with a trailing space. For example, n "Edition X",
    // x64 "1", bn "100" gives "Edition X 64 Bit Edition - Build 100 ". An x64 value other than "0"
    // or "1" still adds a lone space, because `getBitVersion` returns empty.
    if (os.n && !os.n->empty()) description += *os.n + " ";
    if (os.x64 && !os.x64->empty()) description += getBitVersion(*os.x64) + " ";
    if (os.csd && !os.csd->empty()) description += *os.csd + " ";
    if (os.bn && !os.bn->empty()) description += "- Build " + *os.bn + " ";
    row(text("os"), description);
    row("UAC", getONOFF(orEmpty(os.uac)));
    row(text("last_booted"), os.lb);
    row(text("computer_name_viewer"), os.cn);
    row(text("computer_description"), os.cd);
    row(text("computer_domain_viewer"), dash.cs.d);
    row(text("interactive_user"), dash.cs.u);
    row(text("manufaturer"), dash.cs.m);
    row(text("model"), dash.cs.mdl);
    row(text("physical_processors"), dash.cs.npp);
    row(text("logical_processors"), dash.cs.nlp);

    group("BIOS");
    row(text("name"), dash.bios.n);
    row(text("version"), dash.bios.v);
    row(text("publication_date"), dash.bios.d);

    group(text("video_controller"));
    // Each card, CPU or product repeats the same labels under one group heading, with nothing
    // between entries to separate them.
    for (const auto& card : dash.vcs) {
        row(text("driver_name"), card.d);
        row(text("driver_version"), card.v);
        row(text("driver_date"), card.dd);
        row(text("video_ram"), card.ram);
        // Absent parts count as empty: hr "1920" and vr "1080" give "1920x1080", and two absent
        // values give just "x".
        row(text("resolution"), joined({orEmpty(card.hr), "x", orEmpty(card.vr)}));
        row(text("color_depth"), joined({orEmpty(card.bpp), " ", text("bpp")}));
    }

    group("CPU");
    for (const auto& cpu : dash.cpus) {
        row(text("name"), cpu.n);
        row(text("description"), cpu.d);
        row(text("architecture"), getArquitecture(readInteger(cpu.ar)));
        row(text("physical_cores"), cpu.pc);
        row(text("logical_cores"), cpu.lc);
        // For example, cc "3600" and mc "4200" give "3600 (Max 4200 Mhz)".
        row(text("clock"), joined({orEmpty(cpu.cc), " (Max ", orEmpty(cpu.mc), " Mhz)"}));
        row(text("usage"), joined({orEmpty(cpu.cl), " %"}));
    }

    group(text("motherboard"));
    row(text("manufaturer"), dash.mboard.m);
    row(text("model"), dash.mboard.p);

    const auto& mem = dash.memory;
    group(upper(text("memory")));
    row(text("physical_memory_size"), amount(mem.tpm));
    row(text("physical_memory_used"), amount(mem.upm));
    // Each "used" label appears twice: first the KB amount, then the share of the total. For
    // example, upm "4000" and tpm "16000" give `calcPercent` 25, shown as "25 %". A total of 0 or
    // one that cannot be read gives "0 %".
    row(text("physical_memory_used"), percent(calcPercent(mem.upm, mem.tpm)));
    row(text("physical_memory_free"), amount(mem.fpm));
    row(text("virtual_memory_size"), amount(mem.tvm));
    row(text("virtual_memory_used"), amount(mem.uvm));
    row(text("virtual_memory_used"), percent(calcPercent(mem.uvm, mem.tvm)));
    row(text("virtual_memory_free"), amount(mem.fvm));
    row(text("commit_memory_size"), amount(mem.tcm));
    row(text("commit_memory_used"), amount(mem.ucm));
    row(text("commit_memory_used"), percent(calcPercent(mem.ucm, mem.tcm)));
    row(text("commit_memory_free"), amount(mem.fcm));

    group(text("network_adapters"));
    // The adapter name itself is the label and the MAC address is the value.
    for (const auto& adapter : dash.netAdapters) rows.push_back(rowOf({adapter.n, adapter.mac}));

    group(text("browser"));
    row(text("name"), dash.browser.n);
    row(text("path"), dash.browser.p);
    row(text("version"), dash.browser.v);

    const auto& updates = dash.updates;
    const std::string policy = getInstalationPolicy(orEmpty(updates.state));
    // The whole Windows Updates group, heading included, is left out when the state is not one of
    // the words `getInstalationPolicy` recognises.
    if (policy != text("unknow_update_type")) {
        group(text("windows_updates"));
        row(text("installation_policy"), policy);
        // Trims and lowercases the state the same way the policy lookup does, so " Auto_Install "
        // also takes the scheduled-day branch.
        std::string state(orEmpty(updates.state));
        const size_t first = state.find_first_not_of(" \t\r\n\v\f");
        const size_t last = state.find_last_not_of(" \t\r\n\v\f");
        state = first == std::string::npos ? "" : state.substr(first, last - first + 1);
        for (char& ch : state) ch = static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch);
        if (state == "auto_install") {
            // An unrecognised day gives an empty text, which `replaceAll` leaves empty, so the row
            // shows no value. A recognised day has its "#HOUR#" placeholder filled with the
            // install time.
            std::string day = getInstalationPolicyDays(orEmpty(updates.install_day));
            noxa::replaceAll(day, "#HOUR#", orEmpty(updates.install_time));
            row(text("install_new_updates"), day);
        }
        row(text("include_recommended"), getONOFF(orEmpty(updates.include_recommended)));
        row(text("allow_all_users_install"), getONOFF(orEmpty(updates.non_admin_elevated)));
    }

    const auto products = [&](const std::vector<SystemInfoDashVirus>& list) {
        for (const auto& product : list) {
            row(text("product_name"), product.dn);
            row(text("on_access_scanning"), getONOFF(orEmpty(product.oas)));
            row(text("up_to_date"), getONOFF(orEmpty(product.utd)));
        }
    };
    // Both headings are emitted even when the reply lists no products, which leaves an empty
    // group.
    group(text("antivirus"));
    products(dash.avs);
    group(text("anti_spy"));
    products(dash.antispys);

    group(text("disk_drives"));
    for (const auto& drive : dash.drvs) {
        // A subgroup row headed by the drive letter separates one drive's rows from the next.
        rows.push_back({kSystemInfoSubgroupMarker, joined({text("disk_drives_unity"), " ", orEmpty(drive.d)})});
        row(text("type"), getDriveType(orEmpty(drive.t)));
        row(text("filesystem"), drive.ft);
        row(text("total_space"), formatDiskspace(drive.ts));
        // Used space is total minus free in doubles, then formatted. For example, ts 2147483648
        // and fs 1073741824 give "1.00 GB".
        row(text("used_space"), formatDiskspace(readDouble(drive.ts) - readDouble(drive.fs)));
        row(text("used_space"), calcDriveUsedSpacePercent(drive.ts, drive.fs) + " %");
        row(text("free_space"), formatDiskspace(drive.fs));
    }
}

}  // namespace viewer
