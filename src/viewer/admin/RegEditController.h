#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/AsyncTask.h"
#include "viewer/admin/YelmRegEditSources.h"
#include "viewer/admin/YelmRegEditValuesScenario.h"
#include "viewer/admin/YelmRegistryModel.h"

namespace viewer {

// What the registry tab's controller asks of its window.
class RegEditView {
public:
    enum class Table { Tree, Values };

    virtual ~RegEditView() = default;
    virtual void progressIndicator(bool on) = 0;
    // A new tree: show it with every loaded node expanded.
    virtual void treeReset(const RegEditNode& root) = 0;
    // One node of the tree is about to be replaced, and was.
    virtual void treeWillChange() = 0;
    virtual void treeDidChange(const RegEditNode& parent) = 0;
    // Select and expand the node's row.
    virtual void selectTreeNode(const RegEditNode& node) = 0;
    // The values of the selected key changed (none: an empty table).
    virtual void valuesChanged(const RegEditNode& key) = 0;
    virtual void logAppended(const YelmRegEditLogItem& item) = 0;
    virtual void setPathLabel(const std::string& text) = 0;
    virtual void copyToClipboard(const std::string& text) = 0;
    // Opens the editor of the value's kind; ends with the new data text or
    // cancelled.
    virtual platform::AsyncTask<std::string> editValue(const YelmRegEditValueEntity& value,
                                                       const RegEditEditorKind& kind) = 0;
    // Starts editing the name in the row last clicked in `table`; the
    // completion gets the text before and after. False when no row was
    // clicked.
    virtual bool startRename(Table table, std::function<void(std::string, std::string)> completion) = 0;
};

// Which entries of the values table's menu show.
struct RegEditValueMenuState {
    bool newItem = false;
    bool modify = false;
    bool remove = false;
    bool rename = false;
    bool secondSeparator = false;
};

// The registry tab's decisions: which request each click and menu entry
// makes, the busy rule (one request at a time, no selection change while
// one runs), the log lines of results and errors, and the reload that ends
// each operation. The window shows what it decides.
//
// Threads: main thread only; the model's answers are brought to it by
// `mainExecutor`.
class RegEditController : public std::enable_shared_from_this<RegEditController> {
public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;

    static constexpr const char* kDomain = "YelmRegEditViewController";

    RegEditController(std::shared_ptr<YelmRegistryModel> model, RegEditView& view, RegEditTranslate translate,
                      std::weak_ptr<PacketSender> session, platform::Executor mainExecutor,
                      Clock clock = std::chrono::system_clock::now);
    // Closes the registry on the agent.
    ~RegEditController();

    const std::shared_ptr<YelmRegistryModel>& registryModel() const { return model_; }

    void show();
    platform::AsyncTask<RegEditNode> reloadItem(const RegEditNode& node);
    void clearValuesScreen();
    void setSelectedKey(RegEditNode node);
    bool handleError(const std::optional<platform::AsyncError>& error);

    // A click on a tree row's node (none: no row) and on a values row (-1:
    // none).
    void treeViewClick(const RegEditNode& node);
    void listViewClick(int64_t row);
    // Whether the user may select a node or value now.
    bool mayChangeSelection() const { return !busy_; }
    bool shouldSelectTreeNode(const YelmRegEditEntity* node) const;
    RegEditValueMenuState valueMenuState(bool rowSelected) const;

    // Key menu.
    void deleteKey();
    void renameKey();
    void copyKeyName();
    void refreshKey();
    // New menu: 64 to 69 are the new-value request types.
    void addNewKey();
    void addNewValue(uint32_t requestType);
    // Value menu.
    void modifyValue();
    void renameValue();
    void removeValue();
    void refreshValue() { refreshKey(); }

    bool busy() const { return busy_; }
    const RegEditNode& selectedKey() const { return selectedKey_; }
    const std::optional<YelmRegEditValueEntity>& selectedValue() const { return selectedValue_; }
    const YelmRegEditDataSource* treeSource() const { return tree_.get(); }
    const YelmRegEditLogDataSource& log() const { return log_; }
    // The key's full path through the display names, as the path label
    // shows it.
    static std::string pathLabelText(const YelmRegistryKey& key);

private:
    using NodeTask = YelmRegistryModel::NodeTask;
    enum class Reload { SelectedKey, Parent };

    void progressIndicator(bool on);
    void appendLog(const std::string& message, uint64_t type);
    // Runs a request of the selected key: log line on success, then the
    // reload.
    void runOperation(const std::function<NodeTask()>& request, const std::string& successKey, Reload reload,
                      const std::string& valueName = {});
    std::string fillPlaceholders(std::string text, const std::string& keyName, const std::string& valueName) const;

    std::shared_ptr<YelmRegistryModel> model_;
    RegEditView& view_;
    const RegEditTranslate translate_;
    const std::weak_ptr<PacketSender> session_;
    const platform::Executor main_;
    const Clock clock_;
    std::unique_ptr<YelmRegEditDataSource> tree_;
    YelmRegEditLogDataSource log_;
    RegEditNode selectedKey_;
    // The key whose values the table lists; none when it is empty.
    RegEditNode valuesKey_;
    std::optional<YelmRegEditValueEntity> selectedValue_;
    bool busy_ = false;
};

}  // namespace viewer
