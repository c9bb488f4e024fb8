#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace viewer {

// One node of the session-transfer tree: a heading, the global queue, a
// department or a technician, with its children in the back end's order.
struct NoxaTransferSessionNode {
    static constexpr uint64_t kHeading = 0;
    static constexpr uint64_t kGlobalQueue = 1;
    static constexpr uint64_t kDepartment = 2;
    static constexpr uint64_t kTechnician = 3;
    // The identifier the global queue is transferred to.
    static constexpr const char* kGlobalQueueIdentifier = "0";

    NoxaTransferSessionNode(uint64_t nodeType, std::string nodeName, std::string nodeIdentifier)
        : type(nodeType), name(std::move(nodeName)), identifier(std::move(nodeIdentifier)) {}

    // Replaces the children with `nodes`.
    void addChildren(std::vector<std::shared_ptr<NoxaTransferSessionNode>> nodes) { children = std::move(nodes); }

    uint64_t type;
    std::string name;
    std::string identifier;
    std::vector<std::shared_ptr<NoxaTransferSessionNode>> children;
};

}  // namespace viewer
