#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/XmlElement.h"

namespace console {

// Reading the technician web service's answers: XML-like texts whose values
// stand between an opening and a closing tag of their name, found without
// regard to case (the first opening tag and the first closing tag after
// it), the value's case kept.

// The element's text; "" when it is missing, only an empty element, or
// its closing tag comes first.
std::string responseWithVariableValue(std::string_view response, std::string_view name);
// Whether the element occurs, the empty element "<name/>" included.
bool responseHasVariable(std::string_view response, std::string_view name);
// The element's text when it occurs ("" for the empty element); none when
// it is missing.
std::optional<std::string> responseVariable(std::string_view response, std::string_view name);
// Whether "retcode" is "0x00000001".
bool responseWithSuccess(std::string_view response);

// The return code of success.
inline constexpr std::string_view kSuccessRetcode = "0x00000001";

// The elements at a dotted path below the answer's root ("techs.tech"), for
// lists; none when the answer is not well-formed XML.
std::vector<platform::XmlElement> responseElementsAtPath(std::string_view response, std::string_view dottedPath);
// The same walk from an element already parsed.
std::vector<platform::XmlElement> elementsAtPath(const platform::XmlElement& root, std::string_view dottedPath);

}  // namespace console
