/*
 * Tests that Configuration takes its defaults from its entry table, that override text replaces
 * values and reports bad lines without their values, and that describe lists every key while
 * keeping secret defaults out.
 */
#include <gtest/gtest.h>

#include "noxautils/config/Configuration.h"

using noxa::Configuration;

TEST(Configuration, DefaultsComeFromTheTable) {
    Configuration configuration;
    for (const auto& entry : Configuration::entries()) {
        EXPECT_EQ(configuration.get(entry.key), entry.defaultValue) << entry.key;
        EXPECT_FALSE(configuration.isOverridden(entry.key));
    }
    EXPECT_EQ(configuration.get("no.such.key"), "");
}

TEST(Configuration, OverrideLinesReplaceDefaultsAndReportProblemsWithoutValues) {
    std::vector<std::string> problems;
    // Comments and blank lines are skipped but still counted, keys and values lose surrounding
    // spaces and the "\r", and bad lines are reported rather than stopping the parse.
    const auto configuration = Configuration::fromText(
        "# comment\n"
        "\n"
        "  tls.ca_file =  /etc/farlink/ca.pem  \r\n"
        "unknown.key = secret-value\n"
        "no equals sign here\n",
        &problems);
    EXPECT_EQ(configuration.get("tls.ca_file"), "/etc/farlink/ca.pem");
    EXPECT_TRUE(configuration.isOverridden("tls.ca_file"));
    ASSERT_EQ(problems.size(), 2u);
    // The problem gives the key but not its value.
    EXPECT_EQ(problems[0], "line 4: unknown key \"unknown.key\"");
    EXPECT_EQ(problems[1], "line 5: no '=' in the line");
}

TEST(Configuration, DescribeNeverShowsSecrets) {
    Configuration configuration;
    const std::string text = configuration.describe();
    for (const auto& entry : Configuration::entries()) {
        EXPECT_NE(text.find(std::string(entry.key) + " = "), std::string::npos);
        // Only secret keys with a non-empty default are checked.
        if (entry.secret && !entry.defaultValue.empty()) {
            EXPECT_EQ(text.find(entry.defaultValue), std::string::npos) << entry.key;
        }
    }
}
