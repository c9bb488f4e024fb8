#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "noxautils/files/Value.h"

namespace viewer {

// Looks a language key up without an alternative text: a missing entry
// gives the key itself.
using RegEditTranslate = std::function<std::string(const std::string& key)>;

// The registry value types, numbered as the editor counts them.
enum RegEditValueType : uint64_t {
    REG_SZ = 0,
    REG_MULTI_SZ = 1,
    REG_EXPAND_SZ = 2,
    REG_DWORD = 3,
    REG_BINARY = 4,
    REG_QWORD = 5,
    REG_NONE = 6,
    REG_UNKNOWN = 7,
};

// The type of the letters of a reply's `t` ("s", "ms", "es", "i", "b",
// "i64", "n"); anything else, case differences included, is unknown.
RegEditValueType regEditValueTypeOfLetters(const std::string& letters);

// The root keys on the wire.
inline const std::string kRootKeyLocalMachine = "HKLM";
inline const std::string kRootKeyUsers = "HKU";

// A reference to one registry key. `rootKey` is empty only for the tree's
// top node; `keyName` is the last path component (empty for a root key).
struct YelmRegistryKey {
    std::string rootKey;
    std::string keyName;
    // Shown beside the key's name: the agent attaches it to some subkeys.
    std::string userName;
    std::vector<std::string> keyPath;

    static YelmRegistryKey createWithRootKey(std::string rootKey, std::string keyName,
                                             std::vector<std::string> keyPath);
    // The root key followed by the path components.
    std::vector<std::string> fullKeyPath() const;
    // The path components joined with "\", without the root key.
    std::string joinedPath() const;
};

// One registry value. `data` holds, for REG_BINARY, the bytes as
// Windows-1252 text (one character per byte); for REG_MULTI_SZ the strings
// as lines, each ending in a line feed; for every other type the agent's
// text as it arrived.
struct YelmRegEditValueEntity {
    // The name the default value of a key carries in place of its empty one.
    static constexpr const char* kDefaultName = "(Default)";

    std::string name;
    std::string data;
    uint64_t type = REG_UNKNOWN;

    // From a `v` record of a reply: `n`, `d` and `t`; anything that is not a
    // dictionary gives an unnamed value of unknown type.
    static YelmRegEditValueEntity regEditValueEntityWithRemoteDictionary(const noxa::Value& record);
    YelmRegEditValueEntity update(std::string newData) const { return {name, std::move(newData), type}; }
    bool operator==(const YelmRegEditValueEntity&) const = default;
};

// One node of the key tree: the key, its values and its subkeys. Nodes are
// shared: the tree holds them, and the window keeps the selected one.
struct YelmRegEditEntity;
using RegEditNode = std::shared_ptr<YelmRegEditEntity>;

struct YelmRegEditEntity {
    YelmRegistryKey key;
    std::vector<YelmRegEditValueEntity> values;
    std::vector<RegEditNode> childs;

    static RegEditNode initWithKey(YelmRegistryKey key, std::vector<YelmRegEditValueEntity> values = {},
                                   std::vector<RegEditNode> childs = {});
    // Same root key and same path components, compared one by one (so
    // SOFTWARE\Foo and SOFTWAREFoo stay apart).
    bool isEqual(const YelmRegEditEntity* other) const;
    // The name the tree finds the node by: its key name, or its root key
    // when the key name is empty.
    const std::string& lookupName() const { return key.keyName.empty() ? key.rootKey : key.keyName; }
};

// The top node of the tree: "Computer", with the two opened root keys.
RegEditNode makeRegistryTopNode(RegEditNode localMachine, RegEditNode users);
inline constexpr const char* kRegistryTopNodeName = "Computer";

// The agent's result codes and their texts.
class YelmRegistryDefinitions {
public:
    static constexpr uint32_t kSuccess = 1;
    static std::string regEditErrorToString(uint32_t code, const RegEditTranslate& translate);
};

}  // namespace viewer
