/*
 * Stores console crash records through an SQLite helper and sends them to the crash-report server
 * on a background thread. InitializeHelper must run first; without a helper, every other call logs
 * and does nothing. SendCrashesToServer starts SendDataFromBackground, which reads the stored
 * crashes and sends at most kMaxCrashesPerRun of them, one synchronous call each. It collects in
 * idsToRemove_ the ids the server accepted and deletes those afterwards. Only one sending thread
 * exists at a time, because a new run and the destructor both wait for the previous one.
 */
#include "console/maintenance/Faultsweep.h"

#include <algorithm>
#include <exception>

#include <fmt/format.h>

#include "noxautils/config/Configuration.h"
#include "noxautils/faultsweep/Faultsweep.h"
#include "noxautils/log/Log.h"

namespace console {

// Waits for a running send so its thread never uses this object after destruction.
Faultsweep::~Faultsweep() {
    if (sender_.joinable()) sender_.join();
}

// The host comes from the configuration key faultsweep.host_us; the path is fixed.
std::string Faultsweep::reportUrl() {
    return fmt::format("https://{}/fault_sweep/ws/submit_crash.php",
                       noxa::Configuration::shared().get("faultsweep.host_us"));
}

VuComServerComm::Params Faultsweep::reportPairs(const Crash& crash) {
    VuComServerComm::Params pairs = noxa::Faultsweep::reportPairs(crash);
    // Overwrites the shared record's application pair with the console's own fixed code.
    pairs["app"] = "4";
    return pairs;
}

void Faultsweep::InitializeHelper() {
    helper_ = std::make_shared<SQLiteHelper>();
    // A failed CreateDB still keeps the helper, so later calls reach the helper instead of
    // stopping at the null check.
    if (helper_->CreateDB()) {
        noxa::log::info("Faultsweep::InitializeHelper - Helper was initalized successfully...");
    } else {
        noxa::log::info("Faultsweep::InitializeHelper - Helper was initalized, but DB wasn't created...");
    }
}

// False when InitializeHelper has not run or when the helper refuses the record.
bool Faultsweep::AddNewCrash(const Crash& crash) {
    if (!helper_) {
        noxa::log::info("Faultsweep::AddNewCrash - Error adding new crash...helper is null!!");
        return false;
    }
    noxa::log::info("Faultsweep::AddNewCrash - Going to add new crash to DB...");
    if (!helper_->AddNewCrash(crash)) {
        noxa::log::info("Faultsweep::AddNewCrash - Helper wasn't able to add new crash to DB");
        return false;
    }
    noxa::log::info("Faultsweep::AddNewCrash - Crash was added successfully to DB");
    return true;
}

void Faultsweep::DeleteCrashByID(std::string_view crashId) {
    if (!helper_) {
        noxa::log::info("Faultsweep::DeleteCrashByID - Error deleting crash...helper is null!!");
        return;
    }
    // An empty id is never passed on to the helper.
    if (crashId.empty()) {
        noxa::log::info("Faultsweep::DeleteCrashByID - Error deleting crash...crash id is empty!!");
        return;
    }
    if (helper_->DeleteCrash(crashId)) {
        noxa::log::info("Faultsweep::DeleteCrashByID - Crash with id: {} was removed successfully", crashId);
    } else {
        noxa::log::info("Faultsweep::DeleteCrashByID - Helper wasn't able to remove crash with ID: {} to DB", crashId);
    }
}

void Faultsweep::SendCrashesToServer() {
    // Waits for any previous run before starting, so two runs never fill idsToRemove_ at once; the
    // calling thread blocks meanwhile.
    if (sender_.joinable()) sender_.join();
    sender_ = std::jthread([this] { SendDataFromBackground(); });
}

void Faultsweep::SendDataFromBackground() {
    if (!helper_) {
        noxa::log::info("Faultsweep::SendDataFromBackground - Error, helper is null!!");
        return;
    }
    const std::vector<Crash> crashes = helper_->ReadAllElementsFromDB();
    // Crashes beyond the cap stay stored for a later run.
    const size_t count = std::min(crashes.size(), kMaxCrashesPerRun);
    // Cleared each run so that only ids accepted in this run get deleted.
    idsToRemove_.clear();
    if (count == 0) {
        noxa::log::info("Faultsweep::SendDataFromBackground - There's no crashes to send...");
        return;
    }
    for (size_t index = 0; index < count; ++index) {
        // An exception from one crash is logged and the loop goes on to the next.
        try {
            noxa::log::info("Faultsweep::SendDataFromBackground - Sending crash with id: {}", crashes[index].crash_id);
            SendCrash(crashes[index]);
        } catch (const std::exception& error) {
            noxa::log::info("Faultsweep::SendDataFromBackground - Error reading crash to send: {} at index: {}",
                            error.what(), index);
        }
    }
    noxa::log::info("Faultsweep::SendDataFromBackground - Number of elements to delete: {}", idsToRemove_.size());
    // Deletes in reverse order of acceptance; a failed delete only logs, so that crash is sent
    // again next run.
    for (auto id = idsToRemove_.rbegin(); id != idsToRemove_.rend(); ++id) DeleteCrashByID(*id);
}

void Faultsweep::SendCrash(const Crash& crash) {
    // No delegate and no session data: the call carries the report's
    // eighteen pairs and nothing else, and answers through its result.
    const auto call = VuComServerComm::create({}, nullptr);
    call->addParamsDict(reportPairs(crash));
    noxa::log::info("Faultsweep::SendCrash - FreeDisk: {} FreeRam: {} Model: {}", crash.free_disk, crash.free_ram,
                    crash.model);
    // Blocks the background thread until the server answers; no answer leaves the crash stored for
    // the next run.
    const auto answer = call->callFullURLSynchronous(reportUrl());
    if (!answer) {
        noxa::log::info("[DispatchSessionEvents] - Response Received - ERROR sending session events...");
        return;
    }
    noxa::log::info("[DispatchSessionEvents] - Response Received - Valid response");
    const std::string text(answer->begin(), answer->end());
    // Only an accepted answer marks the crash for deletion; invalid and refused answers keep it
    // stored.
    switch (noxa::Faultsweep::judgeAnswer(text)) {
        case noxa::Faultsweep::Answer::invalid:
            noxa::log::info("[SendCrash] - Invalid response -  {}", text);
            break;
        case noxa::Faultsweep::Answer::refused:
            noxa::log::info("[SendCrash] - Unsuccessfull response -  {}", text);
            break;
        case noxa::Faultsweep::Answer::accepted:
            idsToRemove_.push_back(crash.crash_id);
            noxa::log::info("Faultsweep::SendCrash - Mark crash with id: {} to remove - Count: {}", crash.crash_id,
                            idsToRemove_.size());
            break;
    }
}

}  // namespace console
