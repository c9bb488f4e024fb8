/*
 * Checks the tag readers on a parsed element. A value comes from exactly one direct child of that
 * name; a nested child of the same name doesn't count. A missing or repeated tag, or a negative or
 * non-numeric number, gives the caller's default, and an unparsable document gives no element.
 */
#include <gtest/gtest.h>

#include "noxautils/xml/XmlElementTags.h"

using noxa::safe_elementFromXMLString;

TEST(XmlElementTags, ReadingsTakeTheSingleDirectChildOrTheDefault) {
    const auto root = safe_elementFromXMLString(
        "<?xml version=\"1.0\" encoding=\"windows-1252\"?>"
        "<r><name>caf\xC3\xA9</name><port> 443</port><big>99999999999</big><twice>1</twice><twice>2</twice>"
        "<deep><name>inner</name></deep><neg>-1</neg><word>x1</word></r>",
        "XmlElementTagsTest");
    ASSERT_TRUE(root.has_value());
    EXPECT_EQ(root->name(), "r");
    // The two escaped bytes come back unchanged even though the declaration names windows-1252;
    // the nested <name> under <deep> is not counted against the direct one.
    EXPECT_EQ(noxa::textForTag(*root, "name", "-"), "caf\xC3\xA9") << "UTF-8 text whatever the declaration says";
    // Two <twice> children make the tag ambiguous, so the default comes back.
    EXPECT_EQ(noxa::textForTag(*root, "twice", "-"), "-");
    EXPECT_EQ(noxa::textForTag(*root, "missing", "-"), "-");
    EXPECT_EQ(noxa::uIntegerForTag(*root, "port", 1), 443u);
    EXPECT_EQ(noxa::uIntegerForTag(*root, "big", 1), 99999999999u);
    // 99999999999 is past the 32-bit range, so the 32-bit reader pins it to UINT32_MAX instead of
    // taking the default.
    EXPECT_EQ(noxa::unsignedIntForTag(*root, "big", 1), UINT32_MAX);
    EXPECT_EQ(noxa::unsignedIntForTag(*root, "neg", 1), 1u);
    EXPECT_EQ(noxa::unsignedIntForTag(*root, "word", 1), 1u);
    EXPECT_EQ(noxa::unsignedIntForTag(*root, "twice", 1), 1u);
}

TEST(XmlElementTags, InvalidDocumentsGiveNothing) {
    EXPECT_FALSE(safe_elementFromXMLString("<r><a></r>", "XmlElementTagsTest").has_value());
    EXPECT_FALSE(safe_elementFromXMLString("", "XmlElementTagsTest").has_value());
    EXPECT_FALSE(safe_elementFromXMLString("just text", "XmlElementTagsTest").has_value());
}
