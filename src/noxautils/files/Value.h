#pragma once

#include <chrono>
#include <concepts>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "noxautils/Bytes.h"

namespace noxa {

class Value;
using ValueArray = std::vector<Value>;
using ValueDictionary = std::map<std::string, Value, std::less<>>;

// One value of the trees that the XML-to-dictionary and JSON readers build
// and the models read: null, text, number (integer or floating), boolean,
// data, date, array or dictionary. A repeated XML element becomes an array,
// a single one a dictionary or a text.
class Value {
public:
    using Date = std::chrono::system_clock::time_point;
    using Storage = std::variant<std::monostate, std::string, int64_t, double, bool, Bytes, Date, ValueArray, ValueDictionary>;

    Value() = default;
    Value(std::string text) : storage_(std::move(text)) {}
    Value(std::string_view text) : storage_(std::string(text)) {}
    Value(const char* text) : storage_(std::string(text)) {}
    template <std::integral Integer>
        requires(!std::same_as<Integer, bool>)
    Value(Integer number) : storage_(static_cast<int64_t>(number)) {}
    Value(double number) : storage_(number) {}
    Value(bool flag) : storage_(flag) {}
    Value(Bytes data) : storage_(std::move(data)) {}
    Value(Date date) : storage_(date) {}
    Value(ValueArray array) : storage_(std::move(array)) {}
    Value(ValueDictionary dictionary) : storage_(std::move(dictionary)) {}

    bool isNull() const { return std::holds_alternative<std::monostate>(storage_); }
    bool isNumber() const { return get<int64_t>() != nullptr || get<double>() != nullptr; }
    // Integers read as floating point too.
    std::optional<double> number() const;

    // The value as one kind, or nullptr when it is another.
    template <typename Kind>
    const Kind* get() const {
        return std::get_if<Kind>(&storage_);
    }
    template <typename Kind>
    Kind* get() {
        return std::get_if<Kind>(&storage_);
    }

    const Storage& storage() const { return storage_; }
    bool operator==(const Value& other) const = default;

private:
    Storage storage_;
};

// Key paths ("vaults.vault") walk through nested dictionaries; a step into
// anything else finds nothing.
const Value* valueForKeyPath(const ValueDictionary& dictionary, std::string_view keyPath);
Value* valueForKeyPath(ValueDictionary& dictionary, std::string_view keyPath);
// Stores the value at the key path; false when a dictionary on the way is
// missing.
bool setValueForKeyPath(ValueDictionary& dictionary, std::string_view keyPath, Value value);
void removeValueForKeyPath(ValueDictionary& dictionary, std::string_view keyPath);

}  // namespace noxa
