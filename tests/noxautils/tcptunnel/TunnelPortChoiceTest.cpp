/*
 * Checks chooseTunnelPort against a table of rule ranges, previously chosen ports and busy ports.
 * Every port the probe callback is asked about is recorded, so both the chosen port and the order
 * of probing are pinned down.
 */
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <vector>

#include "noxautils/tcptunnel/TunnelPortChoice.h"

TEST(TunnelPortChoice, FollowsTheRangeThePreviousPortAndTheBusyPorts) {
    struct Case {
        const char* what;
        int64_t low, high, previous;
        std::set<uint16_t> busy;
        std::optional<uint16_t> expected;
        std::vector<uint16_t> tried;
    };
    // From the table: a previous port inside the range is probed first, and if busy it is probed
    // again as the start of the upward search (105, 105, 106). When the whole range is busy, the
    // port just above high is returned without a probe, except above 65535, where none exists. An
    // upside-down range or bounds past 65535 are returned or refused without any probe.
    const Case cases[] = {
        {"no range: first free from 30000", 0, 0, 0, {}, 30000, {30000}},
        {"no range, 30000 busy", 0, 0, 0, {30000}, 30001, {30000, 30001}},
        {"single port free", 8080, 8080, 0, {}, 8080, {8080}},
        {"single port busy: one above, untried", 8080, 8080, 0, {8080}, 8081, {8080}},
        {"previous port free wins over lower ports", 100, 110, 105, {}, 105, {105}},
        {"previous port busy: search starts there", 100, 110, 105, {105}, 106, {105, 105, 106}},
        {"previous port outside the range is ignored", 100, 110, 90, {}, 100, {100}},
        {"upside-down range: low, untried", 200, 100, 0, {}, 200, {}},
        {"whole range busy", 100, 101, 0, {100, 101}, 102, {100, 101}},
        {"range ending at 65535 all busy fails", 65535, 65535, 0, {65535}, std::nullopt, {65535}},
        {"default high only", 39999, 0, 0, {39999, 40000}, 40001, {39999, 40000}},
        {"stored bounds beyond the port numbers", 70000, 80000, 0, {}, std::nullopt, {}},
        {"negative low tries real ports only", -3, 2, 0, {1}, 2, {1, 2}},
    };
    for (const auto& c : cases) {
        noxa::TunnelRule rule;
        rule.localLowPort = c.low;
        rule.localHighPort = c.high;
        rule.localPort = c.previous;
        std::vector<uint16_t> tried;
        // The probe returns true for a free port; every call is logged in tried.
        const auto port = noxa::chooseTunnelPort(rule, [&](uint16_t p) {
            tried.push_back(p);
            return c.busy.count(p) == 0;
        });
        EXPECT_EQ(port, c.expected) << c.what;
        EXPECT_EQ(tried, c.tried) << c.what;
    }
}
