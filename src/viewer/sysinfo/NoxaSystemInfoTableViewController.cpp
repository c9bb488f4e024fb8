/*
 * Maps each table kind to its columns and turns the last parsing result into cells, export text
 * and sorted rows. The data processor calls `didProcessDataForType`, which goes through
 * `processResult` to `reloadData`; that rebuilds `order_` from `sorted_` and tells the widget
 * through the reload handler. Every cell read goes through `recordAt` or `rowAt`, which map a
 * display row through `order_` into the result's payload. The periodic refresh is a main-queue
 * timer that asks the delegate for new data. `setServiceStatus` changes a private copy of the
 * result, because the result may be shared.
 */
#include "viewer/sysinfo/NoxaSystemInfoTableViewController.h"

#include <charconv>
#include <chrono>
#include <cmath>

#include "noxautils/strings/TextUtils.h"
#include "platform/MainQueue.h"

namespace viewer {

namespace {

using Kind = SystemInfoTableKind;

// Column identifiers with the language keys of their titles.
struct ColumnKey {
    const char* identifier;
    const char* languageKey;
};

// The order of entries matters: for the update tables `cell` finds a column by its position here
// and reads the text at that index of the row. An empty language key gives an untitled column.
std::vector<ColumnKey> columnKeys(Kind kind) {
    switch (kind) {
        case Kind::Processes:
            // The "MEM" column's key "Mem %" is passed to the text lookup as it stands.
            return {{"Name", "name"}, {"CPU", "cpu"},           {"Memory", "memory"},     {"MEM", "Mem %"},
                    {"PID", "PID"},   {"Username", "username"}, {"Priority", "priority"}};
        case Kind::Services:
            return {{"Name", "name"}, {"State", "state"}, {"Start", "service_start"}, {"Type", "type"}};
        case Kind::Applications:
            return {{"Name", "name"},
                    {"Version", "version"},
                    {"Manufacturer", "manufaturer"},
                    {"Path", "path"},
                    {"Size", "estimated_size"}};
        case Kind::Drivers:
            return {{"Name", "name"}, {"Type", "type"}, {"File", "file"}};
        case Kind::Events:
            return {{"Type", "type"},      {"Date", "date"}, {"Source", "source"},    {"Category", "category"},
                    {"Event", "event_id"}, {"User", "user"}, {"Computer", "computer"}};
        case Kind::UpdatesInstalled:
            return {{"Title", "title"}, {"Type", "type"}};
        case Kind::UpdatesPending:
            // Position gives the text index, so "Reboot" reads text 2 and "Download" reads text 3
            // of a pending update row.
            return {{"Title", "title"}, {"Type", "type"}, {"Reboot", "reboot"}, {"Download", "downloaded"}};
        // The tables below title their columns themselves (or not at all).
        case Kind::StartList:
        case Kind::Interactive:
            return {{"Name", "name"}, {"Value", "value"}};
        case Kind::SystemHealth:
            // Empty keys make `columns` skip the lookup and return empty titles.
            return {{"System", ""}, {"SystemValue", ""}};
        case Kind::Network:
        case Kind::Dashboard:
            // `cell` tests for the identifiers "0" and "1" in the network and dashboard tables.
            return {{"0", ""}, {"1", ""}};
    }
    // Reached only for a value outside the enumerators: no columns.
    return {};
}

// Null past the row's end, so callers can tell a missing text from an empty one. The health
// table's unit relies on this.
const std::string* textAt(const SystemInfoRow& row, size_t index) {
    return index < row.size() ? &row[index] : nullptr;
}

std::string textOr(const SystemInfoRow& row, size_t index) {
    const auto* found = textAt(row, index);
    return found ? *found : std::string();
}

std::string textOr(const OptionalText& field) { return field ? *field : std::string(); }

// Compares the whole first text with the marker; an empty row never matches.
bool startsWith(const SystemInfoRow& row, const char* marker) { return !row.empty() && row[0] == marker; }

// The fields are kind, text, level and the bold flag, in that order.
SystemInfoCell plain(std::string text) { return {SystemInfoCell::Kind::Text, std::move(text), 0, false}; }
SystemInfoCell heading(std::string text) { return {SystemInfoCell::Kind::Text, std::move(text), 0, true}; }
SystemInfoCell levelBar(std::string text, double level) {
    return {SystemInfoCell::Kind::LevelBar, std::move(text), level, false};
}

// A value with its unit, empty when the value is missing.
std::string withUnit(const OptionalText& value, const char* unit) { return value ? *value + unit : std::string(); }

// Writes one CSV record: each value as a field, a missing one as an empty field, then the line
// end. Every pointer must be non-null.
void appendValues(std::string& out, std::initializer_list<const OptionalText*> values) {
    for (const auto* value : values) noxa::safeAppendCSVString(out, value->value_or(std::string()));
    noxa::appendNewline(out);
}

// Writes at most `count` fields; a shorter row gives fewer fields, not empty ones.
void appendTexts(std::string& out, const SystemInfoRow& row, size_t count) {
    for (size_t i = 0; i < count && i < row.size(); ++i) noxa::safeAppendCSVString(out, row[i]);
    noxa::appendNewline(out);
}

// Wraps a plain string field so `appendValues` can take it; the result is always present, even
// when empty.
OptionalText some(const std::string& text) { return text; }

}  // namespace

// Skips spaces, tabs and newlines, then one '+' (which `from_chars` rejects), and parses the
// longest leading number; the rest is ignored. " +12.5 %" gives 12.5, while "abc", an out-of-range
// number, "inf" or "nan" give 0.
double systemInfoNumericValue(std::string_view text) {
    size_t start = 0;
    while (start < text.size() && (text[start] == ' ' || text[start] == '\t' || text[start] == '\n')) ++start;
    if (start < text.size() && text[start] == '+') ++start;
    double value = 0;
    const auto [end, error] = std::from_chars(text.data() + start, text.data() + text.size(), value);
    (void)end;
    return error == std::errc() && std::isfinite(value) ? value : 0;
}

NoxaSystemInfoTableViewController::NoxaSystemInfoTableViewController(SystemInfoTableKind kind, SystemInfoTexts texts)
    : kind_(kind), texts_(std::move(texts)) {}

// Stops the timer so its callback no longer fires for this table.
NoxaSystemInfoTableViewController::~NoxaSystemInfoTableViewController() { autoUpdateTimer_.cancel(); }

// The table must already be owned by a `shared_ptr` and have its delegate set, or
// `shared_from_this` fails and registration is skipped. `setSortingKey` also performs the first
// reload.
void NoxaSystemInfoTableViewController::didLoadFromNib() {
    if (const auto owner = delegate()) {
        if (const auto processor = owner->systemDataProcessorForTableViewController(*this)) {
            processor->addDelegate(shared_from_this());
        }
    }
    if (const auto key = defaultSortingKey(kind_)) setSortingKey(*key);
}

// The keys name record fields of the record tables. Kinds without one keep the order of the
// result.
std::optional<std::string> NoxaSystemInfoTableViewController::defaultSortingKey(SystemInfoTableKind kind) {
    switch (kind) {
        case Kind::Processes:
        case Kind::Services:
        case Kind::Drivers:
            return "n";
        case Kind::Applications:
            return "d";
        case Kind::Events:
            return "c";
        default:
            return std::nullopt;
    }
}

std::vector<SystemInfoColumn> NoxaSystemInfoTableViewController::columns() const {
    std::vector<SystemInfoColumn> out;
    for (const auto& key : columnKeys(kind_)) {
        out.push_back({key.identifier, *key.languageKey ? text(key.languageKey) : std::string()});
    }
    return out;
}

bool NoxaSystemInfoTableViewController::showsHeader() const {
    return kind_ != Kind::Network && kind_ != Kind::Dashboard && kind_ != Kind::SystemHealth;
}

// Only `order_` counts rows, so the network heading is the one extra row.
int64_t NoxaSystemInfoTableViewController::numberOfRows() const {
    const auto rows = static_cast<int64_t>(order_.size());
    // The network table opens with a fixed heading row.
    return kind_ == Kind::Network ? rows + 1 : rows;
}

// Null for tables whose payload holds records instead of text rows.
const SystemInfoRow* NoxaSystemInfoTableViewController::rowAt(int64_t row) const { return recordAt<SystemInfoRow>(row); }

// The health table treats a sub-group marker row as an ordinary row. The network table's headings
// are drawn by `cell` instead, so its rows are never group rows here.
bool NoxaSystemInfoTableViewController::isGroupRow(int64_t row) const {
    const auto* texts = rowAt(row);
    if (!texts) return false;
    switch (kind_) {
        case Kind::StartList:
        case Kind::Interactive:
        case Kind::Dashboard:
            return startsWith(*texts, kSystemInfoGroupMarker) || startsWith(*texts, kSystemInfoSubgroupMarker);
        case Kind::SystemHealth:
            return startsWith(*texts, kSystemInfoGroupMarker);
        default:
            return false;
    }
}

// Text 1 holds the heading. For the dashboard a group is bold and a sub-group is plain, and both
// show text 1 when the row has it.
SystemInfoCell NoxaSystemInfoTableViewController::groupCell(int64_t row) const {
    const auto* texts = rowAt(row);
    if (!texts) return {};
    const bool group = startsWith(*texts, kSystemInfoGroupMarker);
    switch (kind_) {
        case Kind::StartList:
        case Kind::Interactive:
            // A sub-heading is an empty line.
            return group ? heading(textOr(*texts, 1)) : plain("");
        case Kind::SystemHealth:
            return heading(textOr(*texts, 1));
        case Kind::Dashboard: {
            SystemInfoCell cell = group ? heading("") : plain("");
            if (texts->size() >= 2) cell.text = (*texts)[1];
            return cell;
        }
        default:
            return {};
    }
}

// A row outside the table gives a `None` cell; an unknown column gives an empty text cell.
SystemInfoCell NoxaSystemInfoTableViewController::cell(int64_t row, const std::string& column) const {
    switch (kind_) {
        case Kind::Processes: {
            const auto* p = recordAt<SystemInfoProcess>(row);
            if (!p) return {};
            if (column == "Name") return plain(textOr(p->n));
            // The bar's level is the number the text starts with: "12.5" shows "12.5 %" at level
            // 12.5, and a missing value shows "" at level 0.
            if (column == "CPU") return levelBar(withUnit(p->c, " %"), systemInfoNumericValue(textOr(p->c)));
            if (column == "Memory") return plain(withUnit(p->m, " KB"));
            if (column == "MEM") return levelBar(withUnit(p->ml, " %"), systemInfoNumericValue(textOr(p->ml)));
            if (column == "PID") return plain(textOr(p->p));
            if (column == "Username") return plain(textOr(p->ua));
            if (column == "Priority") return plain(textOr(p->pr));
            return plain("");
        }
        case Kind::Services: {
            const auto* s = recordAt<SystemInfoService>(row);
            if (!s) return {};
            if (column == "Name") return plain(textOr(s->n));
            if (column == "State") return plain(s->s);
            if (column == "Start") return plain(s->m);
            if (column == "Type") return plain(s->t);
            return plain("");
        }
        case Kind::Applications: {
            const auto* a = recordAt<SystemInfoApplication>(row);
            if (!a) return {};
            if (column == "Name") return plain(textOr(a->d));
            if (column == "Version") return plain(textOr(a->v));
            if (column == "Manufacturer") return plain(textOr(a->p));
            if (column == "Path") return plain(textOr(a->i));
            // An empty size shows nothing rather than a bare unit.
            if (column == "Size") return plain(a->s.empty() ? std::string() : a->s + " KB");
            return plain("");
        }
        case Kind::Drivers: {
            const auto* d = recordAt<SystemInfoDriver>(row);
            if (!d) return {};
            if (column == "Name") return plain(d->n);
            // The type text is read as a number and truncated: "2" gives the file-system text, and
            // a non-numeric text gives 0, which shows "Unknow".
            if (column == "Type") return plain(driverTypeToString(int64_t(systemInfoNumericValue(d->t))));
            if (column == "File") return plain(d->i);
            return plain("");
        }
        case Kind::Events: {
            const auto* e = recordAt<SystemInfoApplicationEvents>(row);
            if (!e) return {};
            // Severity colours are left out: every cell keeps the
            // palette's text colour.
            if (column == "Type") return plain(textOr(e->t));
            if (column == "Date") return plain(textOr(e->dt));
            if (column == "Source") return plain(textOr(e->s));
            if (column == "Category") return plain(textOr(e->c));
            if (column == "Event") return plain(textOr(e->i));
            if (column == "User") return plain(textOr(e->u));
            if (column == "Computer") return plain(textOr(e->cn));
            return plain("");
        }
        case Kind::UpdatesInstalled:
        case Kind::UpdatesPending: {
            const auto* texts = rowAt(row);
            if (!texts) return {};
            const auto keys = columnKeys(kind_);
            for (size_t i = 0; i < keys.size(); ++i) {
                // Because of the position rule in `columnKeys`, the column's index is the text
                // index in the row.
                if (column == keys[i].identifier) return plain(textOr(*texts, i));
            }
            return plain("");
        }
        case Kind::StartList:
        case Kind::Interactive: {
            const auto* texts = rowAt(row);
            if (!texts) return {};
            if (isGroupRow(row)) return groupCell(row);
            if (column == "Name") return plain(textOr(*texts, 0));
            if (column == "Value") return plain(textOr(*texts, 1));
            return plain("");
        }
        case Kind::Network: {
            // Display row 0 is the fixed heading, titled only in column "0".
            if (row == 0) {
                return heading(column == "0" ? text("network_connections") : std::string());
            }
            // Shifted by one because of the heading row, so display row 1 is the first text row.
            const auto* texts = rowAt(row - 1);
            if (!texts) return {};
            if (startsWith(*texts, kSystemInfoGroupMarker)) {
                return heading(column == "0" ? textOr(*texts, 1) : std::string());
            }
            // Any column other than "0" shows text 1.
            return plain(column == "0" ? textOr(*texts, 0) : textOr(*texts, 1));
        }
        case Kind::SystemHealth: {
            const auto* texts = rowAt(row);
            if (!texts) return {};
            if (isGroupRow(row)) return groupCell(row);
            if (column == "System") return plain(textOr(*texts, 0));
            const std::string value = textOr(*texts, 1);
            const auto* unit = textAt(*texts, 2);
            // A "%" unit turns the value into a bar: "87.6" shows "87%" at level 87.6. Otherwise
            // the unit follows after a space, and a row without a third text shows the value
            // alone.
            if (unit && *unit == "%") {
                const double level = systemInfoNumericValue(value);
                return levelBar(std::to_string(int64_t(std::trunc(level))) + "%", level);
            }
            return plain(unit ? value + " " + *unit : value);
        }
        case Kind::Dashboard: {
            const auto* texts = rowAt(row);
            if (!texts) return {};
            if (isGroupRow(row)) return groupCell(row);
            // A non-group row with fewer than two texts gives a `None` cell.
            if (texts->size() < 2) return {};
            if (column == "0") return plain((*texts)[0]);
            const std::string& value = (*texts)[1];
            const std::string shown = column == "1" ? value : std::string();
            // Any '%' anywhere in the value makes a bar at the truncated level ("42.9%" gives 42).
            // A column other than "1" still gets the bar, but with an empty text.
            if (value.find('%') != std::string::npos) {
                return levelBar(shown, std::trunc(systemInfoNumericValue(value)));
            }
            return plain(shown);
        }
    }
    return {};
}

// Walks the display order, so the export follows the current sort. There is no header line, no
// network heading row, and no text at all before the first result. Some record tables export
// fields their columns do not show, such as the event message.
std::string NoxaSystemInfoTableViewController::csvDatasource() const {
    std::string out;
    if (!rawData_) return out;
    const auto rows = static_cast<int64_t>(order_.size());
    for (int64_t row = 0; row < rows; ++row) {
        switch (kind_) {
            case Kind::Processes: {
                const auto* p = recordAt<SystemInfoProcess>(row);
                if (p) appendValues(out, {&p->n, &p->c, &p->p, &p->m, &p->pr, &p->tc, &p->hc, &p->ua, &p->ml});
                break;
            }
            case Kind::Services: {
                const auto* s = recordAt<SystemInfoService>(row);
                if (s) {
                    // Plain string fields are wrapped so they can take the same `appendValues`
                    // path as the optional ones.
                    const OptionalText sn = some(s->sn), state = some(s->s), mode = some(s->m), type = some(s->t);
                    appendValues(out, {&s->n, &sn, &state, &mode, &type});
                }
                break;
            }
            case Kind::Applications: {
                const auto* a = recordAt<SystemInfoApplication>(row);
                if (a) {
                    const OptionalText size = some(a->s);
                    appendValues(out, {&a->d, &a->v, &a->p, &a->i, &size});
                }
                break;
            }
            case Kind::Drivers: {
                const auto* d = recordAt<SystemInfoDriver>(row);
                if (d) {
                    const OptionalText n = some(d->n), t = some(d->t), i = some(d->i);
                    appendValues(out, {&n, &t, &i});
                }
                break;
            }
            case Kind::Events: {
                const auto* e = recordAt<SystemInfoApplicationEvents>(row);
                if (e) appendValues(out, {&e->t, &e->dt, &e->s, &e->c, &e->i, &e->u, &e->cn, &e->m});
                break;
            }
            case Kind::UpdatesInstalled:
            case Kind::StartList:
                if (const auto* texts = rowAt(row)) appendTexts(out, *texts, 2);
                break;
            case Kind::UpdatesPending:
                if (const auto* texts = rowAt(row)) appendTexts(out, *texts, 4);
                break;
            case Kind::SystemHealth:
                if (const auto* texts = rowAt(row)) appendTexts(out, *texts, 3);
                break;
            case Kind::Interactive:
            case Kind::Network:
            case Kind::Dashboard:
                // Texts one after the other, with no separator.
                if (const auto* texts = rowAt(row)) {
                    for (const auto& value : *texts) out += value;
                    noxa::appendNewline(out);
                }
                break;
        }
    }
    return out;
}

// Always reloads, even when `sorted_` keeps the same key.
void NoxaSystemInfoTableViewController::setSortingKey(const std::string& key) {
    sorted_.setSortingKey(key);
    reloadData();
}

// Reloads only when `sorted_` reports a change, and the same holds for the compare mode below.
void NoxaSystemInfoTableViewController::setDescending(bool descending) {
    if (sorted_.setDescending(descending)) reloadData();
}

void NoxaSystemInfoTableViewController::setNumericCompare(bool numeric) {
    if (sorted_.setNumericCompare(numeric)) reloadData();
}

void NoxaSystemInfoTableViewController::sortByKey(const NoxaSystemInfoKey& key) { setSortingKey(key.value); }

void NoxaSystemInfoTableViewController::sortByKey(const NoxaSystemInfoKey& key, bool defaultDescending) {
    sortByKey(key, defaultDescending, false);
}

void NoxaSystemInfoTableViewController::sortByKey(const NoxaSystemInfoKey& key, bool defaultDescending,
                                                  bool numericCompare) {
    // Direction and compare mode are reset only for a new key, and each may reload once before
    // `setSortingKey` reloads again.
    if (sorted_.sortingKey() != key.value) {
        setDescending(defaultDescending);
        setNumericCompare(numericCompare);
    }
    setSortingKey(key.value);
}

void NoxaSystemInfoTableViewController::setAutoUpdateInterval(double seconds) {
    // An equal interval returns before the timer is touched, so a running refresh keeps its phase.
    if (seconds == autoUpdateInterval_) return;
    autoUpdateInterval_ = seconds;
    autoUpdateTimer_.cancel();
    autoUpdateTimer_ = {};
    // Zero or a negative interval leaves the refresh stopped.
    if (seconds <= 0) return;
    // The callback captures a weak pointer, so the timer does not keep the table alive, and a fire
    // after destruction does nothing.
    std::weak_ptr<NoxaSystemInfoTableViewController> weak = weak_from_this();
    autoUpdateTimer_ = platform::MainQueue::shared().every(
        std::chrono::duration_cast<platform::Duration>(std::chrono::duration<double>(seconds)), [weak] {
            if (const auto self = weak.lock()) self->requestUpdate();
        });
}

void NoxaSystemInfoTableViewController::requestUpdate() {
    if (const auto owner = delegate()) owner->systemInfoTableViewControllerDidRequestUpdate(*this);
}

void NoxaSystemInfoTableViewController::processResult(
    const std::shared_ptr<const NoxaSystemInfoParsingResult>& result) {
    // A failed parse leaves the rows as they were.
    if (!result || result->error) return;
    // A good result replaces the whole previous one; nothing is merged.
    rawData_ = result;
    reloadData();
}

void NoxaSystemInfoTableViewController::reloadData() {
    // Without a result the order is empty, so every row lookup returns null.
    order_ = rawData_ ? sorted_.order(rawData_->payload) : std::vector<uint32_t>{};
    if (reloadHandler_) reloadHandler_();
}

bool NoxaSystemInfoTableViewController::setServiceStatus(int64_t row, const std::string& status) {
    // The check proves that a result exists, that the row is in range and that the payload holds
    // services, so the `std::get` and index below cannot fail.
    if (!recordAt<SystemInfoService>(row)) return false;
    // Results are shared read-only with the processor's cache: the table
    // takes a changed copy of its own.
    auto changed = std::make_shared<NoxaSystemInfoParsingResult>(*rawData_);
    // `order_` is not rebuilt, so the row stays where it is even when the table is sorted by
    // state.
    std::get<std::vector<SystemInfoService>>(changed->payload)[order_[size_t(row)]].s = status;
    // The processor's shared result stays unchanged; only this table sees the new status.
    rawData_ = std::move(changed);
    if (cellReloadHandler_) cellReloadHandler_(row, kServiceStateColumn);
    return true;
}

void NoxaSystemInfoTableViewController::didDetectLeftClickOnRow(int64_t row) {
    if (const auto owner = delegate()) owner->systemInfoTableViewControllerDidDetectLeftClickForRow(*this, row);
}

// Empty for a row outside the table or for tables that hold no events.
std::string NoxaSystemInfoTableViewController::eventMessage(int64_t row) const {
    const auto* event = recordAt<SystemInfoApplicationEvents>(row);
    return event ? textOr(event->m) : std::string();
}

// The data type is ignored. The end of the update is reported even when `processResult` rejected
// the result.
void NoxaSystemInfoTableViewController::didProcessDataForType(
    NoxaSystemInfoDataProcessor&, int64_t, const std::shared_ptr<const NoxaSystemInfoParsingResult>& result) {
    processResult(result);
    if (const auto owner = delegate()) owner->systemInfoTableViewControllerDidEndUpdate(*this);
}

std::string NoxaSystemInfoTableViewController::driverTypeToString(int64_t code) const {
    if (code == 1) return text("kernel_driver");
    if (code == 2) return text("kernel_filesystem");
    return "Unknow";
}

}  // namespace viewer
