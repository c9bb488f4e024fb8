#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "viewer/admin/RegistryRecords.h"

namespace viewer {

// The key tree as the editor shows it: the "Computer" node and what hangs
// below it. Nodes are found from the root by root key and path each time,
// so a node put in place by `replace` shows at once.
//
// Threads: main thread only.
class YelmRegEditDataSource {
public:
    explicit YelmRegEditDataSource(RegEditNode rootItem) : rootItem_(std::move(rootItem)) {}

    const RegEditNode& rootItem() const { return rootItem_; }
    // The root node for an empty root key; else the node reached by the
    // root key and then each name of `keyPath`, compared exactly.
    RegEditNode entityForRootKey(const std::string& rootKey, const std::vector<std::string>& keyPath) const;
    RegEditNode parentEntity(const YelmRegEditEntity& node) const;
    // Puts `replacement` in the place of the child equal to `old`; answers
    // the parent, or none when `old` is no longer in the tree.
    RegEditNode replace(const YelmRegEditEntity& old, RegEditNode replacement);
    // Every node but the root may be selected.
    bool shouldSelectItem(const YelmRegEditEntity* node) const { return node != nullptr && node != rootItem_.get(); }

    // The long names of the root keys; any other text unchanged.
    static std::string userFriendlyKeyName(const std::string& name);
    // A tree row's text: the shown name and the user name in brackets.
    static std::string cellText(const YelmRegEditEntity& node);

private:
    RegEditNode rootItem_;
};

// The display rules of a key's values.
class YelmRegEditValuesDataSource {
public:
    static std::string userFriendlyTypeName(uint64_t type);
    // "0x%08X" of the low 32 bits, or "0x%X" of an unsigned 64-bit number
    // for REG_QWORD; 0 for a text that does not start with a number.
    static std::string hexString(const std::string& decimal, uint64_t type);
    // Each byte of Windows-1252 text as two upper-case digits and a space.
    static std::string binToHexString(const std::string& data);
    // The text of the data column.
    static std::string dataText(const YelmRegEditValueEntity& value, const RegEditTranslate& translate);
    // Whether the value shows the number-and-binary icon rather than the
    // text icon.
    static bool showsNumberIcon(uint64_t type) { return type >= REG_EXPAND_SZ && type <= REG_QWORD; }
};

// One row of the operations log.
struct YelmRegEditLogItem {
    enum Kind : uint64_t { Plain = 0, Success = 1, Error = 2 };
    std::string dateString;
    std::string message;
    uint64_t type = Plain;
};

// The operations log: rows are only ever added. Plain and success rows
// also go to the program's log as info lines, error rows as error lines.
//
// Threads: main thread only.
class YelmRegEditLogDataSource {
public:
    const std::vector<YelmRegEditLogItem>& items() const { return items_; }
    const YelmRegEditLogItem& appendMessage(const std::string& message, uint64_t type,
                                            std::chrono::system_clock::time_point now);
    // "HH:mm:ss" in the computer's time zone.
    static std::string timeText(std::chrono::system_clock::time_point when);

private:
    std::vector<YelmRegEditLogItem> items_;
};

}  // namespace viewer
