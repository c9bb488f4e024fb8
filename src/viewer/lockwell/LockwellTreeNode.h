#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace viewer {

// One node of the technician's password-manager contents: the root, a
// client, a folder or a password entry ("secret"). A node holds no password;
// the clear password of an entry is fetched on demand.
//
// Children are owned (shared, so that a copy with children shares them);
// the parent link does not own. The tree is never sorted: children keep the
// order they were added in.
//
// Threads: main thread only.
class LockwellTreeNode {
public:
    enum NodeType : int32_t { Client = 1, Folder = 2, Secret = 3 };

    static constexpr const char* kRootClientID = "-1";
    static constexpr const char* kRootName = "Secrets";

    // (init) The root of a new tree.
    static std::shared_ptr<LockwellTreeNode> init();
    static std::shared_ptr<LockwellTreeNode> initWithClient(std::string clientID, std::string clientName);
    static std::shared_ptr<LockwellTreeNode> initWithFolderWithClientID(std::string clientID, std::string folderID,
                                                                        std::string folderName,
                                                                        std::string folderParentID);
    struct SecretData {
        std::string secretID;
        std::string secretName;
        std::string secretUsername;
        std::string secretType;
        std::string secretNote;
        std::string secretURL;
        std::optional<std::chrono::system_clock::time_point> lastModified;
        std::string clientID;
        std::string clientName;
        std::string folderID;
        std::string folderName;
    };
    static std::shared_ptr<LockwellTreeNode> initWithSecret(SecretData data);
    // A copy of the node's kind, texts, date, root flag and mark, without a
    // parent; with `includeChildren` it holds the source's children
    // themselves (their parent links still name the source).
    static std::shared_ptr<LockwellTreeNode> initWithNodeData(const LockwellTreeNode& source, bool includeChildren);

    // Names this node as the child's parent and appends the child.
    void addChildNode(const std::shared_ptr<LockwellTreeNode>& child);
    // Nodes between this one and its tree's root (0 for a root).
    size_t depth() const;

    bool isRoot = false;
    bool selected = false;
    bool expanded = false;
    bool filterMatch = false;
    int32_t nodeType = Client;
    std::string clientID;
    std::string clientName;
    std::string folderID;
    std::string folderName;
    std::string folderParentID;
    std::string secretID;
    std::string secretName;
    std::string secretUsername;
    std::string secretType;
    std::string secretNote;
    std::string secretURL;
    // None for clients and folders, and for a secret whose date is unknown.
    std::optional<std::chrono::system_clock::time_point> secretLastUpdated;
    std::vector<std::shared_ptr<LockwellTreeNode>> childNodes;
    LockwellTreeNode* parentNode = nullptr;
};

}  // namespace viewer
