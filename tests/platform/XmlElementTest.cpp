/*
 * Tests parsing XML into elements: child lists, lookup by name, attributes, text values and XPath
 * queries that return nodes. Malformed or non-node expressions yield nothing, and a document
 * declaring an external entity must not bring in the referenced file's content.
 */
#include <gtest/gtest.h>

#include "platform/XmlElement.h"

using platform::XmlElement;

TEST(XmlElement, PathQueriesChildrenAndAttributes) {
    const auto root = XmlElement::parse(
        "<servers><server id=\"a\"><host>gw1</host></server><server id=\"b\"><host>gw2</host></server>"
        "<note>n</note></servers>");
    ASSERT_TRUE(root.has_value());
    EXPECT_EQ(root->children().size(), 3u);
    const auto servers = root->elementsForName("server");
    ASSERT_EQ(servers.size(), 2u);
    EXPECT_EQ(servers[1].attribute("id"), "b");
    EXPECT_FALSE(servers[1].attribute("missing").has_value());
    // stringValue gives the text of descendants, here the nested host element.
    EXPECT_EQ(servers[0].stringValue(), "gw1");

    const auto hosts = root->nodesForXPath("server/host");
    ASSERT_EQ(hosts.size(), 2u);
    EXPECT_EQ(hosts[1].stringValue(), "gw2");
    const auto ids = root->nodesForXPath("//server[host='gw2']/@id");
    ASSERT_EQ(ids.size(), 1u);
    EXPECT_EQ(ids[0].stringValue(), "b");
    EXPECT_TRUE(root->nodesForXPath("///[").empty());
    // count() evaluates to a number rather than nodes, so the result is empty.
    EXPECT_TRUE(root->nodesForXPath("count(server)").empty());
}

TEST(XmlElement, ExternalEntitiesAreNeitherLoadedNorExpanded) {
    const auto root = XmlElement::parse(
        "<!DOCTYPE r [<!ENTITY secret SYSTEM \"file:///etc/passwd\">]><r>&secret;</r>");
    ASSERT_TRUE(root.has_value());
    EXPECT_EQ(root->stringValue().find("root:"), std::string::npos);
}
