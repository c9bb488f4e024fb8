#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace farlink::test {

// The codes of the language tables the viewer ships.
inline const std::vector<std::string> kLanguageTableCodes = {"en", "pt", "es", "de", "it", "fr"};

// One language table, key → text. A table that is missing, not a JSON
// object, or holds an entry that is not a non-empty text fails the test
// that reads it.
inline std::map<std::string, std::string> readLanguageTable(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    EXPECT_TRUE(file) << "missing table " << path;
    std::map<std::string, std::string> table;
    try {
        const auto json = nlohmann::json::parse(file);
        EXPECT_TRUE(json.is_object()) << path << " is not a JSON object";
        for (const auto& [key, value] : json.items()) {
            EXPECT_TRUE(value.is_string() && !value.get<std::string>().empty())
                << "the entry \"" << key << "\" of " << path << " is not a non-empty text";
            if (value.is_string()) table[key] = value.get<std::string>();
        }
    } catch (const nlohmann::json::exception& error) {
        ADD_FAILURE() << path << " is not valid JSON: " << error.what();
    }
    return table;
}

}  // namespace farlink::test
