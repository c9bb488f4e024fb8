#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "noxautils/files/Value.h"

namespace noxa {

// Deepest element nesting read; a deeper document gives nothing.
inline constexpr size_t kMaxXMLDictionaryDepth = 256;

// Reads an XML document into a dictionary tree by the usual rules of the
// answers of web pages:
// - the root element becomes the dictionary, its name kept under "__name";
// - each child element becomes an entry named after the element; a name
//   that occurs more than once under one parent becomes an array of the
//   values in document order;
// - an element holding only text becomes that text, white space trimmed;
//   an element with child elements or attributes becomes a dictionary, its
//   own trimmed text (if any) under "__text";
// - attributes become entries named "_" and the attribute's name;
// - empty elements are left out; comments and processing instructions are
//   dropped.
//
// The document is parsed without network access, without loading a DTD and
// without substituting entities: a reference to an entity declared in the
// document contributes nothing, so that a document cannot grow itself.
// Nothing when the text is not a well-formed document.
//
// Thread safety: stateless.
std::optional<ValueDictionary> dictionaryFromXMLString(std::string_view text);

}  // namespace noxa
