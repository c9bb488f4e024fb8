/*
 * Helpers over the Value tree that reshape parsed data: reading a key path as an array, renaming
 * keys and storing values, in a dictionary or across the dictionaries of an array. They build on
 * the key-path functions of Value.h. Several of them write back into the tree they read, so
 * callers see their input changed.
 */
#include "noxautils/files/Collections.h"

#include <vector>

namespace noxa {

namespace {

// The value as an array, and whether it had to be wrapped.
std::pair<ValueArray, bool> asArray(const Value& value) {
    // Copies the array rather than pointing at it, because callers store the result back into the
    // tree and move its items out.
    if (const auto* array = value.get<ValueArray>()) return {*array, false};
    return {ValueArray{value}, true};
}

}  // namespace

const Value* safeObjectAtIndex(const ValueArray& array, size_t index) {
    return index < array.size() ? &array[index] : nullptr;
}

ValueArray arrayValueForKey(ValueDictionary& dictionary, std::string_view keyPath) {
    const Value* value = valueForKeyPath(dictionary, keyPath);
    if (value == nullptr) return {};
    // The array is stored back even when it already was one, so the key path always ends up
    // holding an array.
    ValueArray array = asArray(*value).first;
    setValueForKeyPath(dictionary, keyPath, array);
    return array;
}

void renameKey(ValueDictionary& dictionary, std::string_view oldKey, std::string_view newKey) {
    if (oldKey == newKey) return;
    const auto found = dictionary.find(oldKey);
    if (found == dictionary.end()) {
        if (const auto stale = dictionary.find(newKey); stale != dictionary.end()) dictionary.erase(stale);
        return;
    }
    Value value = std::move(found->second);
    dictionary.erase(found);
    dictionary.insert_or_assign(std::string(newKey), std::move(value));
}

ValueDictionary& rename(ValueDictionary& dictionary, const KeyRenames& renames) {
    // Keys are collected first because renameKey erases and inserts, which would break a loop over
    // the same map.
    std::vector<std::string> keys;
    for (const auto& [key, value] : dictionary) {
        if (renames.contains(key)) keys.push_back(key);
    }
    for (const auto& key : keys) renameKey(dictionary, key, renames.find(key)->second);
    return dictionary;
}

// Example with renames {a→b}: [{a:1}, [{a:2}, "x"], 5] becomes [{b:1}, {b:2}], and the input's
// dictionaries are renamed in place as well.
ValueArray rename(ValueArray& array, const KeyRenames& renames) {
    ValueArray renamed;
    for (auto& element : array) {
        if (auto* dictionary = element.get<ValueDictionary>()) {
            rename(*dictionary, renames);
            renamed.push_back(element);
        } else if (auto* nested = element.get<ValueArray>()) {
            for (auto& inner : rename(*nested, renames)) renamed.push_back(std::move(inner));
        }
    }
    return renamed;
}

void renameKey(ValueArray& array, std::string_view oldKey, std::string_view newKey) {
    for (auto& element : array) {
        if (auto* dictionary = element.get<ValueDictionary>()) renameKey(*dictionary, oldKey, newKey);
    }
}

ValueArray arrayValueForKey(ValueArray& array, std::string_view keyPath) {
    ValueArray flattened;
    for (auto& element : array) {
        auto* dictionary = element.get<ValueDictionary>();
        const Value* value = dictionary != nullptr ? valueForKeyPath(*dictionary, keyPath) : nullptr;
        if (value == nullptr) continue;
        // Example: elements {k:1}, {k:[2,3]} and {} give [1,2,3], and the first element is left
        // holding {k:[1]}.
        auto [values, wrapped] = asArray(*value);
        if (wrapped) setValueForKeyPath(*dictionary, keyPath, values);
        for (auto& item : values) flattened.push_back(std::move(item));
    }
    return flattened;
}

void setValueForKey(Value& target, std::string_view keyPath, const Value& value) {
    if (auto* dictionary = target.get<ValueDictionary>()) {
        setValueForKeyPath(*dictionary, keyPath, value);
    } else if (auto* array = target.get<ValueArray>()) {
        for (auto& element : *array) {
            if (auto* inner = element.get<ValueDictionary>()) setValueForKeyPath(*inner, keyPath, value);
        }
    }
}

}  // namespace noxa
