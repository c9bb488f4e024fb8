#include "viewer/admin/YelmRegistryModel.h"

#include <utility>

#include "noxautils/log/Log.h"

namespace viewer {

namespace {

using NodeTask = YelmRegistryModel::NodeTask;

// Continues `task` with `next` when it succeeds; a failure or cancellation
// ends the chain with the same outcome. Runs on the completing thread.
NodeTask thenOnSuccess(const NodeTask& task, std::function<NodeTask(const RegEditNode&)> next) {
    platform::AsyncSource<RegEditNode> source;
    task.then(platform::immediateExecutor(), [source, next = std::move(next)](const NodeTask::Outcome& outcome) {
        if (!outcome.succeeded()) {
            source.trySetOutcome(outcome);
            return;
        }
        next(*outcome.value).then(platform::immediateExecutor(),
                                  [source](const NodeTask::Outcome& last) { source.trySetOutcome(last); });
    });
    return source.task();
}

}  // namespace

YelmRegistryModel::YelmRegistryModel(std::weak_ptr<PacketSender> connection, RegEditTranslate translate)
    : service_(std::make_shared<YelmRegistryEditService>(std::move(connection), std::move(translate))) {}

void YelmRegistryModel::handleRegEditPacket(uint32_t type, noxa::ByteView data) {
    if (service_) service_->handleRegEditPacket(type, data);
}

NodeTask YelmRegistryModel::open() {
    platform::AsyncSource<RegEditNode> source;
    const std::weak_ptr<YelmRegistryEditService> weak = service_;
    service_->openRegistry().then(platform::immediateExecutor(), [source, weak](const auto& opened) {
        const auto service = weak.lock();
        if (!opened.succeeded() || !service) {
            if (opened.failed()) {
                source.trySetError(opened.error);
            } else {
                source.trySetCancelled();
            }
            return;
        }
        auto machine = service->loadKeys(YelmRegistryKey::createWithRootKey(kRootKeyLocalMachine, {}, {}));
        auto both = thenOnSuccess(machine, [weak](const RegEditNode& localMachine) {
            const auto held = weak.lock();
            if (!held) return NodeTask::cancelled();
            return thenOnSuccess(held->loadKeys(YelmRegistryKey::createWithRootKey(kRootKeyUsers, {}, {})),
                                 [localMachine](const RegEditNode& users) {
                                     return NodeTask::fromValue(makeRegistryTopNode(localMachine, users));
                                 });
        });
        both.then(platform::immediateExecutor(), [source](const NodeTask::Outcome& top) { source.trySetOutcome(top); });
    });
    return source.task();
}

YelmRegistryEditService::OpenTask YelmRegistryModel::close() { return service_->closeRegistry(); }

NodeTask YelmRegistryModel::loadDetails(const YelmRegistryKey& key) { return service_->loadKeysValues(key); }

NodeTask YelmRegistryModel::addNewKeyUnder(const YelmRegistryKey& parent) { return service_->addNewKeyUnder(parent); }

NodeTask YelmRegistryModel::rename(const YelmRegistryKey& key, const std::string& newName) {
    return service_->rename(key, newName);
}

NodeTask YelmRegistryModel::remove(const YelmRegistryKey& key) { return service_->remove(key); }

NodeTask YelmRegistryModel::addNewValue(uint32_t requestType, const YelmRegistryKey& key) {
    return service_->addNewValue(requestType, key);
}

NodeTask YelmRegistryModel::renameValue(const std::string& oldName, const std::string& newName,
                                        const YelmRegistryKey& key) {
    return service_->renameValue(oldName, newName, key);
}

NodeTask YelmRegistryModel::removeValue(const std::string& valueName, const YelmRegistryKey& key) {
    return service_->removeValue(valueName, key);
}

std::optional<uint32_t> YelmRegistryModel::changeRequestType(uint64_t valueType) {
    switch (valueType) {
        case REG_SZ: return YelmRegistryEditService::kChangeString;
        case REG_MULTI_SZ: return YelmRegistryEditService::kChangeMultiString;
        case REG_EXPAND_SZ: return YelmRegistryEditService::kChangeExpandString;
        case REG_DWORD: return YelmRegistryEditService::kChangeDWORD;
        case REG_BINARY: return YelmRegistryEditService::kChangeBinary;
        case REG_QWORD: return YelmRegistryEditService::kChangeQWORD;
        case REG_NONE:
        case REG_UNKNOWN: return std::nullopt;
        default: return YelmRegistryEditService::kChangeString;
    }
}

NodeTask YelmRegistryModel::modifyValue(const std::string& data, const YelmRegEditValueEntity& value,
                                        const YelmRegistryKey& key) {
    const auto requestType = changeRequestType(value.type);
    if (!requestType) {
        noxa::log::error("YelmRegistryModel::modifyValue - {}", kUnsupportedType);
        return NodeTask::fromError({kDomain, 0, kUnsupportedType});
    }
    // The default value goes out under its shown name "(Default)".
    return service_->modifyValue(data, value.name, *requestType, key);
}

}  // namespace viewer
