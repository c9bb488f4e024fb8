/*
 * Builds file-transfer entries, keeps every field behind the element's mutex through the read and
 * write templates, and orders and parses listings. The factories set the flags that tell the kinds
 * apart. A folder starts with listed but empty child lists, and a file with neither. A drive is a
 * folder whose path is its name and which is marked as a root. sortFTPElements copies each
 * element's fields once before sorting, and attributesValue turns the agent's hexadecimal
 * attribute text into bits.
 */
#include "viewer/files/FTPElement.h"

#include <algorithm>
#include <cctype>

namespace viewer {

std::shared_ptr<FTPElement> FTPElement::CreateFolderElement(const std::string& name, const std::string& path) {
    auto element = std::make_shared<FTPElement>();
    element->values_.Name = name;
    element->values_.Path = path;
    element->values_.isFolder = true;
    // Empty lists, not nothing: a new folder counts as listed with no children, so the table built
    // from it is simply empty.
    element->values_.subfolders = FTPElementList{};
    element->values_.files = FTPElementList{};
    return element;
}

std::shared_ptr<FTPElement> FTPElement::CreateFileElement(const std::string& name, const std::string& path) {
    auto element = std::make_shared<FTPElement>();
    element->values_.Name = name;
    element->values_.Path = path;
    // isFolder stays false and both child lists stay empty optionals.
    return element;
}

std::shared_ptr<FTPElement> FTPElement::CreateDriveElement(const std::string& name, const std::string& type) {
    auto element = CreateFolderElement(name, name);
    element->values_.Type = type;
    element->values_.isRoot = true;
    return element;
}

std::string FTPElement::Name() const { return read(&Values::Name); }
void FTPElement::setName(std::string value) { write(&Values::Name, std::move(value)); }
std::string FTPElement::Size() const { return read(&Values::Size); }
void FTPElement::setSize(std::string value) { write(&Values::Size, std::move(value)); }
std::optional<noxa::FileDate> FTPElement::Modified() const { return read(&Values::Modified); }
void FTPElement::setModified(std::optional<noxa::FileDate> value) { write(&Values::Modified, value); }
std::string FTPElement::Attributes() const { return read(&Values::Attributes); }
void FTPElement::setAttributes(std::string value) { write(&Values::Attributes, std::move(value)); }
std::string FTPElement::Path() const { return read(&Values::Path); }
void FTPElement::setPath(std::string value) { write(&Values::Path, std::move(value)); }
bool FTPElement::isFolder() const { return read(&Values::isFolder); }
void FTPElement::setIsFolder(bool value) { write(&Values::isFolder, value); }
bool FTPElement::isRoot() const { return read(&Values::isRoot); }
void FTPElement::setIsRoot(bool value) { write(&Values::isRoot, value); }
std::string FTPElement::Type() const { return read(&Values::Type); }
void FTPElement::setType(std::string value) { write(&Values::Type, std::move(value)); }
int64_t FTPElement::rowIndex() const { return read(&Values::rowIndex); }
void FTPElement::setRowIndex(int64_t value) { write(&Values::rowIndex, value); }
std::optional<FTPElementList> FTPElement::subfolders() const { return read(&Values::subfolders); }
void FTPElement::setSubfolders(std::optional<FTPElementList> value) { write(&Values::subfolders, std::move(value)); }
std::optional<FTPElementList> FTPElement::files() const { return read(&Values::files); }
void FTPElement::setFiles(std::optional<FTPElementList> value) { write(&Values::files, std::move(value)); }
std::function<void(const std::string&)> FTPElement::onFinish() const { return read(&Values::onFinish); }
void FTPElement::setOnFinish(std::function<void(const std::string&)> value) {
    write(&Values::onFinish, std::move(value));
}

namespace {

// ASCII case folding: what the agent's names need to sort like its own
// listing, without depending on the process's locale.
bool lessIgnoringCase(const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
    });
}

}  // namespace

void sortFTPElements(FTPElementList& list) {
    struct Key {
        bool folder;
        std::string name;
        std::shared_ptr<FTPElement> element;
    };
    std::vector<Key> keys;
    keys.reserve(list.size());
    // Each getter locks once here, so the sort below compares copied flags and names without
    // touching the elements' mutexes, and a rename on another thread meanwhile cannot upset the
    // order.
    for (auto& element : list) keys.push_back({element->isFolder(), element->Name(), element});
    std::stable_sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
        // Folders come before files, and stable_sort keeps names that differ only in case, such as
        // "a.txt" and "A.txt", in their earlier order.
        if (a.folder != b.folder) return a.folder;
        return lessIgnoringCase(a.name, b.name);
    });
    // keys holds the list's elements one for one, so writing back by index refills every slot.
    for (size_t i = 0; i < keys.size(); ++i) list[i] = std::move(keys[i].element);
}

uint32_t attributesValue(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    // For example, "  0x1F" skips the blanks and the prefix and reads 31, while "12z" stops at the
    // z and gives 18.
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text.remove_prefix(2);
    uint64_t value = 0;
    for (const char c : text) {
        int digit;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        else break;
        value = value * 16 + uint64_t(digit);
        // The check runs after every digit, so the 64-bit value never goes past 0xFFFFFFFF * 16 +
        // 15 and cannot overflow; nine or more digits saturate here.
        if (value > 0xFFFFFFFFu) return 0xFFFFFFFFu;
    }
    return static_cast<uint32_t>(value);
}

}  // namespace viewer
