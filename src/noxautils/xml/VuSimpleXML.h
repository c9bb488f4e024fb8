#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace noxa {

// The small XML-like texts of the session protocol, the back-end answers and
// the configuration files: flat runs of elements read by plain text search.
//
// The builder appends exactly the text of each operation and inserts names
// and values as given, without escaping "<", "&" or quotes; callers that put
// outside text into a document escape it first. It never encodes: the caller
// converts the text to the encoding its header names.
//
// The finders match tags without regard to ASCII case and take the value
// between the first opening tag "<name>" and the first closing tag
// "</name>" of the whole text, which must come after it; failing that, an
// empty element "<name/>" still counts as present, with no value.
//
// A builder belongs to the thread that uses it; the finders keep no state.
class VuSimpleXML {
public:
    const std::string& getXMLText() const { return XML; }

    // <?xml version="1.0" encoding="windows-1252"?>
    void AddHeader();
    void AddHeader(std::string_view version, std::string_view encoding);
    // <name>
    void AddNode(std::string_view name);
    // <name>value</name> and a line break
    void AddNodeValue(std::string_view name, std::string_view value);
    // </name>
    void CloseNode(std::string_view name);

    // How a tag occurs in a text: `found` when either the element or an
    // empty element occurs; `value` (a view into the text) only for the
    // element.
    struct TagMatch {
        bool found = false;
        std::optional<std::string_view> value;
    };
    static TagMatch matchTag(std::string_view text, std::string_view name);

    // True when the tag occurs; `value` is its content (lower-cased when
    // asked), or `defaultValue` when it is absent or an empty element.
    static bool FindVariableString(std::string_view text, std::string_view name, std::string& value,
                                   std::string_view defaultValue, bool convertToLowerCase);
    // The content's leading integer (0 when it has none, saturated when out
    // of range), or `defaultValue` when the tag is absent.
    static bool FindVariableInt(std::string_view text, std::string_view name, int32_t& value, int32_t defaultValue);
    // True for a content of "TRUE" in any case or exactly "1", false for
    // any other content, `defaultValue` when the tag is absent.
    static bool FindVariableBool(std::string_view text, std::string_view name, bool& value, bool defaultValue);

    // The content of the first element of `tag` (case as written), nested
    // elements of the same tag counted; "" when there is none.
    static std::string XMLStringWithTag(std::string_view text, std::string_view tag);

private:
    std::string XML;
};

}  // namespace noxa
