#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "noxautils/dates/DateFormatter.h"
#include "noxautils/files/Value.h"
#include "platform/AsyncTask.h"

namespace viewer {

// How the vault's model objects travel: each class names, in one table, the
// wire key of each of its members and how the member reads and writes. The
// vault pages' answers become objects through the table; parameter objects
// become form fields through it. No reflection: a table entry always names a
// real member, so reading an entry either sets that member or, when the
// wire value is of another kind (a dictionary where text belongs), leaves
// it as it was.

// Answer text to value, for members that take one of a few codes.
using YelmValueTable = std::map<std::string, uint64_t, std::less<>>;

template <class Object>
struct YelmField {
    std::string key;
    std::function<void(Object&, const noxa::Value&)> read;
    // Nothing for an absent value, which the field list leaves out.
    std::function<std::optional<noxa::Value>(const Object&)> write;
};

template <class Object>
using YelmMapping = std::vector<YelmField<Object>>;

template <class Object>
Object createFromDictionary(const noxa::ValueDictionary& dictionary);
template <class Object>
noxa::ValueDictionary dictionary(const Object& object);

namespace yelm {

// Text; an empty text counts as absent when writing.
template <class Object>
YelmField<Object> text(std::string key, std::string Object::*member) {
    return {std::move(key),
            [member](Object& object, const noxa::Value& value) {
                if (const auto* text = value.get<std::string>()) object.*member = *text;
            },
            [member](const Object& object) -> std::optional<noxa::Value> {
                if ((object.*member).empty()) return std::nullopt;
                return noxa::Value(object.*member);
            }};
}

template <class Object>
YelmField<Object> text(std::string key, std::optional<std::string> Object::*member) {
    return {std::move(key),
            [member](Object& object, const noxa::Value& value) {
                if (const auto* text = value.get<std::string>()) object.*member = *text;
            },
            [member](const Object& object) -> std::optional<noxa::Value> {
                if (!(object.*member)) return std::nullopt;
                return noxa::Value(*(object.*member));
            }};
}

// An unsigned code, read through the value table: an answer text the table
// does not hold leaves the member as it was.
template <class Object>
YelmField<Object> code(std::string key, uint64_t Object::*member, YelmValueTable table) {
    return {std::move(key),
            [member, table = std::move(table)](Object& object, const noxa::Value& value) {
                if (const auto* text = value.get<std::string>()) {
                    if (const auto found = table.find(*text); found != table.end()) object.*member = found->second;
                } else if (const auto* number = value.get<int64_t>(); number && *number >= 0) {
                    object.*member = static_cast<uint64_t>(*number);
                }
            },
            [member](const Object& object) -> std::optional<noxa::Value> {
                return noxa::Value(static_cast<int64_t>(object.*member));
            }};
}

// An unsigned number that a parameter object may leave absent; written as
// a number (a decimal text in a form).
template <class Object>
YelmField<Object> number(std::string key, std::optional<uint64_t> Object::*member) {
    return {std::move(key),
            [member](Object& object, const noxa::Value& value) {
                if (const auto* number = value.get<int64_t>(); number && *number >= 0) {
                    object.*member = static_cast<uint64_t>(*number);
                }
            },
            [member](const Object& object) -> std::optional<noxa::Value> {
                if (!(object.*member)) return std::nullopt;
                return noxa::Value(static_cast<int64_t>(*(object.*member)));
            }};
}

template <class Object>
YelmField<Object> flag(std::string key, bool Object::*member) {
    return {std::move(key),
            [member](Object& object, const noxa::Value& value) {
                if (const auto* flag = value.get<bool>()) object.*member = *flag;
            },
            [member](const Object& object) -> std::optional<noxa::Value> { return noxa::Value(object.*member); }};
}

// A date read from text in the formatter's pattern.
template <class Object>
YelmField<Object> date(std::string key, std::optional<noxa::WallTime> Object::*member,
                       const noxa::DateFormatter& format) {
    return {std::move(key),
            [member, &format](Object& object, const noxa::Value& value) {
                if (const auto* text = value.get<std::string>()) {
                    if (auto date = format.parse(*text)) object.*member = *date;
                } else if (const auto* date = value.get<noxa::Value::Date>()) {
                    object.*member = *date;
                }
            },
            [member](const Object& object) -> std::optional<noxa::Value> {
                if (!(object.*member)) return std::nullopt;
                return noxa::Value(*(object.*member));
            }};
}

// A list of objects, each read from a dictionary; a single dictionary is a
// list of one, and elements that are not dictionaries are skipped.
template <class Object, class Element>
YelmField<Object> list(std::string key, std::vector<Element> Object::*member) {
    return {std::move(key),
            [member](Object& object, const noxa::Value& value) {
                std::vector<Element> elements;
                if (const auto* single = value.get<noxa::ValueDictionary>()) {
                    elements.push_back(createFromDictionary<Element>(*single));
                } else if (const auto* array = value.get<noxa::ValueArray>()) {
                    for (const auto& element : *array) {
                        if (const auto* entries = element.get<noxa::ValueDictionary>()) {
                            elements.push_back(createFromDictionary<Element>(*entries));
                        }
                    }
                } else {
                    return;
                }
                object.*member = std::move(elements);
            },
            [member](const Object& object) -> std::optional<noxa::Value> {
                noxa::ValueArray array;
                for (const auto& element : object.*member) array.emplace_back(dictionary(element));
                return noxa::Value(std::move(array));
            }};
}

}  // namespace yelm

// A new object whose members are set from the dictionary by the class's
// table (`Object::propertiesMapping()`); keys the table does not name are
// ignored.
template <class Object>
Object createFromDictionary(const noxa::ValueDictionary& dictionary) {
    Object object{};
    for (const auto& field : Object::propertiesMapping()) {
        if (const auto found = dictionary.find(field.key); found != dictionary.end()) field.read(object, found->second);
    }
    return object;
}

// Each member's value under its wire key; absent values are left out.
template <class Object>
noxa::ValueDictionary dictionary(const Object& object) {
    noxa::ValueDictionary result;
    for (const auto& field : Object::propertiesMapping()) {
        if (auto value = field.write(object)) result.insert_or_assign(field.key, std::move(*value));
    }
    return result;
}

// A dictionary is its own field list.
inline const noxa::ValueDictionary& dictionary(const noxa::ValueDictionary& fields) { return fields; }

// The first's fields with the second's added; on equal keys the second's
// value wins.
template <class First, class Second>
noxa::ValueDictionary compose(const First& first, const Second& second) {
    noxa::ValueDictionary result = dictionary(first);
    for (const auto& [key, value] : dictionary(second)) result.insert_or_assign(key, value);
    return result;
}

// Failed results with a plain description, in the domain "YelmError".
inline platform::AsyncError errorWithDescription(std::string description) {
    return platform::AsyncError{"YelmError", 0, std::move(description)};
}

template <class T>
platform::AsyncTask<T> taskWithErrorDescription(std::string description) {
    return platform::AsyncTask<T>::fromError(errorWithDescription(std::move(description)));
}

}  // namespace viewer
