/*
 * Tests for VornActiveRequestsController. Each new request list is compared by identifier with the
 * list the controller holds, and the delegate receives one update naming the added, removed and
 * updated records. The recorder delegate keeps every update, so each test counts calls and reads
 * the three lists. setActiveRequests seeds the held list without notifying. processRequests
 * rebuilds the held order, and processDetails attaches details to a request already held.
 */
#include <gtest/gtest.h>

#include "console/requests/VornActiveRequestsController.h"
#include "platform/Clock.h"

namespace {

using namespace console;

// Stores every update it receives in arrival order.
struct UpdateRecorder : VornActiveRequestsControllerDelegate {
    void activeRequestsControllerDidReceiveUpdate(VornActiveRequestsController&,
                                                  const VornRequestsUpdate& update) override {
        updates.push_back(update);
    }
    std::vector<VornRequestsUpdate> updates;
};

// A record with an identifier and an urgent mark, created at a fixed
// instant so that equal inputs compare equal.
std::shared_ptr<VornRequestData> request(const std::string& id, bool urgent = false) {
    auto record = VornRequestData::initWithIdentifier(id);
    record->important = urgent;
    record->creationDate = VornRequestData::Clock::time_point(std::chrono::seconds(1000));
    // Every record starts with an empty details object, so content-free details compare equal.
    record->details = std::make_shared<VornRequestDataDetails>();
    return record;
}

std::vector<std::string> ids(const RequestList& list) {
    std::vector<std::string> out;
    // Records without an identifier appear as "-".
    for (const auto& record : list) out.push_back(record->identifier.value_or("-"));
    return out;
}

using Ids = std::vector<std::string>;

TEST(RequestDifferences, OldAndNewListsGiveAddedRemovedUpdatedAndTheNewOrder) {
    struct Case {
        std::string name;
        // Identifiers, a "!" suffix marking the urgent ones.
        Ids before, after;
        Ids added, removed, updated, active;
    };
    // The held order puts unchanged requests first in their old order, then updated ones, then
    // added ones, whatever the incoming order. In the fifth case, "5" comes first in the input but
    // ends last. A changed urgent mark alone counts as an update.
    const Case cases[] = {
        {"first answer", {}, {"1", "2", "3"}, {"1", "2", "3"}, {}, {}, {"1", "2", "3"}},
        {"one gone", {"1", "2", "3"}, {"1", "3"}, {}, {"2"}, {}, {"1", "3"}},
        {"one new, one gone", {"1", "2"}, {"2", "4"}, {"4"}, {"1"}, {}, {"2", "4"}},
        {"urgent mark changed", {"1", "2"}, {"2!", "1"}, {}, {}, {"2"}, {"1", "2"}},
        {"unchanged, updated, then added", {"1", "2"}, {"5", "2!", "1"}, {"5"}, {}, {"2"}, {"1", "2", "5"}},
        {"everything gone", {"1"}, {}, {}, {"1"}, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto recorder = std::make_shared<UpdateRecorder>();
        VornActiveRequestsController controller(recorder);
        RequestList before;
        for (const auto& id : c.before) before.push_back(request(id));
        // Seeding sends no update, so exactly one update is expected from processRequests.
        controller.setActiveRequests(before);
        RequestList after;
        for (const auto& id : c.after) {
            const bool urgent = id.back() == '!';
            after.push_back(request(urgent ? id.substr(0, id.size() - 1) : id, urgent));
        }
        controller.processRequests(after);
        ASSERT_EQ(recorder->updates.size(), 1u);
        const auto& update = recorder->updates.front();
        EXPECT_EQ(ids(update.added), c.added);
        EXPECT_EQ(ids(update.removed), c.removed);
        EXPECT_EQ(ids(update.updated), c.updated);
        EXPECT_EQ(ids(controller.activeRequests()), c.active);
        // Known requests keep their records; the added ones are the new.
        for (const auto& record : controller.activeRequests()) {
            // Each held record is either a seeded record object or one just added, never both. An
            // updated request therefore keeps its old record and takes on the new urgent mark,
            // which the next check confirms.
            const bool known = std::find(before.begin(), before.end(), record) != before.end();
            const bool isNew = std::find(update.added.begin(), update.added.end(), record) != update.added.end();
            EXPECT_NE(known, isNew) << *record->identifier;
        }
        for (const auto& record : update.updated) EXPECT_EQ(record->important, true);
    }
}

TEST(RequestDifferences, NothingChangedTellsNothingAndKeepsTheOrder) {
    auto recorder = std::make_shared<UpdateRecorder>();
    VornActiveRequestsController controller(recorder);
    // An empty list against an empty held list reports nothing.
    controller.processRequests({});
    EXPECT_TRUE(recorder->updates.empty());
    controller.processRequests({request("1"), request("2")});
    // The same requests in another order are no change: no second update, and the held order stays
    // 1, 2.
    controller.processRequests({request("2"), request("1")});
    EXPECT_EQ(recorder->updates.size(), 1u);
    EXPECT_EQ(ids(controller.activeRequests()), (Ids{"1", "2"}));
}

TEST(RequestDifferences, RepeatedIdentifierCountsOnce) {
    auto recorder = std::make_shared<UpdateRecorder>();
    VornActiveRequestsController controller(recorder);
    // Within one list only the first copy of an identifier counts, so "1" is added once,
    // non-urgent.
    controller.processRequests({request("1"), request("1", true), request("2")});
    ASSERT_EQ(recorder->updates.size(), 1u);
    EXPECT_EQ(ids(recorder->updates[0].added), (Ids{"1", "2"}));
    EXPECT_FALSE(controller.activeRequests()[0]->important) << "the first copy wins";

    // Here the first "1" is urgent against the held non-urgent one, so it is updated. As an
    // updated request it moves after the unchanged "2".
    controller.processRequests({request("2"), request("1", true), request("1", true)});
    ASSERT_EQ(recorder->updates.size(), 2u);
    EXPECT_EQ(ids(recorder->updates[1].updated), (Ids{"1"}));
    EXPECT_EQ(ids(controller.activeRequests()), (Ids{"2", "1"}));
}

TEST(RequestDifferences, RequestsWithoutIdentifierNeverMatch) {
    auto recorder = std::make_shared<UpdateRecorder>();
    VornActiveRequestsController controller(recorder);
    auto anonymous = std::make_shared<VornRequestData>();
    // Records without an identifier never match each other: the second call adds its one and
    // removes both earlier ones.
    controller.processRequests({anonymous, std::make_shared<VornRequestData>()});
    controller.processRequests({std::make_shared<VornRequestData>()});
    ASSERT_EQ(recorder->updates.size(), 2u);
    EXPECT_EQ(recorder->updates[1].added.size(), 1u);
    EXPECT_EQ(recorder->updates[1].removed.size(), 2u);
}

TEST(RequestDifferences, DetailsReachOnlyAKnownRequestAndOnlyWithContent) {
    auto recorder = std::make_shared<UpdateRecorder>();
    VornActiveRequestsController controller(recorder);
    controller.processRequests({request("1")});
    auto empty = std::make_shared<VornRequestDataDetails>();
    auto named = std::make_shared<VornRequestDataDetails>();
    named->toName = "Bo";
    // Details without content, and details for an unknown identifier, send no update.
    controller.processDetails(empty, "1");
    controller.processDetails(named, "9");
    EXPECT_EQ(recorder->updates.size(), 1u);
    // Details with content replace the held record's details and report that record as updated.
    controller.processDetails(named, "1");
    ASSERT_EQ(recorder->updates.size(), 2u);
    EXPECT_EQ(ids(recorder->updates[1].updated), (Ids{"1"}));
    EXPECT_EQ(controller.activeRequests()[0]->details, named);
    // The same details again still report the record.
    controller.processDetails(named, "1");
    EXPECT_EQ(recorder->updates.size(), 3u);
}

}  // namespace
