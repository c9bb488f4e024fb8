/*
 * Checks the problem-report dialog's pure helpers: the report text built from identifiers, time
 * and description, the escaped message for the agent, and which controls are enabled for a given
 * description and submission state.
 */
#include <gtest/gtest.h>

#include <string>

#include "viewer/app/dialogs/ProblemReport.h"

using viewer::ProblemReport;

TEST(ProblemReport, TheReportTextAndTheAgentMessage) {
    EXPECT_EQ(ProblemReport::reportText("77", "UNIQUE-1", "20261215093000", "It froze"),
              "RequestID: 77\r\nServerUniqueID: UNIQUE-1\r\nLocalTime: 20261215093000\r\nIt froze");
    // Absent identifiers print as "(null)" rather than being left out, so the report still has its
    // three CRLF-separated header lines.
    EXPECT_EQ(ProblemReport::reportText(std::nullopt, std::nullopt, "20261215093000", "x"),
              "RequestID: (null)\r\nServerUniqueID: (null)\r\nLocalTime: 20261215093000\r\nx");
    // Markup in the description stays text for the agent.
    EXPECT_EQ(ProblemReport::agentMessage("a</description><x>&", "R-1"),
              "<description>a&lt;/description&gt;&lt;x&gt;&amp;</description><reportid>R-1</reportid>");
}

TEST(ProblemReport, OkNeedsFourCharactersAndNoSubmissionRunning) {
    const struct {
        bool inProgress;
        std::string description;
        bool descriptionEnabled, okEnabled;
    } cases[] = {
        {false, "", true, false},
        {false, "abc", true, false},
        {false, "abcd", true, true},
        {false, "\xC3\xBC\xC3\xBC\xC3\xBC", true, false},  // three characters in six bytes
        {true, "a long description", false, false},
    };
    for (const auto& c : cases) {
        // refreshControls counts characters, not bytes, so the six-byte entry stays below four and
        // keeps OK off; a running submission disables both controls whatever the description.
        const auto controls = ProblemReport::refreshControls(c.inProgress, c.description);
        EXPECT_EQ(controls.descriptionEnabled, c.descriptionEnabled) << c.description;
        EXPECT_EQ(controls.okEnabled, c.okEnabled) << c.description;
    }
}
