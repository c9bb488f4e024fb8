#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace viewer {

// One change made in a text field's editor, found from the text before
// and after it: the characters [start, start + removed) of the old text
// were replaced by `inserted`. The caret after the change, when known,
// places the change where the text alone cannot (deleting two of three
// identical bullets).
struct TextEdit {
    size_t start = 0;
    size_t removed = 0;
    std::u16string inserted;
};
TextEdit findTextEdit(const std::u16string& before, const std::u16string& after,
                      std::optional<size_t> caretAfter = std::nullopt);

// What a field shows and keeps after a change.
struct FieldUpdate {
    std::u16string shown;
    std::u16string value;
    // Where the caret goes: after what was kept of the inserted text.
    size_t caret = 0;
};

// The real value of a field after an edit of what it showed: the edit is
// applied at its own position, characters the field does not take are
// left out of the inserted text, and the inserted text is shortened so
// that the value stays within `maxLength` (negative: no limit).
std::u16string applyTextEdit(const std::u16string& value, const TextEdit& edit, int64_t maxLength,
                             bool digitsOnly, size_t* keptInserted = nullptr);

// The filtering of the limited text field: free text (type 0) or digits
// only (type 1), optionally masked with "*"; other types take any change.
// `valueString` is the real value behind a masked field.
class LimitedTextModel {
public:
    static constexpr int32_t kFreeText = 0;
    static constexpr int32_t kDigits = 1;

    void setTextFieldSettingsWithMaxLength(int32_t maxLength, bool secure, int32_t type);
    FieldUpdate textDidChange(const std::u16string& shownBefore, const std::u16string& shownAfter,
                              std::optional<size_t> caretAfter);
    void clear() { valueString_.clear(); }

    int32_t maxLenght() const { return maxLenght_; }
    bool secure() const { return secure_; }
    int32_t type() const { return type_; }
    const std::u16string& valueString() const { return valueString_; }

private:
    bool secure_ = false;
    int32_t maxLenght_ = 0;
    int32_t type_ = kFreeText;
    std::u16string valueString_;
};

// The password field's real value behind its row of bullets.
class PasswordTextModel {
public:
    static constexpr char16_t kBullet = u'\u2022';
    static constexpr int64_t kDefaultMaxLength = 40;

    FieldUpdate textDidChange(const std::u16string& shownBefore, const std::u16string& shownAfter,
                              std::optional<size_t> caretAfter);
    // What the field shows for the value now: bullets when hidden.
    std::u16string shownText() const;

    void setShouldHide(bool hide) { shouldHide_ = hide; }
    bool shouldHide() const { return shouldHide_; }
    void setPassword(std::u16string value) { valueString_ = std::move(value); }
    const std::u16string& valueString() const { return valueString_; }
    void clear() { valueString_.clear(); }
    void setMaxLength(int64_t maxLength) { maxLength_ = maxLength; }
    int64_t maxLength() const { return maxLength_; }

private:
    bool shouldHide_ = true;
    int64_t maxLength_ = kDefaultMaxLength;
    std::u16string valueString_;
};

}  // namespace viewer
