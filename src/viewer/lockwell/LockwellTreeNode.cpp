/*
 * Builds the nodes of the password-manager tree. Each factory makes a fresh shared node and fills
 * only the fields of its kind, leaving the rest empty. The root is a client node under the fixed
 * root ID and name, marked as root, as a filter match and as expanded, so it shows and opens even
 * when a search matches nothing below it. Children are attached with addChildNode, which sets the
 * raw parent link that depth walks.
 */
#include "viewer/lockwell/LockwellTreeNode.h"

namespace viewer {

std::shared_ptr<LockwellTreeNode> LockwellTreeNode::init() {
    // The root reuses the client factory, so its nodeType is Client; isRoot is what tells it apart
    // from real clients.
    auto node = initWithClient(kRootClientID, kRootName);
    node->isRoot = true;
    node->filterMatch = true;
    node->expanded = true;
    return node;
}

std::shared_ptr<LockwellTreeNode> LockwellTreeNode::initWithClient(std::string clientID, std::string clientName) {
    auto node = std::make_shared<LockwellTreeNode>();
    node->nodeType = Client;
    node->clientID = std::move(clientID);
    node->clientName = std::move(clientName);
    return node;
}

std::shared_ptr<LockwellTreeNode> LockwellTreeNode::initWithFolderWithClientID(std::string clientID,
                                                                               std::string folderID,
                                                                               std::string folderName,
                                                                               std::string folderParentID) {
    auto node = std::make_shared<LockwellTreeNode>();
    node->nodeType = Folder;
    node->clientID = std::move(clientID);
    node->folderID = std::move(folderID);
    node->folderName = std::move(folderName);
    node->folderParentID = std::move(folderParentID);
    return node;
}

std::shared_ptr<LockwellTreeNode> LockwellTreeNode::initWithSecret(SecretData data) {
    auto node = std::make_shared<LockwellTreeNode>();
    node->nodeType = Secret;
    node->secretID = std::move(data.secretID);
    node->secretName = std::move(data.secretName);
    node->secretUsername = std::move(data.secretUsername);
    node->secretType = std::move(data.secretType);
    node->secretNote = std::move(data.secretNote);
    node->secretURL = std::move(data.secretURL);
    // A secret with no known date keeps secretLastUpdated empty.
    node->secretLastUpdated = data.lastModified;
    node->clientID = std::move(data.clientID);
    node->clientName = std::move(data.clientName);
    node->folderID = std::move(data.folderID);
    node->folderName = std::move(data.folderName);
    return node;
}

std::shared_ptr<LockwellTreeNode> LockwellTreeNode::initWithNodeData(const LockwellTreeNode& source,
                                                                     bool includeChildren) {
    auto node = std::make_shared<LockwellTreeNode>();
    node->isRoot = source.isRoot;
    node->filterMatch = source.filterMatch;
    node->nodeType = source.nodeType;
    node->clientID = source.clientID;
    node->clientName = source.clientName;
    node->folderID = source.folderID;
    node->folderName = source.folderName;
    node->folderParentID = source.folderParentID;
    node->secretID = source.secretID;
    node->secretName = source.secretName;
    node->secretUsername = source.secretUsername;
    node->secretType = source.secretType;
    node->secretNote = source.secretNote;
    node->secretURL = source.secretURL;
    node->secretLastUpdated = source.secretLastUpdated;
    // The child pointers are shared, not cloned, so the copy and the source hold the same child
    // objects. selected, expanded and parentNode keep their defaults in the copy.
    if (includeChildren) node->childNodes = source.childNodes;
    return node;
}

void LockwellTreeNode::addChildNode(const std::shared_ptr<LockwellTreeNode>& child) {
    // The parent link is a raw pointer and holds only while the parent object lives; the child's
    // owners are the shared pointers in childNodes.
    child->parentNode = this;
    childNodes.push_back(child);
}

size_t LockwellTreeNode::depth() const {
    size_t levels = 0;
    // Counts links up to the first node without a parent. For a secret under a folder under a
    // client under the root, this gives 3.
    for (const LockwellTreeNode* node = parentNode; node; node = node->parentNode) ++levels;
    return levels;
}

}  // namespace viewer
