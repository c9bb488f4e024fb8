/*
 * Reads the back end's session-transfer answers and turns a list answer into the destinations
 * tree. read parses the text into a root element and takes the return code from a single "retcode"
 * child through scanHexInt. buildTransferSessionTree then walks that root, with destinations
 * collecting the department and technician nodes under their size limits. Each limit breach is
 * logged and the rest of the answer is still used.
 */
#include "viewer/app/dialogs/TransferSessionAnswer.h"

#include <limits>
#include <string>
#include <vector>

#include "noxautils/log/Log.h"
#include "noxautils/xml/XmlElementTags.h"
#include "viewer/app/config/VuLanguage.h"
#include "viewer/backend/LookupAnswer.h"

namespace viewer {

namespace log = noxa::log;

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool isBlankCharacter(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// One node per element at `path`, of `type`, named by its "name" and
// identified by its "id".
std::vector<std::shared_ptr<NoxaTransferSessionNode>> destinations(const platform::XmlElement& root,
                                                                   std::string_view path, uint64_t type) {
    std::vector<std::shared_ptr<NoxaTransferSessionNode>> nodes;
    const auto elements = root.nodesForXPath(path);
    for (const auto& element : elements) {
        // The limit counts kept nodes and is checked before each element, so skipped entries do
        // not use it up; with nothing skipped, the 5001st element ends the loop.
        if (nodes.size() == TransferSessionAnswer::kMaxDestinations) {
            log::error("NoxaTransferSessionWindowController::parseResponse - More than {} entries at {}; the rest "
                       "are left out",
                       TransferSessionAnswer::kMaxDestinations, path);
            break;
        }
        std::string name = noxa::textForTag(element, "name", "");
        std::string identifier = noxa::textForTag(element, "id", "");
        // Sizes are in bytes, so a name of exactly 1024 bytes passes and one of 1025 is skipped.
        if (name.size() > TransferSessionAnswer::kMaxTextBytes ||
            identifier.size() > TransferSessionAnswer::kMaxTextBytes) {
            log::error("NoxaTransferSessionWindowController::parseResponse - An entry at {} is longer than {} bytes; "
                       "left out",
                       path, TransferSessionAnswer::kMaxTextBytes);
            continue;
        }
        nodes.push_back(std::make_shared<NoxaTransferSessionNode>(type, std::move(name), std::move(identifier)));
    }
    return nodes;
}

}  // namespace

std::optional<uint32_t> scanHexInt(std::string_view text) {
    size_t at = 0;
    while (at < text.size() && isBlankCharacter(text[at])) ++at;
    // The prefix is skipped only when a hex digit follows it, so "0xg" reads just the 0 and
    // returns 0.
    if (at + 1 < text.size() && text[at] == '0' && (text[at + 1] == 'x' || text[at + 1] == 'X') &&
        at + 2 < text.size() && hexDigit(text[at + 2]) >= 0) {
        at += 2;
    }
    // Nothing hexadecimal after the blanks, as in " z", gives none.
    if (at >= text.size() || hexDigit(text[at]) < 0) return std::nullopt;
    uint64_t value = 0;
    for (; at < text.size() && hexDigit(text[at]) >= 0; ++at) {
        value = value * 16 + static_cast<uint64_t>(hexDigit(text[at]));
        // Clamping at each step keeps value at most 0xFFFFFFFF × 16 + 15, which fits in 64 bits. "
        // 1F" gives 31 and "100000000" gives 4294967295.
        if (value > std::numeric_limits<uint32_t>::max()) value = std::numeric_limits<uint32_t>::max();
    }
    return static_cast<uint32_t>(value);
}

TransferSessionAnswer TransferSessionAnswer::read(std::string_view responseText) {
    TransferSessionAnswer answer;
    answer.root = noxa::safe_elementFromXMLString(responseText, "NoxaTransferSessionWindowController");
    if (!answer.root) return answer;
    const auto codes = answer.root->elementsForName("retcode");
    // No "retcode" child or several of them leave the code unset, so succeeded is false.
    if (codes.size() == 1) answer.retcode = scanHexInt(codes.front().stringValue());
    return answer;
}

std::shared_ptr<NoxaTransferSessionNode> buildTransferSessionTree(const platform::XmlElement* root) {
    using Node = NoxaTransferSessionNode;
    auto tree = std::make_shared<Node>(Node::kHeading,
                                       VuLanguage::get("Rask_TEXT_VIEWER_TRANSFER_SESSION_FORM_TREE_ROOT_NODE_CAPTION"),
                                       std::string());
    // This is logged, then the childless heading comes back, so callers always get a tree.
    if (root == nullptr) {
        log::error("NoxaTransferSessionWindowController::parseResponse - Root XML is nil");
        return tree;
    }
    std::vector<std::shared_ptr<Node>> children;
    // The global queue node comes first and only when "global" reads as true; both headings are
    // added even when they are empty.
    if (booleanValue(noxa::textForTag(*root, "global", ""))) {
        children.push_back(std::make_shared<Node>(
            Node::kGlobalQueue, VuLanguage::get("Rask_TEXT_VIEWER_TRANSFER_SESSION_FORM_TREE_GLOBAL_NODE_CAPTION"),
            Node::kGlobalQueueIdentifier));
    }
    auto departments = std::make_shared<Node>(
        Node::kHeading, VuLanguage::get("Rask_TEXT_VIEWER_TRANSFER_SESSION_FORM_TREE_DEPARMENTS_NODE_CAPTION"),
        std::string());
    departments->addChildren(destinations(*root, "departments/department", Node::kDepartment));
    children.push_back(std::move(departments));
    auto technicians = std::make_shared<Node>(
        Node::kHeading, VuLanguage::get("Rask_TEXT_VIEWER_TRANSFER_SESSION_FORM_TREE_TECHS_NODE_CAPTION"),
        std::string());
    technicians->addChildren(destinations(*root, "techs/tech", Node::kTechnician));
    children.push_back(std::move(technicians));
    tree->addChildren(std::move(children));
    return tree;
}

}  // namespace viewer
