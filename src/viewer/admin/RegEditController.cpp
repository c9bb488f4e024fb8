/*
 * Drives the registry editor's screen from user actions to the agent and back. Each action checks
 * the busy flag and the selected key, turns the progress indicator on and hands a request to the
 * registry model; the answer arrives on the main executor through a weak reference, so an answer
 * for a destroyed controller is dropped. Failures become error lines in the log with the key and
 * value names filled in. Successes add a success line and reload the affected key, whose fresh
 * node replaces the old one in the tree data source and becomes both the selected key and the key
 * whose values are shown. The selected key, the selected value and the key on the values screen
 * are tracked separately and cleared when their sources go.
 */
#include "viewer/admin/RegEditController.h"

#include <utility>

#include <fmt/format.h>

#include "noxautils/log/Log.h"
#include "viewer/feature/SessionEventCodes.h"

namespace viewer {

namespace {

// Resumes the search after the inserted text, so a replacement that itself contains `what` is not
// replaced again; replacing "#KEYNAME#" with "x#KEYNAME#" happens once per original placeholder.
void replaceEvery(std::string& text, std::string_view what, std::string_view with) {
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size())) {
        text.replace(at, what.size(), with);
    }
}

// Joins with single backslashes, none leading or trailing: {"HKLM", "SOFTWARE"} gives
// "HKLM\SOFTWARE", a single part gives itself and no parts give an empty text.
std::string joinedWithSeparators(const std::vector<std::string>& parts) {
    std::string text;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) text += '\\';
        text += parts[i];
    }
    return text;
}

}  // namespace

RegEditController::RegEditController(std::shared_ptr<YelmRegistryModel> model, RegEditView& view,
                                     RegEditTranslate translate, std::weak_ptr<PacketSender> session,
                                     platform::Executor mainExecutor, Clock clock)
    : model_(std::move(model)),
      view_(view),
      translate_(std::move(translate)),
      session_(std::move(session)),
      main_(std::move(mainExecutor)),
      clock_(std::move(clock)) {}

RegEditController::~RegEditController() {
    // The model is closed when the controller goes; answers still pending find the weak reference
    // expired and do nothing.
    if (model_) model_->close();
}

// Unlike the log texts, the path label shows each part under its user-friendly name, joined by
// backslashes.
std::string RegEditController::pathLabelText(const YelmRegistryKey& key) {
    std::vector<std::string> parts;
    for (const auto& part : key.fullKeyPath()) parts.push_back(YelmRegEditDataSource::userFriendlyKeyName(part));
    return joinedWithSeparators(parts);
}

void RegEditController::progressIndicator(bool on) {
    // busy_ mirrors the indicator and is the gate most actions and clicks check first, so only one
    // request runs at a time.
    busy_ = on;
    view_.progressIndicator(on);
}

void RegEditController::appendLog(const std::string& message, uint64_t type) {
    view_.logAppended(log_.appendMessage(message, type, clock_()));
}

void RegEditController::show() {
    progressIndicator(true);
    // The answer comes on the main executor. A failure logs an error; a non-null root becomes the
    // tree's data source and the view's tree, announces REGISTRY_READY on the session and logs
    // success.
    model_->open().then(main_, [weak = weak_from_this()](const NodeTask::Outcome& outcome) {
        const auto self = weak.lock();
        if (!self) return;
        if (outcome.failed()) {
            self->handleError(outcome.error);
        } else if (outcome.succeeded() && *outcome.value) {
            self->tree_ = std::make_unique<YelmRegEditDataSource>(*outcome.value);
            self->view_.treeReset(*outcome.value);
            if (const auto session = self->session_.lock()) {
                session->addSessionEvent(SessionEventCodes::REGISTRY_READY, "", 0);
            }
            self->appendLog(self->translate_("Rask_TEXT_REGISTRY_EDITOR_LOG_REMOTE_REGISTRY_READY"),
                            YelmRegEditLogItem::Success);
        }
        // Runs for every outcome, including a cancelled open or a null root, which change nothing
        // else.
        self->progressIndicator(false);
        self->selectedValue_.reset();
    });
}

void RegEditController::clearValuesScreen() {
    valuesKey_.reset();
    view_.valuesChanged(nullptr);
}

void RegEditController::setSelectedKey(RegEditNode node) {
    selectedKey_ = std::move(node);
    view_.setPathLabel(selectedKey_ ? pathLabelText(selectedKey_->key) : std::string());
}

platform::AsyncTask<RegEditNode> RegEditController::reloadItem(const RegEditNode& node) {
    // The values on screen are cleared at once, so the old key's values never show while the new
    // ones load; a null node yields a cancelled task and sends no request.
    clearValuesScreen();
    if (!node) return platform::AsyncTask<RegEditNode>::cancelled();
    // Raw key names joined by backslashes, used only in the not-updated error text.
    const std::string path = joinedWithSeparators(node->key.fullKeyPath());
    progressIndicator(true);
    platform::AsyncSource<RegEditNode> source;
    model_->loadDetails(node->key).then(main_, [weak = weak_from_this(), node, path, source](
                                                   const NodeTask::Outcome& outcome) {
        const auto self = weak.lock();
        if (!self) {
            // The returned task is cancelled rather than left pending when the controller is gone.
            source.trySetCancelled();
            return;
        }
        if (outcome.failed()) {
            self->handleError(outcome.error);
            source.trySetError(outcome.error);
        } else if (outcome.cancelled() || !*outcome.value) {
            source.trySetCancelled();
        } else {
            RegEditNode delivered = *outcome.value;
            // The answer does not repeat the user name the parent's listing
            // gave the key.
            if (!node->key.userName.empty()) delivered->key.userName = node->key.userName;
            // replace swaps the old node for the delivered one between the will-change and
            // did-change notices and returns the parent; no tree, or a null result from replace,
            // leads to the error below.
            RegEditNode parent;
            if (self->tree_) {
                self->view_.treeWillChange();
                parent = self->tree_->replace(*node, delivered);
                self->view_.treeDidChange(parent);
            }
            if (parent) {
                self->setSelectedKey(delivered);
                self->view_.selectTreeNode(delivered);
                self->valuesKey_ = delivered;
                self->view_.valuesChanged(delivered);
                source.trySetValue(delivered);
            } else {
                // For HKLM\SOFTWARE the text reads 'HKLM\SOFTWARE' followed by the translated
                // "wasn't updated".
                const std::string text = fmt::format("'{}' {}", path, self->translate_("wasn't updated"));
                noxa::log::error("YelmRegEditViewController::reloadItem - {}", text);
                const platform::AsyncError error{kDomain, 0, text};
                self->handleError(error);
                source.trySetError(error);
            }
        }
        // On every path the indicator goes off and the selected value is forgotten, since the
        // value rows were cleared.
        self->progressIndicator(false);
        self->selectedValue_.reset();
    });
    return source.task();
}

bool RegEditController::handleError(const std::optional<platform::AsyncError>& error) {
    if (!error) return false;
    // A code the definitions have no text for falls back to the error's own description.
    std::string text = YelmRegistryDefinitions::regEditErrorToString(static_cast<uint32_t>(error->code), translate_);
    if (text.empty()) text = error->description;
    // Error texts name the key by its path below the root key.
    const std::string keyName =
        selectedKey_ && !selectedKey_->key.keyName.empty() ? selectedKey_->key.joinedPath() : std::string();
    const std::string valueName = selectedValue_ ? selectedValue_->name : std::string();
    appendLog(fillPlaceholders(std::move(text), keyName, valueName), YelmRegEditLogItem::Error);
    return true;
}

std::string RegEditController::fillPlaceholders(std::string text, const std::string& keyName,
                                                const std::string& valueName) const {
    replaceEvery(text, "#KEYNAME#", keyName);
    replaceEvery(text, "#VALUENAME#", valueName);
    return text;
}

// No selection happens while a request runs, before the tree exists, or when the data source
// refuses the node.
bool RegEditController::shouldSelectTreeNode(const YelmRegEditEntity* node) const {
    return !busy_ && tree_ && tree_->shouldSelectItem(node);
}

void RegEditController::treeViewClick(const RegEditNode& node) {
    if (busy_) return;
    // A click on nothing clears the selected key, the selected value and the values shown.
    if (!node) {
        setSelectedKey(nullptr);
        selectedValue_.reset();
        clearValuesScreen();
        return;
    }
    // Clicking the key already selected, or one the data source refuses, sends no request.
    if (!shouldSelectTreeNode(node.get()) || node->isEqual(selectedKey_.get())) return;
    setSelectedKey(node);
    reloadItem(node);
}

void RegEditController::listViewClick(int64_t row) {
    if (busy_) return;
    // A row outside the shown values, or no values shown at all, clears the selected value; for
    // example, row 3 of a key with 3 values.
    if (row < 0 || !valuesKey_ || static_cast<size_t>(row) >= valuesKey_->values.size()) {
        selectedValue_.reset();
        return;
    }
    selectedValue_ = valuesKey_->values[static_cast<size_t>(row)];
}

RegEditValueMenuState RegEditController::valueMenuState(bool rowSelected) const {
    // New is offered only with no row selected, and the row actions only with one; the second
    // separator depends on whether a key is selected.
    return {.newItem = !rowSelected,
            .modify = rowSelected,
            .remove = rowSelected,
            .rename = rowSelected,
            .secondSeparator = selectedKey_ != nullptr};
}

void RegEditController::runOperation(const std::function<NodeTask()>& request, const std::string& successKey,
                                     Reload reload, const std::string& valueName) {
    // Requires a selected key, which every caller checks. The key and its path are captured now,
    // so the success text and the reload use the key of the request even if the selection moves in
    // the meantime.
    const RegEditNode key = selectedKey_;
    const std::string keyPath = joinedWithSeparators(key->key.fullKeyPath());
    progressIndicator(true);
    request().then(main_, [weak = weak_from_this(), key, keyPath, successKey, reload,
                           valueName](const NodeTask::Outcome& outcome) {
        const auto self = weak.lock();
        if (!self) return;
        // The indicator goes off first; reloadItem turns it on again for the reload.
        self->progressIndicator(false);
        // A failed request shows its error line alone; the key is reloaded
        // either way, so the tree shows what the agent has.
        if (outcome.failed()) {
            self->handleError(outcome.error);
        } else if (outcome.succeeded()) {
            self->appendLog(self->fillPlaceholders(self->translate_(successKey), keyPath, valueName),
                            YelmRegEditLogItem::Success);
        }
        RegEditNode target = key;
        // Deleting or renaming a key reloads its parent, since the old key name no longer exists
        // on the agent; other operations reload the key itself.
        if (reload == Reload::Parent && self->tree_) target = self->tree_->parentEntity(*key);
        // The top node is never reloaded: it is not a key of the agent.
        if (target && self->tree_ && target == self->tree_->rootItem()) {
            self->clearValuesScreen();
            return;
        }
        // A null parent makes reloadItem clear the values and return a cancelled task.
        self->reloadItem(target);
    });
}

void RegEditController::deleteKey() {
    if (busy_ || !selectedKey_) return;
    // The key is copied, so the request names the key selected when the action began.
    const auto key = selectedKey_->key;
    runOperation([this, key] { return model_->remove(key); }, "Rask_TEXT_REGISTRY_EDITOR_LOG_DELETE_KEY_SUCCESS",
                 Reload::Parent);
}

void RegEditController::renameKey() {
    if (busy_ || !selectedKey_) return;
    view_.startRename(RegEditView::Table::Tree, [weak = weak_from_this()](std::string oldName, std::string newName) {
        const auto self = weak.lock();
        // Runs when the edit ends. An unchanged name, a request already running or a cleared
        // selection sends nothing; otherwise the key renamed is the one selected at that moment.
        if (!self || oldName == newName || self->busy_ || !self->selectedKey_) return;
        const auto key = self->selectedKey_->key;
        self->runOperation([self, key, newName] { return self->model_->rename(key, newName); },
                           "Rask_TEXT_REGISTRY_EDITOR_LOG_MODIFY_KEY_NAME_SUCCESS", Reload::Parent);
    });
}

void RegEditController::copyKeyName() {
    if (!selectedKey_) return;
    view_.copyToClipboard(selectedKey_->key.keyName);
}

void RegEditController::refreshKey() {
    if (busy_ || !selectedKey_) return;
    reloadItem(selectedKey_);
}

void RegEditController::addNewKey() {
    if (busy_ || !selectedKey_) return;
    const auto key = selectedKey_->key;
    runOperation([this, key] { return model_->addNewKeyUnder(key); },
                 "Rask_TEXT_REGISTRY_EDITOR_LOG_CREATE_KEY_SUCCESS", Reload::SelectedKey);
}

void RegEditController::addNewValue(uint32_t requestType) {
    if (busy_ || !selectedKey_) return;
    const auto key = selectedKey_->key;
    runOperation([this, key, requestType] { return model_->addNewValue(requestType, key); },
                 "Rask_TEXT_REGISTRY_EDITOR_LOG_CREATE_VALUE_SUCCESS", Reload::SelectedKey);
}

void RegEditController::modifyValue() {
    if (busy_ || !selectedKey_ || !selectedValue_) return;
    const YelmRegEditValueEntity value = *selectedValue_;
    const auto kind = YelmRegEditValuesScenario::editorFor(value.type);
    // A value type with no editor becomes a failed task, so the callback logs it as an error like
    // any other failure.
    platform::AsyncTask<std::string> edited =
        kind ? view_.editValue(value, *kind)
             : platform::AsyncTask<std::string>::fromError({YelmRegEditValuesScenario::kDomain, 0,
                                                            YelmRegEditValuesScenario::kUnsupported});
    if (!kind) noxa::log::error("YelmRegEditValuesScenario::perform - {}", YelmRegEditValuesScenario::kUnsupported);
    edited.then(main_, [weak = weak_from_this(), value](const platform::AsyncOutcome<std::string>& outcome) {
        const auto self = weak.lock();
        if (!self) return;
        if (outcome.failed()) {
            self->handleError(outcome.error);
            return;
        }
        // A cancelled edit, or a request started or a selection cleared during the edit, sends
        // nothing.
        if (!outcome.succeeded() || self->busy_ || !self->selectedKey_) return;
        const auto key = self->selectedKey_->key;
        const std::string data = *outcome.value;
        // The value is the one selected when editing began; the key is the one selected when it
        // ended.
        self->runOperation([self, data, value, key] { return self->model_->modifyValue(data, value, key); },
                           "Rask_TEXT_REGISTRY_EDITOR_LOG_MODIFY_VALUE_SUCCESS", Reload::SelectedKey, value.name);
    });
}

void RegEditController::renameValue() {
    if (busy_ || !selectedKey_ || !selectedValue_) return;
    view_.startRename(RegEditView::Table::Values,
                      [weak = weak_from_this(), oldValue = selectedValue_->name](std::string oldName,
                                                                                 std::string newName) {
                          const auto self = weak.lock();
                          if (!self || oldName == newName || self->busy_ || !self->selectedKey_) return;
                          const auto key = self->selectedKey_->key;
                          self->runOperation(
                              [self, oldValue, newName, key] {
                                  return self->model_->renameValue(oldValue, newName, key);
                              },
                              "Rask_TEXT_REGISTRY_EDITOR_LOG_MODIFY_VALUE_NAME_SUCCESS", Reload::SelectedKey,
                              oldValue);
                      });
}

void RegEditController::removeValue() {
    if (busy_ || !selectedKey_ || !selectedValue_) return;
    const auto key = selectedKey_->key;
    // The name is copied so the request and the log text keep it after the reload resets the
    // selected value.
    const std::string name = selectedValue_->name;
    runOperation([this, name, key] { return model_->removeValue(name, key); },
                 "Rask_TEXT_REGISTRY_EDITOR_LOG_DELETE_VALUE_SUCCESS", Reload::SelectedKey, name);
}

}  // namespace viewer
