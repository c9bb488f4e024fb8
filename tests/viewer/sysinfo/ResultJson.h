#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "viewer/sysinfo/SystemInfoRecords.h"

namespace farlink::test {

// A parse result as JSON, for comparing with the expected files: one array
// per row or record, records with their fields in order and null for a
// field without value.
inline nlohmann::json toJson(const viewer::OptionalText& text) {
    return text ? nlohmann::json(*text) : nlohmann::json(nullptr);
}

inline nlohmann::json recordJson(const viewer::SystemInfoRow& row) { return row; }
inline nlohmann::json recordJson(const viewer::SystemInfoApplication& r) {
    return {toJson(r.d), toJson(r.v), toJson(r.p), toJson(r.i), r.s};
}
inline nlohmann::json recordJson(const viewer::SystemInfoProcess& r) {
    return {toJson(r.n),  toJson(r.c),  toJson(r.p),  toJson(r.m), toJson(r.pr),
            toJson(r.tc), toJson(r.hc), toJson(r.ua), toJson(r.ml)};
}
inline nlohmann::json recordJson(const viewer::SystemInfoService& r) { return {toJson(r.n), r.sn, r.s, r.m, r.t}; }
inline nlohmann::json recordJson(const viewer::SystemInfoDriver& r) { return {r.n, r.t, r.i, r.x}; }
inline nlohmann::json recordJson(const viewer::SystemInfoApplicationEvents& r) {
    return {toJson(r.t), toJson(r.dt), toJson(r.s), toJson(r.c), toJson(r.i), toJson(r.u), toJson(r.cn), toJson(r.m)};
}

inline nlohmann::json resultJson(const viewer::NoxaSystemInfoParsingResult& result) {
    nlohmann::json out = nlohmann::json::array();
    std::visit(
        [&](const auto& list) {
            for (const auto& item : list) out.push_back(recordJson(item));
        },
        result.payload);
    return out;
}

// The expected result of a fixture reply; written from `actual` instead
// when FARLINK_WRITE_EXPECTED is set (then checked by hand).
inline nlohmann::json expectedJson(const std::string& folder, const std::string& category,
                                   const nlohmann::json& actual) {
    const std::filesystem::path path = std::filesystem::path(folder) / (category + ".json");
    if (std::getenv("FARLINK_WRITE_EXPECTED") && !actual.is_null()) {
        std::string text = "[\n";
        for (size_t i = 0; i < actual.size(); ++i) text += "  " + actual[i].dump() + (i + 1 < actual.size() ? ",\n" : "\n");
        std::ofstream(path, std::ios::binary) << text << "]\n";
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) return nullptr;
    return nlohmann::json::parse(file, nullptr, false);
}

}  // namespace farlink::test
