// The running-viewer table as the console reads it: the viewer processes
// write the file, so any text (or any value of another type, or a file
// that is no database at all) may stand in its rows. Reading a row never
// fails the console: it gives the last matching row, fields cut to their
// limit, or nothing.
//
// Input: a mode byte; with mode 0 the request id to read (a record), then
// rows of four columns, each a type byte (text, blob, integer, null) and a
// record; with any other mode the rest is the database file itself.

#include <sqlite3.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>

#include "FuzzTarget.h"
#include "noxautils/runningviewers/RunningViewersTable.h"

namespace {

namespace fs = std::filesystem;
namespace table = noxa::RunningViewersTable;

const fs::path& databaseFile() {
    static const fs::path file = [] {
        const fs::path folder = fs::temp_directory_path() / ("farlink-fuzz-running-viewers-" + std::to_string(::getpid()));
        fs::create_directories(folder);
        return folder / "processes.db";
    }();
    return file;
}

void bindColumn(sqlite3_stmt* statement, int index, uint8_t type, noxa::ByteView value) {
    const auto* text = reinterpret_cast<const char*>(value.data());
    const int size = static_cast<int>(value.size());
    switch (type % 4) {
    case 0:
        sqlite3_bind_text(statement, index, text, size, SQLITE_TRANSIENT);
        break;
    case 1:
        sqlite3_bind_blob(statement, index, value.data(), size, SQLITE_TRANSIENT);
        break;
    case 2:
        sqlite3_bind_int64(statement, index, static_cast<int64_t>(value.size() * 7919));
        break;
    default:
        sqlite3_bind_null(statement, index);
        break;
    }
}

// Writes the rows the way a hostile viewer could: straight into the table.
void writeRows(fuzz::Input& input) {
    sqlite3* database = nullptr;
    if (sqlite3_open(databaseFile().c_str(), &database) != SQLITE_OK) {
        sqlite3_close(database);
        return;
    }
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(database, "insert into running_viewers (session_id,status,pid,nchecks) values (?,?,?,?)", -1,
                       &statement, nullptr);
    for (int row = 0; row < 16 && !input.empty(); ++row) {
        for (int column = 1; column <= 4; ++column) {
            const uint8_t type = input.byte();
            bindColumn(statement, column, type, input.record());
        }
        sqlite3_step(statement);
        sqlite3_reset(statement);
    }
    sqlite3_finalize(statement);
    sqlite3_close(database);
}

bool withinLimit(const std::optional<std::string>& field) {
    return !field || field->size() <= table::kMaxFieldLength;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input input(data, size);
    std::error_code ignored;
    fs::remove(databaseFile(), ignored);
    std::string id;
    if (input.byte() == 0) {
        id = std::string(fuzz::textOf(input.record()));
        if (!table::create(databaseFile())) return 0;
        writeRows(input);
    } else {
        const auto bytes = input.rest();
        std::ofstream(databaseFile(), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        id = "1";
    }
    const auto row = table::select(databaseFile(), id);
    if (!row) return 0;
    fuzz::check(withinLimit(row->sessionID) && withinLimit(row->status) && withinLimit(row->pid) &&
                    withinLimit(row->nchecks),
                "a field longer than its limit");
    return 0;
}

std::vector<fuzz::Seed> fuzz::seeds() {
    const auto rows = [](const char* name, const std::string& id,
                         const std::vector<std::array<std::string, 4>>& written) {
        fuzz::Records records;
        records.byte(0).record(id);
        for (const auto& row : written) {
            for (const auto& column : row) records.byte(0).record(column);
        }
        return fuzz::Seed{name, records.take()};
    };
    return {
        rows("launched", "4711", {{"4711", "0", "", "0"}}),
        rows("connected", "4711", {{"4711", "1", "31337", "3"}}),
        rows("two-launches", "7", {{"7", "2", "", "0"}, {"7", "0", "", "10"}}),
        rows("hostile", "1 OR 1=1", {{"1 OR 1=1", "1", "12;kill", "x\"); drop table running_viewers;--"}}),
        rows("long-pid", "9", {{"9", "1", std::string(1000, '9'), "0"}}),
        fuzz::Seed{"not-a-database", fuzz::Records().byte(1).text("SQLite format 3").take()},
    };
}
