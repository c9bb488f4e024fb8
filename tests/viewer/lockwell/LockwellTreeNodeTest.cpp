/*
 * Tests the tree nodes that hold the password manager's clients, folders and secrets: the root's
 * fixed marks, copying a node with or without its children, and the order and parent links that
 * addChildNode keeps.
 */
#include <gtest/gtest.h>

#include "viewer/lockwell/LockwellTreeNode.h"

namespace {

using viewer::LockwellTreeNode;

TEST(LockwellTreeNodeTest, RootIsTheSecretsClientMarkedAndExpanded) {
    // The root is a client node with ID "-1" and the name "Secrets", the only node built with
    // these marks.
    const auto root = LockwellTreeNode::init();
    EXPECT_EQ(root->nodeType, LockwellTreeNode::Client);
    EXPECT_EQ(root->clientID, "-1");
    EXPECT_EQ(root->clientName, "Secrets");
    EXPECT_TRUE(root->isRoot);
    EXPECT_TRUE(root->filterMatch);
    EXPECT_TRUE(root->expanded);
    EXPECT_FALSE(root->selected);
    EXPECT_TRUE(root->childNodes.empty());
    EXPECT_EQ(root->parentNode, nullptr);
    const auto client = LockwellTreeNode::initWithClient("4", "Acme");
    // An ordinary client node starts with none of the root's marks set.
    EXPECT_FALSE(client->isRoot || client->filterMatch || client->expanded);
}

TEST(LockwellTreeNodeTest, CopyWithoutChildrenKeepsTextsDateAndMark) {
    const auto folder = LockwellTreeNode::initWithFolderWithClientID("4", "10", "Servers", "0");
    // A fixed time point lets the copied date be compared exactly.
    const auto date = std::chrono::system_clock::time_point(std::chrono::seconds(1700000000));
    const auto secret = LockwellTreeNode::initWithSecret(
        {"s1", "Router", "admin", "Login", "closet", "https://r.example", date, "4", "Acme", "10", "Servers"});
    folder->addChildNode(secret);
    secret->filterMatch = true;
    // A child under a secret is unusual, but it gives the copy with children something to share.
    secret->addChildNode(LockwellTreeNode::initWithClient("x", "odd child"));

    // Copying without children keeps every text, the date and the filter mark, but leaves the
    // parent link empty.
    const auto copy = LockwellTreeNode::initWithNodeData(*secret, false);
    EXPECT_EQ(copy->nodeType, LockwellTreeNode::Secret);
    EXPECT_EQ(copy->secretID, "s1");
    EXPECT_EQ(copy->secretName, "Router");
    EXPECT_EQ(copy->secretUsername, "admin");
    EXPECT_EQ(copy->secretType, "Login");
    EXPECT_EQ(copy->secretNote, "closet");
    EXPECT_EQ(copy->secretURL, "https://r.example");
    EXPECT_EQ(copy->clientID, "4");
    EXPECT_EQ(copy->clientName, "Acme");
    EXPECT_EQ(copy->folderID, "10");
    EXPECT_EQ(copy->folderName, "Servers");
    EXPECT_EQ(copy->secretLastUpdated, date);
    EXPECT_TRUE(copy->filterMatch);
    EXPECT_EQ(copy->parentNode, nullptr);
    EXPECT_TRUE(copy->childNodes.empty());

    // A copy with children shares them; they still name the source.
    const auto shared = LockwellTreeNode::initWithNodeData(*secret, true);
    ASSERT_EQ(shared->childNodes.size(), 1u);
    EXPECT_EQ(shared->childNodes[0], secret->childNodes[0]);
    EXPECT_EQ(shared->childNodes[0]->parentNode, secret.get());
}

TEST(LockwellTreeNodeTest, ChildrenKeepTheirOrderAndNameTheirParent) {
    const auto root = LockwellTreeNode::init();
    const char* names[] = {"Zeta", "Alpha", "Mid"};
    // Added out of alphabetical order, to show that children keep insertion order and are not
    // sorted.
    for (const char* name : names) root->addChildNode(LockwellTreeNode::initWithClient(name, name));
    ASSERT_EQ(root->childNodes.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(root->childNodes[i]->clientName, names[i]);
        EXPECT_EQ(root->childNodes[i]->parentNode, root.get());
        // A child of the root has depth 1, so depth counts the steps up to the root.
        EXPECT_EQ(root->childNodes[i]->depth(), 1u);
    }
}

}  // namespace
