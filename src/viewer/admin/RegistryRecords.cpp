/*
 * Turns the agent's registry replies into key, value and tree-node records, maps a value type's
 * letter code to its enum, and builds the texts of the agent's result codes. Value records are
 * read from `v` dictionaries through a field lookup that turns a missing or non-string field into
 * the empty text, so a malformed record yields defaults instead of failing. Error texts come from
 * the translation function, with the code placeholder filled in.
 */
#include "viewer/admin/RegistryRecords.h"

#include <array>
#include <utility>

#include <fmt/format.h>

namespace viewer {

namespace {

// Gives the empty text both when the key is absent and when its value is not a string, so callers
// cannot tell these cases apart.
std::string textOf(const noxa::ValueDictionary& record, std::string_view key) {
    const auto found = record.find(key);
    if (found == record.end()) return {};
    const auto* text = found->second.get<std::string>();
    return text ? *text : std::string();
}

void replaceAll(std::string& text, std::string_view what, std::string_view with) {
    // The next search starts after the inserted text, so a replacement that itself contains `what`
    // is not matched again.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size())) {
        text.replace(at, what.size(), with);
    }
}

}  // namespace

RegEditValueType regEditValueTypeOfLetters(const std::string& letters) {
    static const std::array<std::pair<const char*, RegEditValueType>, 7> kLetters = {{
        {"s", REG_SZ},
        {"ms", REG_MULTI_SZ},
        {"es", REG_EXPAND_SZ},
        {"i", REG_DWORD},
        {"b", REG_BINARY},
        {"i64", REG_QWORD},
        {"n", REG_NONE},
    }};
    // Whole-text equality, so "i64" never matches the "i" entry, and "S" is unknown.
    for (const auto& [text, type] : kLetters) {
        if (letters == text) return type;
    }
    return REG_UNKNOWN;
}

YelmRegistryKey YelmRegistryKey::createWithRootKey(std::string rootKey, std::string keyName,
                                                   std::vector<std::string> keyPath) {
    // `userName` stays empty; only the agent's replies fill it in.
    return {std::move(rootKey), std::move(keyName), {}, std::move(keyPath)};
}

std::vector<std::string> YelmRegistryKey::fullKeyPath() const {
    // For root "HKLM" and path {"SOFTWARE", "Foo"} this gives {"HKLM", "SOFTWARE", "Foo"}.
    std::vector<std::string> path{rootKey};
    path.insert(path.end(), keyPath.begin(), keyPath.end());
    return path;
}

std::string YelmRegistryKey::joinedPath() const {
    // {"SOFTWARE", "Foo"} joins to "SOFTWARE\Foo"; an empty path, as for a root key, gives the
    // empty text.
    std::string joined;
    for (size_t i = 0; i < keyPath.size(); ++i) {
        if (i > 0) joined += '\\';
        joined += keyPath[i];
    }
    return joined;
}

YelmRegEditValueEntity YelmRegEditValueEntity::regEditValueEntityWithRemoteDictionary(const noxa::Value& record) {
    const auto* fields = record.get<noxa::ValueDictionary>();
    // A non-dictionary record still gets the default name, not an empty one.
    if (fields == nullptr) return {kDefaultName, {}, REG_UNKNOWN};
    std::string name = textOf(*fields, "n");
    // The default value arrives with an empty or missing `n`. A missing `d` leaves the data empty,
    // and a missing `t` maps "" to REG_UNKNOWN.
    if (name.empty()) name = kDefaultName;
    return {std::move(name), textOf(*fields, "d"), regEditValueTypeOfLetters(textOf(*fields, "t"))};
}

RegEditNode YelmRegEditEntity::initWithKey(YelmRegistryKey key, std::vector<YelmRegEditValueEntity> values,
                                           std::vector<RegEditNode> childs) {
    return std::make_shared<YelmRegEditEntity>(
        YelmRegEditEntity{std::move(key), std::move(values), std::move(childs)});
}

bool YelmRegEditEntity::isEqual(const YelmRegEditEntity* other) const {
    // The key name and the user name are not compared, so two nodes of one path count as equal
    // even if their display names differ; a null `other` is never equal.
    return other != nullptr && key.rootKey == other->key.rootKey && key.keyPath == other->key.keyPath;
}

RegEditNode makeRegistryTopNode(RegEditNode localMachine, RegEditNode users) {
    // The top node has an empty root key, so its lookup name is "Computer"; the children keep the
    // order local machine, then users.
    return YelmRegEditEntity::initWithKey(YelmRegistryKey::createWithRootKey({}, kRegistryTopNodeName, {}), {},
                                          {std::move(localMachine), std::move(users)});
}

std::string YelmRegistryDefinitions::regEditErrorToString(uint32_t code, const RegEditTranslate& translate) {
    static const std::array<std::pair<uint32_t, const char*>, 12> kKeys = {{
        {1, "Rask_TEXT_REGISTRY_EDITOR_ERROR_OPERATION_COMPLETED_SUCCESSFULY"},
        {0x80000003, "Rask_TEXT_REGISTRY_EDITOR_ERROR_KEY_NOT_FOUND"},
        {0x80000004, "Rask_TEXT_REGISTRY_EDITOR_ERROR_VALUE_NOT_FOUND"},
        {0x80000005, "Rask_TEXT_REGISTRY_EDITOR_ERROR_UNABLE_TO_OPEN_VALUE"},
        {0x80000006, "Rask_TEXT_REGISTRY_EDITOR_ERROR_UNABLE_TO_DELETE_KEY"},
        {0x80000007, "Rask_TEXT_REGISTRY_EDITOR_ERROR_UNABLE_TO_DELETE_VALUE"},
        {0x80000008, "Rask_TEXT_REGISTRY_EDITOR_ERROR_UNABLE_TO_RENAME_KEY"},
        {0x80000009, "Rask_TEXT_REGISTRY_EDITOR_ERROR_UNABLE_TO_RENAME_VALUE"},
        {0x8000000A, "Rask_TEXT_REGISTRY_EDITOR_ERROR_UNABLE_TO_CREATE_VALUE"},
        {0x8000000B, "Rask_TEXT_REGISTRY_EDITOR_ERROR_EXCEPTION_CREATING_VALUE"},
        {0x8000000C, "Rask_TEXT_REGISTRY_EDITOR_ERROR_KEY_ALREADY_EXISTS"},
        {0x8000000D, "Rask_TEXT_REGISTRY_EDITOR_ERROR_VALUE_ALREADY_EXISTS"},
    }};
    // This code has a fixed English text that skips translation and the placeholder step.
    if (code == 0x80000002) return "A value was missed in the request";
    // Every other code shares the last text, which names the code; a
    // table text of a known code that names it gets it too, so that no
    // placeholder is ever shown.
    std::string text = translate("Rask_TEXT_REGISTRY_EDITOR_ERROR_VALUE_ALREADY_EXISTS");
    for (const auto& [known, key] : kKeys) {
        if (known == code) text = translate(key);
    }
    // The code is written as lowercase hex without a prefix: 0x8000000E gives "8000000e", and 1
    // gives "1".
    replaceAll(text, "#ERROR_CODE#", fmt::format("{:x}", code));
    return text;
}

}  // namespace viewer
