#pragma once

#include <optional>
#include <variant>
#include <vector>

namespace console {

// What a `flatMap` block gives for one element: one element, or a list whose
// elements are given to the same block in turn.
template <class T>
using FlatMapResult = std::variant<T, std::vector<T>>;

// The block's results in order, where a list result is flattened through
// the block again at every depth: the block also sees the elements of the
// lists it returns.
template <class T, class Block>
std::vector<T> flatMap(const std::vector<T>& items, Block&& block) {
    std::vector<T> out;
    for (const auto& item : items) {
        FlatMapResult<T> result = block(item);
        if (auto* single = std::get_if<T>(&result)) {
            out.push_back(std::move(*single));
        } else {
            auto nested = flatMap(std::get<std::vector<T>>(result), block);
            out.insert(out.end(), std::make_move_iterator(nested.begin()), std::make_move_iterator(nested.end()));
        }
    }
    return out;
}

// The first element the test passes, asking no further; none when none
// passes.
template <class T, class Test>
std::optional<T> firstObjectPassingTest(const std::vector<T>& items, Test&& test) {
    for (const auto& item : items) {
        if (test(item)) return item;
    }
    return std::nullopt;
}

}  // namespace console
