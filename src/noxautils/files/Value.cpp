/*
 * Implements the number view of Value and the key-path lookup, store and removal; each walks the
 * path with lastStep, which stops at the dictionary holding the last key.
 */
#include "noxautils/files/Value.h"

namespace noxa {

namespace {

// The dictionary holding the last key of the path, and that key.
template <typename Dictionary>
std::pair<Dictionary*, std::string_view> lastStep(Dictionary& dictionary, std::string_view keyPath) {
    // Each dot-separated step but the last must name a dictionary; a path without a dot answers
    // the dictionary itself. Example: "vaults.vault" answers the "vaults" dictionary and the key
    // "vault".
    Dictionary* current = &dictionary;
    for (size_t dot = keyPath.find('.'); dot != std::string_view::npos; dot = keyPath.find('.')) {
        const auto found = current->find(keyPath.substr(0, dot));
        if (found == current->end()) return {nullptr, {}};
        // The template keyword is required because Dictionary is a template parameter; one walk
        // serves const and non-const dictionaries.
        current = found->second.template get<ValueDictionary>();
        if (current == nullptr) return {nullptr, {}};
        keyPath.remove_prefix(dot + 1);
    }
    return {current, keyPath};
}

}  // namespace

std::optional<double> Value::number() const {
    if (const auto* integer = get<int64_t>()) return static_cast<double>(*integer);
    if (const auto* floating = get<double>()) return *floating;
    return std::nullopt;
}

const Value* valueForKeyPath(const ValueDictionary& dictionary, std::string_view keyPath) {
    const auto [holder, key] = lastStep(dictionary, keyPath);
    if (holder == nullptr) return nullptr;
    const auto found = holder->find(key);
    return found == holder->end() ? nullptr : &found->second;
}

Value* valueForKeyPath(ValueDictionary& dictionary, std::string_view keyPath) {
    // Reuses the const lookup; the pointer it returns points into the caller's non-const
    // dictionary.
    return const_cast<Value*>(valueForKeyPath(static_cast<const ValueDictionary&>(dictionary), keyPath));
}

bool setValueForKeyPath(ValueDictionary& dictionary, std::string_view keyPath, Value value) {
    const auto [holder, key] = lastStep(dictionary, keyPath);
    if (holder == nullptr) return false;
    // An existing value is replaced; missing dictionaries on the way are not created.
    holder->insert_or_assign(std::string(key), std::move(value));
    return true;
}

void removeValueForKeyPath(ValueDictionary& dictionary, std::string_view keyPath) {
    const auto [holder, key] = lastStep(dictionary, keyPath);
    if (holder == nullptr) return;
    if (const auto found = holder->find(key); found != holder->end()) holder->erase(found);
}

}  // namespace noxa
