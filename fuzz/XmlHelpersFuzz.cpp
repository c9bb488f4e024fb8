// The XML readers that peer texts go through: the tag finders of the
// protocol's flat texts (agent packets, gateway lines, discovery answers),
// the tag reader of configuration documents from the back end, and the
// parsed documents of the back-end answers with their child-element
// readings.
//
// Input: a byte choosing the tag asked for, then the text.

#include <array>

#include "FuzzTarget.h"
#include "noxautils/xml/NoxaXMLReader.h"
#include "noxautils/xml/VuSimpleXML.h"
#include "noxautils/xml/XmlElementTags.h"
#include "platform/XmlElement.h"

namespace {

using noxa::VuSimpleXML;

// Tags the product asks for, in their cases.
constexpr std::array<std::string_view, 8> kTags = {"port", "AVAILABLE", "sessioninfo", "AUTH_TYPE",
                                                   "magicid", "server", "ip", "a"};

// Reads every node of a parsed document down to a bounded depth.
void walk(const platform::XmlElement& element, int depth) {
    // Every accessor is called on each node and the results are thrown away. The port readers fall
    // back to 7.
    element.name();
    element.stringValue();
    element.attribute("id");
    noxa::textForTag(element, "name", "");
    noxa::uIntegerForTag(element, "port", 7);
    noxa::unsignedIntForTag(element, "port", 7);
    // Starting at depth 8 reads the root and at most eight levels below it, which keeps deep
    // documents from recursing without bound.
    if (depth == 0) return;
    for (const auto& child : element.children()) walk(child, depth - 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input input(data, size);
    // The first byte picks one of the eight tags, so 0 asks for "port" and 7 asks for "a".
    const std::string_view tag = kTags[input.byte() % kTags.size()];
    const std::string_view text = fuzz::textOf(input.rest());

    // A found value must be a view into the text itself, lying between its first and last byte.
    const auto match = VuSimpleXML::matchTag(text, tag);
    if (match.value) {
        fuzz::check(match.found, "a value without its tag");
        fuzz::check(match.value->data() >= text.data() && match.value->data() + match.value->size() <= text.data() + text.size(),
                    "a value outside the text");
    }
    std::string value;
    int32_t number = 0;
    bool flag = false;
    // Called for their parsing only; the values they fill are not checked.
    VuSimpleXML::FindVariableString(text, tag, value, "default", true);
    VuSimpleXML::FindVariableInt(text, tag, number, -1);
    VuSimpleXML::FindVariableBool(text, tag, flag, true);
    // A tag's inner text is taken from the text, so it can be no longer than the text.
    const std::string nested = VuSimpleXML::XMLStringWithTag(text, tag);
    fuzz::check(nested.size() <= text.size(), "a value longer than its text");

    noxa::NoxaXMLReader reader{std::string(text)};
    reader.containsTag(tag);
    reader.stringValueForTag(tag, "default", true);
    reader.boolValueForTag(tag, false);
    reader.intValueForTag(tag, -1);
    reader.integerValueForTag(tag, -1);
    // Descends into the same tag again and again, replacing the reader each time. Requiring each
    // inner text to be shorter than its parent, or empty, is what keeps this descent from running
    // forever.
    for (auto inner = reader.xmlReaderForTag(tag); inner; inner = inner->xmlReaderForTag(tag)) {
        fuzz::check(inner->xmlString().size() < reader.xmlString().size() || inner->xmlString().empty(),
                    "a tag's value as long as its text");
        reader = *inner;
    }

    // Only text that parses into a document is walked, searched by tag and queried by path.
    if (const auto root = noxa::safe_elementFromXMLString(text, "XmlHelpersFuzz")) {
        walk(*root, 8);
        root->elementsForName(tag);
        root->nodesForXPath("//server/ips/ip");
    }
    return 0;
}

// Builds the "document" seed with the same writer, so the seed has that writer's layout. Nodes are
// closed in the reverse of their opening order.
std::vector<fuzz::Seed> fuzz::seeds() {
    noxa::VuSimpleXML document;
    document.AddHeader();
    document.AddNode("response");
    document.AddNodeValue("valid", "1");
    document.AddNode("servers");
    document.AddNode("server");
    document.AddNodeValue("name", "gw-east");
    document.AddNodeValue("port", "443");
    document.AddNode("ips");
    document.AddNodeValue("ip", "192.168.1.20");
    document.CloseNode("ips");
    document.CloseNode("server");
    document.CloseNode("servers");
    document.CloseNode("response");

    // The byte is an index into kTags: 0 is "port", 1 "AVAILABLE", 3 "AUTH_TYPE", 5 "server", 6
    // "ip" and 7 "a".
    const auto seed = [](const char* name, uint8_t tag, std::string_view text) {
        fuzz::Records input;
        input.byte(tag).text(text);
        return fuzz::Seed{name, input.take()};
    };
    // The "empty-element" seed differs from its tag only in case, and the "nested-same-tag" seed
    // repeats one tag inside itself.
    return {
        seed("discovery-answer", 0, "<answer><port>43001</port></answer>"),
        seed("gateway-information", 1, "<AVAILABLE>1</AVAILABLE><TCP>1</TCP><AVAILABLE>2</AVAILABLE>"),
        seed("nested-same-tag", 7, "<a>x<a>y</a>z</a>"),
        seed("empty-element", 3, "<auth_type/><AUTH_TYPE>2</auth_type>"),
        seed("document", 6, document.getXMLText()),
        seed("attributes-and-entities", 5,
             "<?xml version=\"1.0\"?><r id=\"1\"><server id=\"&amp;\"><name>a&lt;b</name><port> 12</port>"
             "</server><![CDATA[<x>]]></r>"),
    };
}
