#pragma once

#include <map>
#include <string>
#include <string_view>

#include "noxautils/files/Value.h"

namespace noxa {

// The element at the index, or nullptr past the end.
const Value* safeObjectAtIndex(const ValueArray& array, size_t index);

// The value at the key path as an array: an array as it is, any other value
// as a one-element array, which is also stored back at the key path so the
// next reader finds an array; an empty array (not stored) when absent.
ValueArray arrayValueForKey(ValueDictionary& dictionary, std::string_view keyPath);

// Moves the old key's value to the new key (an absent old value removes the
// new key); nothing happens when the keys are equal.
void renameKey(ValueDictionary& dictionary, std::string_view oldKey, std::string_view newKey);

// Old key to new key.
using KeyRenames = std::map<std::string, std::string, std::less<>>;

// Renames every key of the dictionary that the map names.
ValueDictionary& rename(ValueDictionary& dictionary, const KeyRenames& renames);
// A new array of the dictionaries among the elements, renamed in place;
// nested arrays are renamed the same way and their elements added one by
// one; other elements are dropped.
ValueArray rename(ValueArray& array, const KeyRenames& renames);
// `renameKey` on every dictionary element.
void renameKey(ValueArray& array, std::string_view oldKey, std::string_view newKey);
// The values at the key path of every dictionary element that has one, each
// taken as an array and flattened into the result; a value that was not an
// array is stored back in its element as a one-element array.
ValueArray arrayValueForKey(ValueArray& array, std::string_view keyPath);

// Stores `value` at the key path of the target, or of every dictionary in
// it when the target is an array.
void setValueForKey(Value& target, std::string_view keyPath, const Value& value);

}  // namespace noxa
