/*
 * Tests NoxaSimpleJsonParser, which parses text into a root held by the parser and reads typed
 * members of an object item, with a default for anything missing, of another kind or unnamed.
 * Parsing rules covered: blank text resets the root to an empty object, a syntax error leaves no
 * root, and nesting deeper than kMaxDepth is refused.
 */
#include <gtest/gtest.h>

#include <string>

#include "noxautils/json/NoxaSimpleJsonParser.h"

using noxa::NoxaSimpleJsonParser;
using nlohmann::json;

TEST(NoxaSimpleJsonParser, ParseSetsTheRoot) {
    NoxaSimpleJsonParser parser;
    // Before any parse the root is an empty object.
    EXPECT_EQ(parser.JSONRoot(), json::object());
    EXPECT_TRUE(parser.parseJSON(R"({"a": [1, 2]})"));
    EXPECT_EQ(parser.JSONRoot(), json::parse(R"({"a": [1, 2]})"));

    for (const char* blank : {"", "   ", " \t"}) {
        // Blank text fails but resets a previous root to an empty object, unlike the syntax error
        // below, which leaves no root at all.
        EXPECT_FALSE(parser.parseJSON(blank));
        EXPECT_EQ(parser.JSONRoot(), json::object()) << '"' << blank << '"';
    }
    EXPECT_FALSE(parser.parseJSON("{\"a\": "));
    EXPECT_FALSE(parser.JSONRoot().has_value());
    // Getters given the missing root give their defaults.
    EXPECT_EQ(parser.getIntValue(parser.JSONRoot(), "a", -3), -3);

    // Any top-level value is a root; getters only read objects.
    EXPECT_TRUE(parser.parseJSON("[1]"));
    EXPECT_EQ(parser.getStringValue(parser.JSONRoot(), "a", "dflt"), "dflt");

    // Nesting beyond the cap is refused rather than parsed.
    const std::string deep = std::string(NoxaSimpleJsonParser::kMaxDepth + 1, '[') +
                             std::string(NoxaSimpleJsonParser::kMaxDepth + 1, ']');
    // kMaxDepth + 1 nested arrays exceed the cap by one level.
    EXPECT_FALSE(parser.parseJSON(deep));
    const std::string deepInString = "{\"a\": \"" + deep + "\"}";
    // The same brackets inside a string value are plain text and do not count toward the depth.
    EXPECT_TRUE(parser.parseJSON(deepInString));
}

TEST(NoxaSimpleJsonParser, TypedGettersReadMembers) {
    NoxaSimpleJsonParser parser;
    ASSERT_TRUE(parser.parseJSON(R"({
        "t": "true", "no": "no", "yes": "  +00Yes", "zero": "0", "one": 1, "off": 0, "yes2": true, "f": false,
        "n42": "42abc", "neg": " -17x", "none": "abc", "big": "99999999999", "small": "-99999999999",
        "float": 7.9, "negfloat": -7.9, "wide": 4294967301, "hugefloat": 1e20,
        "five": 5, "half": 2.5, "null": null, "list": [1, "x"], "obj": {"k": "v"}, "s": "text"
    })"));
    const auto root = parser.JSONRoot();

    struct BoolCase { const char* name; bool expected; };
    // "true" and "  +00Yes" read as true, "no" and "0" as false; numbers are true when non-zero,
    // so 2.5 is true.
    for (const auto& c : std::initializer_list<BoolCase>{{"t", true}, {"no", false}, {"yes", true}, {"zero", false},
                                                         {"one", true}, {"off", false}, {"yes2", true}, {"f", false},
                                                         {"half", true}}) {
        EXPECT_EQ(parser.getBooleanValue(root, c.name, !c.expected), c.expected) << c.name;
    }
    // Arrays, objects, null and absent members give the default, whichever it is.
    for (const char* other : {"list", "obj", "null", "absent"}) {
        EXPECT_TRUE(parser.getBooleanValue(root, other, true)) << other;
        EXPECT_FALSE(parser.getBooleanValue(root, other, false)) << other;
    }

    struct IntCase { const char* name; int32_t expected; };
    // Strings are read by their leading number after blanks ("42abc" gives 42, " -17x" gives -17,
    // no digits gives 0) and clamp at the int32 limits. Floats truncate toward zero (7.9 gives 7),
    // 1e20 clamps, and 4294967301 is 2^32 + 5, giving 5. true gives 1 and non-scalars give the
    // default.
    for (const auto& c : std::initializer_list<IntCase>{{"n42", 42}, {"neg", -17}, {"none", 0},
                                                        {"big", INT32_MAX}, {"small", INT32_MIN}, {"float", 7},
                                                        {"negfloat", -7}, {"wide", 5}, {"hugefloat", INT32_MAX},
                                                        {"yes2", 1}, {"list", -1}, {"null", -1}, {"absent", -1}}) {
        EXPECT_EQ(parser.getIntValue(root, c.name, -1), c.expected) << c.name;
    }

    struct TextCase { const char* name; const char* expected; };
    // Numbers become their shortest text, booleans 1 and 0, null "<null>", and arrays compact
    // JSON.
    for (const auto& c : std::initializer_list<TextCase>{{"s", "text"}, {"five", "5"}, {"half", "2.5"},
                                                         {"yes2", "1"}, {"f", "0"}, {"null", "<null>"},
                                                         {"list", R"([1,"x"])"}, {"absent", "dflt"}}) {
        EXPECT_EQ(parser.getStringValue(root, c.name, "dflt"), c.expected) << c.name;
    }

    const auto object = parser.getObjectItem(root, "obj");
    EXPECT_EQ(parser.getStringValue(object, "k", ""), "v");
    // A null member is returned as a null item; only an absent one gives no value.
    EXPECT_EQ(parser.getObjectItem(root, "null"), json(nullptr));
    EXPECT_FALSE(parser.getObjectItem(root, "absent").has_value());
}

TEST(NoxaSimpleJsonParser, InvalidItemsAndNamesGiveDefaults) {
    NoxaSimpleJsonParser parser;
    ASSERT_TRUE(parser.parseJSON(R"({"a": 1, " ": 2})"));
    const auto root = parser.JSONRoot();
    // An array item is not an object, so member getters on it give their defaults.
    const auto list = NoxaSimpleJsonParser::Item(json::array({1, 2}));
    EXPECT_EQ(parser.getIntValue(list, "a", 9), 9);
    // Both the empty name and " " give the default, even though " " is a key in the root.
    EXPECT_EQ(parser.getIntValue(root, "", 9), 9);
    EXPECT_EQ(parser.getIntValue(root, " ", 9), 9);
    EXPECT_EQ(parser.getStringValue(std::nullopt, "a", "d"), "d");
    EXPECT_FALSE(parser.getObjectItem(list, "a").has_value());
    EXPECT_TRUE(parser.getBooleanValue(root, "", true));
}
