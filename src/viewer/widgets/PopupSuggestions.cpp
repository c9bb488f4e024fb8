/*
 * The index is checked against both ends, so a negative or too-large one returns null.
 */
#include "viewer/widgets/PopupSuggestions.h"

namespace viewer {

const NoxaPopupTextItem* PopupSuggestions::valueForIndex(const std::vector<NoxaPopupTextItem>& items, int64_t index) {
    if (index < 0 || static_cast<uint64_t>(index) >= items.size()) return nullptr;
    return &items[static_cast<size_t>(index)];
}

}  // namespace viewer
