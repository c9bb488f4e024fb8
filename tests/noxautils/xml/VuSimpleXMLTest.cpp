/*
 * Checks VuSimpleXML. The builder appends literal text with no escaping, and the static finders
 * search the plain text for the first opening tag and the first closing tag. FindVariableString
 * matches tag names in any case, and FindVariableInt and FindVariableBool read values through the
 * same matching. XMLStringWithTag matches case exactly and pairs nested tags of the same name.
 */
#include <gtest/gtest.h>

#include "noxautils/xml/VuSimpleXML.h"

using noxa::VuSimpleXML;

TEST(VuSimpleXML, BuilderAppendsTheExactTextWithALineBreakOnlyAfterValuePairs) {
    VuSimpleXML xml;
    // With no arguments, the header uses version 1.0 and encoding windows-1252.
    xml.AddHeader();
    xml.AddNode("Session");
    // The value is written as is, with no escaping, and only AddNodeValue appends a line break.
    xml.AddNodeValue("User", "a<b&\"c\"");
    xml.CloseNode("Session");
    EXPECT_EQ(xml.getXMLText(),
              "<?xml version=\"1.0\" encoding=\"windows-1252\"?><Session><User>a<b&\"c\"</User>\n</Session>");

    VuSimpleXML other;
    other.AddHeader("1.1", "UTF-8");
    EXPECT_EQ(other.getXMLText(), "<?xml version=\"1.1\" encoding=\"UTF-8\"?>");
}

TEST(VuSimpleXML, FindVariableStringMatchingRules) {
    struct Case {
        const char* text;
        const char* name;
        bool lower;
        bool found;
        const char* value;
    };
    const Case cases[] = {
        // Tag case does not matter; the value keeps its case unless asked.
        {"<PORT>AbC</PORT>", "port", false, true, "AbC"},
        {"<Port>AbC</pORT>", "PORT", true, true, "abc"},
        // The first opening and the first closing tag of the whole text.
        {"<a>1</a><a>2</a>", "a", false, true, "1"},
        {"<a><a>x</a>y</a>", "a", false, true, "<a>x"},
        // A closing tag before the opening one: not found.
        {"</a><a>1", "a", false, false, "dflt"},
        // Only the empty element: found, with the default.
        {"<x><a/></x>", "a", false, true, "dflt"},
        {"<A/>", "a", false, true, "dflt"},
        // Attributes or blanks inside the tag are not the tag.
        {"<a >1</a>", "a", false, false, "dflt"},
        {"<a id=\"1\">1</a>", "a", false, false, "dflt"},
        // Empty content is a value; values are not unescaped.
        {"<a></a>", "a", false, true, ""},
        {"<a>&amp;</a>", "a", false, true, "&amp;"},
        {"", "a", false, false, "dflt"},
    };
    for (const auto& c : cases) {
        // value starts as "stale", so every case proves the finder writes it, including the
        // default "dflt" when nothing is found.
        std::string value = "stale";
        EXPECT_EQ(VuSimpleXML::FindVariableString(c.text, c.name, value, "dflt", c.lower), c.found) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
}

TEST(VuSimpleXML, FindVariableIntTakesTheLeadingInteger) {
    struct Case {
        const char* text;
        bool found;
        int32_t value;
    };
    const Case cases[] = {
        {"<n/>", true, 0},
        {"<n>123abc</n>", true, 123},
        {"<n> -42</n>", true, -42},
        {"<n>abc</n>", true, 0},
        {"<n>99999999999</n>", true, INT32_MAX},
        {"<n>-99999999999</n>", true, INT32_MIN},
        {"<m>5</m>", false, 7},
    };
    for (const auto& c : cases) {
        // Starting at -1 shows the value is overwritten in every case.
        int32_t value = -1;
        EXPECT_EQ(VuSimpleXML::FindVariableInt(c.text, "n", value, 7), c.found) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
}

TEST(VuSimpleXML, FindVariableBoolIsTrueOnlyForTrueOrExactlyOne) {
    struct Case {
        const char* text;
        bool found;
        bool value;
    };
    const Case cases[] = {
        {"<b>true</b>", true, true}, {"<b>TrUe</b>", true, true}, {"<b>1</b>", true, true},
        {"<b>yes</b>", true, false}, {"<b> 1</b>", true, false}, {"<b/>", true, false},
        {"<c>1</c>", false, true},
    };
    for (const auto& c : cases) {
        // value starts opposite to the expected result, so each case proves a write. An empty
        // element gives false despite the true default, which only the missing tag returns.
        bool value = !c.value;
        EXPECT_EQ(VuSimpleXML::FindVariableBool(c.text, "b", value, true), c.found) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
}

TEST(VuSimpleXML, XMLStringWithTagCountsNestedElementsOfTheSameTag) {
    // Opening and closing tags of the same name are counted, so the inner pair stays inside the
    // result "1<a>2</a>3".
    EXPECT_EQ(VuSimpleXML::XMLStringWithTag("<r><a>1<a>2</a>3</a>4</r>", "a"), "1<a>2</a>3");
    EXPECT_EQ(VuSimpleXML::XMLStringWithTag("<a>x</a><a>y</a>", "a"), "x");
    // Elements before the one searched for are skipped, so only TCP's content comes back.
    EXPECT_EQ(VuSimpleXML::XMLStringWithTag("<AVAILABLE>1</AVAILABLE><TCP>1</TCP>", "TCP"), "1");
    // Case as written; no closing tag; empty inputs.
    EXPECT_EQ(VuSimpleXML::XMLStringWithTag("<A>x</A>", "a"), "");
    EXPECT_EQ(VuSimpleXML::XMLStringWithTag("<a>x", "a"), "");
    // The inner pair closes, but the outer opening tag is never balanced, so the result is empty.
    EXPECT_EQ(VuSimpleXML::XMLStringWithTag("<a><a>x</a>", "a"), "");
    EXPECT_EQ(VuSimpleXML::XMLStringWithTag("", "a"), "");
    EXPECT_EQ(VuSimpleXML::XMLStringWithTag("<a>x</a>", ""), "");
}
