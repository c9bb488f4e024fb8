#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Timer.h"
#include "viewer/sysinfo/NoxaSystemInfoCategory.h"
#include "viewer/sysinfo/NoxaSystemInfoDataProcessor.h"
#include "viewer/sysinfo/NoxaSystemInfoKey.h"
#include "viewer/sysinfo/SortedRows.h"
#include "viewer/sysinfo/SystemInfoRecords.h"

namespace viewer {

class NoxaSystemInfoTableViewController;

// The twelve tables of the System tab, in the tab's order.
enum class SystemInfoTableKind {
    Dashboard,
    Processes,
    Network,
    Applications,
    Services,
    Drivers,
    StartList,
    Interactive,
    Events,
    SystemHealth,
    UpdatesInstalled,
    UpdatesPending,
};
inline constexpr int kSystemInfoTableCount = 12;

// One column of a table: the identifier its cells are asked by and its
// title, already translated.
struct SystemInfoColumn {
    std::string identifier;
    std::string title;
};

// What one cell shows. A level bar shows `level` (0 to 100) under `text`;
// `group` draws the text bold, as a heading.
struct SystemInfoCell {
    enum class Kind { None, Text, LevelBar };
    Kind kind = Kind::None;
    std::string text;
    double level = 0;
    bool group = false;

    bool operator==(const SystemInfoCell&) const = default;
};

// What a table asks of the System tab.
class NoxaSystemInfoTableViewControllerDelegate {
public:
    virtual ~NoxaSystemInfoTableViewControllerDelegate() = default;
    virtual std::shared_ptr<NoxaSystemInfoDataProcessor> systemDataProcessorForTableViewController(
        NoxaSystemInfoTableViewController& table) = 0;
    // A press of the secondary button (or Control with the primary one);
    // -1 when it hit no row.
    virtual void systemInfoTableViewControllerDidDetectLeftClickForRow(NoxaSystemInfoTableViewController& table,
                                                                       int64_t row) = 0;
    // The table's periodic timer asks for fresh data of its category.
    virtual void systemInfoTableViewControllerDidRequestUpdate(NoxaSystemInfoTableViewController& /*table*/) {}
    // A result was applied to the table.
    virtual void systemInfoTableViewControllerDidEndUpdate(NoxaSystemInfoTableViewController& /*table*/) {}
};

// One category table of the System tab without its widget: it listens to
// the data processor for its category's types, keeps the last result,
// orders its rows by a sort key, says what every cell shows, runs the
// optional periodic refresh and writes the export text. The widget reads
// it and is told to reload through `setReloadHandler`.
//
// Rows are the records (processes, services, applications, drivers,
// events) or text rows (the others) of the last result; `order` maps a
// display row to its place in the result.
//
// Threads: main thread only; the periodic timer runs on the main queue.
class NoxaSystemInfoTableViewController : public NoxaSystemInfoDataProcessorDelegate,
                                          public std::enable_shared_from_this<NoxaSystemInfoTableViewController> {
public:
    static constexpr int kRowHeight = 20;
    // The services table's column of the state.
    static constexpr int kServiceStateColumn = 1;

    NoxaSystemInfoTableViewController(SystemInfoTableKind kind, SystemInfoTexts texts);
    ~NoxaSystemInfoTableViewController() override;

    SystemInfoTableKind kind() const { return kind_; }
    void setCategory(NoxaSystemInfoCategory::Ptr category) { category_ = std::move(category); }
    const NoxaSystemInfoCategory::Ptr& category() const { return category_; }
    void setDelegate(std::weak_ptr<NoxaSystemInfoTableViewControllerDelegate> delegate) {
        delegate_ = std::move(delegate);
    }
    // Told after every reload; the widget resets its model.
    void setReloadHandler(std::function<void()> handler) { reloadHandler_ = std::move(handler); }
    // Told when one cell changed: its display row and column.
    void setCellReloadHandler(std::function<void(int64_t row, int column)> handler) {
        cellReloadHandler_ = std::move(handler);
    }

    // Registers with the delegate's processor and takes the default order.
    void didLoadFromNib();

    // The table's columns; a table without titles of its own shows no
    // header.
    std::vector<SystemInfoColumn> columns() const;
    bool showsHeader() const;
    int64_t numberOfRows() const;
    // A heading that spans the whole row; its cell is `groupCell`.
    bool isGroupRow(int64_t row) const;
    SystemInfoCell groupCell(int64_t row) const;
    SystemInfoCell cell(int64_t row, const std::string& column) const;
    // The text of every shown row, for the export.
    std::string csvDatasource() const;

    // Sorting. `sortByKey` changes only the key (the same key flips the
    // direction); the three-argument form first sets direction and compare
    // mode when the key is new.
    static std::optional<std::string> defaultSortingKey(SystemInfoTableKind kind);
    void setSortingKey(const std::string& key);
    void setDescending(bool descending);
    void setNumericCompare(bool numeric);
    void sortByKey(const NoxaSystemInfoKey& key);
    void sortByKey(const NoxaSystemInfoKey& key, bool defaultDescending);
    void sortByKey(const NoxaSystemInfoKey& key, bool defaultDescending, bool numericCompare);
    const SortedRows& sorting() const { return sorted_; }

    // The periodic refresh: 0 stops it; the interval it already has
    // changes nothing; another one starts it anew, first firing one
    // interval later.
    void setAutoUpdateInterval(double seconds);
    double autoUpdateInterval() const { return autoUpdateInterval_; }
    bool autoUpdateRunning() const { return autoUpdateTimer_.isValid(); }
    void requestUpdate();

    bool canHandleDataType(int64_t type) const { return category_ && category_->containsCategoryWithType(type); }
    void processResult(const std::shared_ptr<const NoxaSystemInfoParsingResult>& result);
    void reloadData();

    // The widget's click, passed on with the row (-1 for none).
    void didDetectLeftClickOnRow(int64_t row);

    // The record shown at a display row; null outside the rows or when the
    // table holds other records.
    template <typename T>
    const T* recordAt(int64_t row) const {
        if (!rawData_ || row < 0 || row >= static_cast<int64_t>(order_.size())) return nullptr;
        const auto* records = rawData_->records<T>();
        return records ? &(*records)[order_[size_t(row)]] : nullptr;
    }
    const SystemInfoRow* rowAt(int64_t row) const;
    // Shows `status` as the state (column 1) of the service at a display
    // row until the next result replaces the rows; the row keeps its place.
    // False outside the rows or in another table.
    bool setServiceStatus(int64_t row, const std::string& status);
    // The events table's message of a row, shown in its detail pane.
    std::string eventMessage(int64_t row) const;

    // NoxaSystemInfoDataProcessorDelegate
    bool supportsDataType(int64_t dataType) override { return canHandleDataType(dataType); }
    void didProcessDataForType(NoxaSystemInfoDataProcessor& processor, int64_t dataType,
                               const std::shared_ptr<const NoxaSystemInfoParsingResult>& result) override;

    // The driver type's display text: "Unknow" for codes other than 1, 2.
    std::string driverTypeToString(int64_t code) const;

private:
    std::string text(const std::string& key) const { return texts_ ? texts_(key) : key; }
    std::shared_ptr<NoxaSystemInfoTableViewControllerDelegate> delegate() const { return delegate_.lock(); }

    const SystemInfoTableKind kind_;
    const SystemInfoTexts texts_;
    NoxaSystemInfoCategory::Ptr category_;
    std::weak_ptr<NoxaSystemInfoTableViewControllerDelegate> delegate_;
    std::function<void()> reloadHandler_;
    std::function<void(int64_t, int)> cellReloadHandler_;
    SortedRows sorted_;
    std::shared_ptr<const NoxaSystemInfoParsingResult> rawData_;
    std::vector<uint32_t> order_;
    double autoUpdateInterval_ = 0;
    platform::Timer autoUpdateTimer_;
};

// The leading number of a text as a double (0 when it starts with none),
// after leading blanks.
double systemInfoNumericValue(std::string_view text);

}  // namespace viewer
