/*
 * Tests VersionComparator's comparison of dotted versions and the padding of their parts, then the
 * flatMap and firstObjectPassingTest helpers of ArrayUtils. The Value type nests lists to any
 * depth, which shows that flatMap keeps flattening list results.
 */
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "console/common/ArrayUtils.h"
#include "console/common/VersionComparator.h"

using console::VersionComparator;

TEST(VersionComparator, ComparesTheFirstThreeNumericParts) {
    struct Case {
        std::string a, b;
        bool greater, greaterOrEqual;
    };
    const std::vector<Case> cases = {
        {"6.2", "6.1.9", true, true},
        {"6.2.0", "6.2", false, true},
        {"6.2", "6.2.0", false, true},
        {"10.0.0", "9.9.9", true, true},
        {"9.9.9", "10.0.0", false, false},
        {"1.2.3.9", "1.2.3.1", false, true},
        {"", "0.0.1", false, false},
        {"", "0.0.0", false, true},
        {"7.1.3-beta", "7.1.2", true, true},
        {"x.y", "0.0", false, true},
        {"99999999999999999999999.0", "18446744073709551614.0", true, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(VersionComparator::isVersion(c.a, c.b), c.greater) << c.a << " > " << c.b;
        EXPECT_EQ(VersionComparator::isVersion(c.a, c.b, VersionComparator::OrEqual), c.greaterOrEqual)
            << c.a << " >= " << c.b;
    }
    // Short lists are padded with "0" to three parts, and longer lists are kept whole, not cut.
    EXPECT_EQ(VersionComparator::normaliseValuesFromArray({"7"}), (std::vector<std::string>{"7", "0", "0"}));
    EXPECT_EQ(VersionComparator::normaliseValuesFromArray({"1", "2", "3", "4"}),
              (std::vector<std::string>{"1", "2", "3", "4"}));
}

namespace {

// A text or a list of values, as the lists that views pass around.
struct Value {
    // A text leaf or a list of further values, so nesting can go to any depth.
    std::variant<std::string, std::vector<Value>> content;
};

}  // namespace

TEST(ArrayUtils, FlatMapFlattensListResultsThroughTheBlockAtEveryDepth) {
    const std::vector<Value> items = {
        Value{std::vector<Value>{Value{"a"}, Value{std::vector<Value>{Value{"b"}}}}},
        Value{"c"},
    };
    std::vector<std::string> seen;
    // A list result is fed back through the block, so the block sees every leaf in order and the
    // result holds only leaves.
    const auto flat = console::flatMap(items, [&](const Value& v) -> console::FlatMapResult<Value> {
        if (const auto* list = std::get_if<std::vector<Value>>(&v.content)) return *list;
        seen.push_back(std::get<std::string>(v.content));
        return v;
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "b", "c"}));
    ASSERT_EQ(flat.size(), 3u);
    for (size_t i = 0; i < flat.size(); ++i) EXPECT_EQ(std::get<std::string>(flat[i].content), seen[i]);
}

TEST(ArrayUtils, FirstObjectPassingTestStopsAtTheFirstMatch) {
    EXPECT_EQ(console::firstObjectPassingTest(std::vector<int>{}, [](int) { return true; }), std::nullopt);
    int asked = 0;
    // The count shows the search stops at 4, the second element, without asking about 6 or 8.
    const auto found = console::firstObjectPassingTest(std::vector<int>{1, 4, 6, 8}, [&](int n) {
        ++asked;
        return n % 2 == 0;
    });
    EXPECT_EQ(found, 4);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(console::firstObjectPassingTest(std::vector<int>{1, 3}, [](int n) { return n > 5; }), std::nullopt);
}
