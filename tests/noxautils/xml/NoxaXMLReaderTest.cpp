/*
 * Checks NoxaXMLReader lookups. Tag names match in any case, and the lowercase flag lowers both
 * the value and the default. An empty element gives the default, while empty content gives "".
 * Booleans read true or 1 and false or 0 in any case, and numbers are scanned with a sign and
 * saturate at the 32- or 64-bit bounds. xmlReaderForTag gives a reader over an element's inner
 * text.
 */
#include <gtest/gtest.h>

#include "noxautils/xml/NoxaXMLReader.h"

using noxa::NoxaXMLReader;

TEST(NoxaXMLReader, StringValuesFollowTheFinderRules) {
    const NoxaXMLReader reader("<Name>Ann Lee</Name><EMPTY/><late></late>");
    EXPECT_EQ(reader.stringValueForTag("name", "none"), "Ann Lee");
    EXPECT_EQ(reader.stringValueForTag("NAME", "none", true), "ann lee");
    // Lowercasing also applies to the default, so "NONE" comes back as "none".
    EXPECT_EQ(reader.stringValueForTag("missing", "NONE", true), "none");
    EXPECT_EQ(reader.stringValueForTag("late", "none"), "");

    std::string value;
    // A self-closing element counts as found but gives the default.
    EXPECT_TRUE(reader.internalStringValueForTag("empty", &value, "dflt"));
    EXPECT_EQ(value, "dflt");
    EXPECT_TRUE(reader.containsTag("EMPTY"));
    EXPECT_FALSE(reader.containsTag("missing"));
}

TEST(NoxaXMLReader, BooleanReadingsFallBackToTheDefault) {
    struct Case {
        const char* text;
        bool defaultValue;
        bool result;
    };
    // "yes" and " 1" with its leading blank give false, which is also their default, while an
    // empty or self-closing element with a true default gives true.
    const Case cases[] = {
        {"<b>TRUE</b>", false, true}, {"<B>true</B>", false, true}, {"<b>1</b>", false, true},
        {"<b>False</b>", true, false}, {"<b>0</b>", true, false},
        {"<b>yes</b>", false, false}, {"<b> 1</b>", false, false}, {"<b></b>", true, true},
        {"<b/>", true, true}, {"", false, false}, {"", true, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NoxaXMLReader(c.text).boolValueForTag("b", c.defaultValue), c.result) << c.text;
    }
}

TEST(NoxaXMLReader, IntegerReadingsScanASignedNumberOrGiveTheDefault) {
    struct Case {
        const char* value;
        int32_t result;
    };
    // Leading blanks and a sign are accepted and trailing junk is ignored. No digits at all gives
    // the default 99, and 3000000000 saturates at INT32_MAX.
    const Case cases[] = {{"42", 42},    {"  -7", -7},        {"+5x", 5},          {"x5", 99},
                          {"", 99},      {"-", 99},           {"3000000000", INT32_MAX}};
    for (const auto& c : cases) {
        const NoxaXMLReader reader(std::string("<n>") + c.value + "</n>");
        EXPECT_EQ(reader.intValueForTag("n", 99), c.result) << c.value;
    }
    EXPECT_EQ(NoxaXMLReader("<n>3000000000</n>").integerValueForTag("n", 0), 3000000000);
    // integerValueForTag is 64-bit: it keeps 3000000000 whole and saturates a value below
    // INT64_MIN at INT64_MIN.
    EXPECT_EQ(NoxaXMLReader("<n>-9223372036854775809</n>").integerValueForTag("n", 0), INT64_MIN);
    EXPECT_EQ(NoxaXMLReader("").integerValueForTag("n", -3), -3);
}

TEST(NoxaXMLReader, NestedReaderReadsTheTagsValue) {
    const NoxaXMLReader reader("<Outer><Inner>v</Inner></Outer>");
    const auto outer = reader.xmlReaderForTag("outer");
    ASSERT_TRUE(outer.has_value());
    EXPECT_EQ(outer->xmlString(), "<Inner>v</Inner>");
    EXPECT_EQ(outer->stringValueForTag("inner", ""), "v");
    EXPECT_FALSE(reader.xmlReaderForTag("missing").has_value());
    // An empty element gives no inner reader.
    EXPECT_FALSE(NoxaXMLReader("<e/>").xmlReaderForTag("e").has_value());
}
