// The back end's answers to the session-transfer pages: an XML document with
// a hexadecimal return code and, for the list, the global-queue switch and
// the departments and technicians the session may go to. The client reads
// the body as Windows-1252; this reads that text as the window does.
//
// Input: the answer's body.

#include <string>

#include "FuzzTarget.h"
#include "noxautils/strings/TextEncoding.h"
#include "noxautils/xml/VuSimpleXML.h"
#include "viewer/app/dialogs/TransferSessionAnswer.h"
#include "viewer/app/config/VuLanguage.h"

namespace {

// Depth counts from the root at 0: headings hang at depth 1 and destinations at depth 2, and
// nothing deeper is allowed.
void checkNode(const viewer::NoxaTransferSessionNode& node, int depth) {
    using Answer = viewer::TransferSessionAnswer;
    fuzz::check(depth <= 2, "the tree is deeper than its headings");
    fuzz::check(node.children.size() <= Answer::kMaxDestinations, "more destinations than the cap");
    // Headings are exempt from the name cap, which applies only to department and technician
    // names.
    fuzz::check(node.name.size() <= Answer::kMaxTextBytes || node.type == viewer::NoxaTransferSessionNode::kHeading,
                "a destination's name is longer than the cap");
    fuzz::check(node.identifier.size() <= Answer::kMaxTextBytes, "an identifier is longer than the cap");
    // The node types are ordered so that kTechnician is the highest valid value.
    fuzz::check(node.type <= viewer::NoxaTransferSessionNode::kTechnician, "an unknown node type");
    for (const auto& child : node.children) checkNode(*child, depth + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The static initialiser runs once per process, on the first input, emptying the language
    // table before any answer is read.
    static const bool keysAsTexts = [] {
        viewer::VuLanguage::setStrings({});
        return true;
    }();
    (void)keysAsTexts;
    const auto text = noxa::decodeText(noxa::ByteView(data, size), noxa::TextEncoding::WindowsCP1252);
    // Unlike the queue target, this one requires Windows-1252 to accept every byte sequence,
    // because the dereference below has no fallback.
    fuzz::check(text.has_value(), "Windows-1252 refused bytes");
    const auto answer = viewer::TransferSessionAnswer::read(*text);
    // A successful answer must come with a parsed document; a failed one may or may not have one.
    fuzz::check(!answer.succeeded() || answer.root.has_value(), "success without a document");
    // The tree is built even with no document, from a null root, so the empty case is checked too.
    const auto tree = viewer::buildTransferSessionTree(answer.root ? &*answer.root : nullptr);
    // Whatever the answer holds, the root must have at most three entries.
    fuzz::check(tree->children.size() <= 3, "the root holds more than its three entries");
    checkNode(*tree, 0);
    return 0;
}

std::vector<fuzz::Seed> fuzz::seeds() {
    using Entries = std::vector<std::pair<std::string, std::string>>;
    // Builds each seed with the XML writer. An empty "global" leaves that node out entirely, while
    // the department and tech lists are always written, even when empty.
    const auto answer = [](const std::string& retcode, const std::string& global, const Entries& departments,
                           const Entries& techs) {
        noxa::VuSimpleXML xml;
        xml.AddHeader();
        xml.AddNode("response");
        xml.AddNodeValue("retcode", retcode);
        if (!global.empty()) xml.AddNodeValue("global", global);
        xml.AddNode("departments");
        for (const auto& [id, name] : departments) {
            xml.AddNode("department");
            xml.AddNodeValue("id", id);
            xml.AddNodeValue("name", name);
            xml.CloseNode("department");
        }
        xml.CloseNode("departments");
        xml.AddNode("techs");
        for (const auto& [id, name] : techs) {
            xml.AddNode("tech");
            xml.AddNodeValue("id", id);
            xml.AddNodeValue("name", name);
            xml.CloseNode("tech");
        }
        xml.CloseNode("techs");
        xml.CloseNode("response");
        return noxa::bytesCopyOf(xml.getXMLText());
    };
    // The seeds cover a code without the "0x" prefix, a code that is not hex, a refusal, empty
    // lists, and global values "1", "0", "yes" and "true".
    return {
        {"list", answer("0x00000001", "1", {{"11", "Support"}, {"12", "Billing"}}, {{"42", "Ann"}})},
        {"no-global", answer("1", "0", {}, {{"42", "Ann"}, {"43", "Bert"}})},
        {"transfer-done", answer("0x00000001", "", {}, {})},
        {"refused", answer("0x00000002", "yes", {{"1", "x"}}, {})},
        {"not-hex", answer("zz", "true", {}, {})},
    };
}
