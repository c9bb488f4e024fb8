#include "console/requests/VornRequestTransferRules.h"

#include "console/common/NoxaLanguage.h"

namespace console {

namespace {

const TransferDestinationItem* groupOfKind(const std::vector<TransferDestinationItem>& destinations,
                                           TransferDestinationItem::Kind kind) {
    for (const auto& item : destinations) {
        if (item.kind == kind) return &item;
    }
    return nullptr;
}

}  // namespace

std::vector<VornTransferTreeRow> VornRequestTransferRules::rows(const std::vector<TransferDestinationItem>& destinations) {
    using Kind = VornTransferTreeRow::Kind;
    std::vector<VornTransferTreeRow> rows;
    rows.push_back({Kind::Root, NoxaLocalizedString("transfer_queues"), "folder_new", 0, true, {}});
    // The global queue is always offered; the back end refuses a transfer
    // it does not allow.
    rows.push_back({Kind::Global, NoxaLocalizedString("all_departments_and_technicians"), "global_new", 1, false, {}});
    const struct {
        TransferDestinationItem::Kind group;
        Kind groupRow;
        Kind memberRow;
        const char* key;
    } groups[] = {{TransferDestinationItem::Kind::Departments, Kind::Departments, Kind::Department, "departments"},
                  {TransferDestinationItem::Kind::Techs, Kind::Techs, Kind::Tech, "technicians"}};
    for (const auto& group : groups) {
        const auto* found = groupOfKind(destinations, group.group);
        if (!found) continue;
        rows.push_back({group.groupRow, NoxaLocalizedString(group.key), "folder_new", 1, !found->items.empty(), {}});
        for (const auto& member : found->items) {
            rows.push_back({group.memberRow, member.name, "global_new", 2, false, member.ID.value_or("")});
        }
    }
    return rows;
}

std::optional<VornTransferRecipient> VornRequestTransferRules::recipientForRow(const VornTransferTreeRow& row) {
    switch (row.kind) {
    case VornTransferTreeRow::Kind::Global:
        return VornTransferRecipient{0, {}};
    case VornTransferTreeRow::Kind::Department:
        return VornTransferRecipient{1, row.identifier};
    case VornTransferTreeRow::Kind::Tech:
        return VornTransferRecipient{2, row.identifier};
    default:
        return std::nullopt;
    }
}

}  // namespace console
