/*
 * Editing rules for limited and password fields. findTextEdit compares the shown text before and
 * after a change and reduces it to one edit: a start, a count of removed characters and the
 * inserted text. applyTextEdit replays that edit on the real value, dropping non-digits when asked
 * and cutting the insertion to the maximum length. The two models use these steps to keep a masked
 * value apart from the field and to produce the text to show and the caret position.
 */
#include "viewer/widgets/TextFieldEditing.h"

#include <algorithm>

namespace viewer {

// Without a caret, "abcd" to "abXcd" gives prefix 2 and suffix 2, so the edit is start 2, nothing
// removed, "X" inserted. With a caret, ambiguous repeats are settled by it: "aa" to "aaa" with the
// caret at 1 gives suffix 2 and prefix 0, so one "a" is inserted at 0.
TextEdit findTextEdit(const std::u16string& before, const std::u16string& after, std::optional<size_t> caretAfter) {
    const size_t shorter = std::min(before.size(), after.size());
    size_t prefix = 0;
    while (prefix < shorter && before[prefix] == after[prefix]) ++prefix;
    size_t suffix = 0;
    if (caretAfter) {
        // Everything behind the caret is what stood behind the change.
        suffix = after.size() - std::min(*caretAfter, after.size());
        suffix = std::min(suffix, shorter);
        prefix = std::min({prefix, *caretAfter, before.size() - suffix});
    } else {
        while (suffix < shorter - prefix &&
               before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix]) {
            ++suffix;
        }
    }
    TextEdit edit;
    edit.start = prefix;
    edit.removed = before.size() - suffix - prefix;
    edit.inserted = after.substr(prefix, after.size() - suffix - prefix);
    return edit;
}

// Example: value "123", an edit at 1 inserting "4a5", digits only, maximum 4. The insertion is
// filtered to "45" and cut to the one free place, giving "1423" with one character kept. A
// negative maximum means no limit.
std::u16string applyTextEdit(const std::u16string& value, const TextEdit& edit, int64_t maxLength, bool digitsOnly,
                             size_t* keptInserted) {
    // The edit was found in what the field showed; a value that is shorter
    // (set behind the field's back) takes it at its end.
    const size_t start = std::min(edit.start, value.size());
    const size_t removed = std::min(edit.removed, value.size() - start);
    std::u16string inserted;
    for (const char16_t character : edit.inserted) {
        if (digitsOnly && (character < u'0' || character > u'9')) continue;
        inserted.push_back(character);
    }
    const size_t remaining = value.size() - removed;
    if (maxLength >= 0) {
        // There is no room when the value, minus what the edit removes, already fills the maximum.
        const size_t room = static_cast<uint64_t>(maxLength) > remaining ? static_cast<size_t>(maxLength) - remaining : 0;
        if (inserted.size() > room) inserted.resize(room);
    }
    if (keptInserted != nullptr) *keptInserted = inserted.size();
    std::u16string result = value.substr(0, start);
    result += inserted;
    result += value.substr(start + removed);
    return result;
}

// Changing the settings also empties the kept value.
void LimitedTextModel::setTextFieldSettingsWithMaxLength(int32_t maxLength, bool secure, int32_t type) {
    maxLenght_ = maxLength;
    secure_ = secure;
    type_ = type;
    valueString_.clear();
}

FieldUpdate LimitedTextModel::textDidChange(const std::u16string& shownBefore, const std::u16string& shownAfter,
                                            std::optional<size_t> caretAfter) {
    FieldUpdate update;
    // Types other than free text and digits pass the text through untouched.
    if (type_ != kFreeText && type_ != kDigits) {
        update.shown = update.value = shownAfter;
        update.caret = caretAfter.value_or(shownAfter.size());
        return update;
    }
    const bool masked = type_ == kFreeText && secure_;
    const TextEdit edit = findTextEdit(shownBefore, shownAfter, caretAfter);
    size_t kept = 0;
    // A masked field's value lives here; any other field's is what it shows.
    valueString_ = applyTextEdit(masked ? valueString_ : shownBefore, edit, maxLenght_, type_ == kDigits, &kept);
    update.value = valueString_;
    update.shown = masked ? std::u16string(valueString_.size(), u'*') : valueString_;
    // The caret lands after the part of the insertion that was kept.
    update.caret = std::min(edit.start, valueString_.size()) + kept;
    return update;
}

FieldUpdate PasswordTextModel::textDidChange(const std::u16string& shownBefore, const std::u16string& shownAfter,
                                             std::optional<size_t> caretAfter) {
    const TextEdit edit = findTextEdit(shownBefore, shownAfter, caretAfter);
    size_t kept = 0;
    // The password model applies the same steps, with no digit filter.
    valueString_ = applyTextEdit(shouldHide_ ? valueString_ : shownBefore, edit, maxLength_, false, &kept);
    FieldUpdate update;
    update.value = valueString_;
    update.shown = shownText();
    update.caret = std::min(edit.start, valueString_.size()) + kept;
    return update;
}

// While hidden, the field shows one bullet per character of the value.
std::u16string PasswordTextModel::shownText() const {
    return shouldHide_ ? std::u16string(valueString_.size(), kBullet) : valueString_;
}

}  // namespace viewer
