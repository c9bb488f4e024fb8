// The classic request panes' decisions without a window: the list's row
// texts, pictures and update order, the transfer window's tree and its
// answer, and the classic new-session form's queue and request.

#include <gtest/gtest.h>

#include "console/common/NoxaLanguage.h"
#include "console/requests/GeneratePINModel.h"
#include "console/requests/VornRequestListRules.h"
#include "console/requests/VornRequestTransferRules.h"
#include "console/signin/TechPermission.h"

namespace {

using namespace console;
using namespace std::chrono_literals;

// Makes a record whose customer name is "Customer " plus the id; the title checks below expect
// that prefix.
std::shared_ptr<VornRequestData> namedRequest(const std::string& id) {
    auto record = VornRequestData::initWithIdentifier(id);
    record->customerName = "Customer " + id;
    return record;
}

class ClassicRulesTest : public testing::Test {
protected:
    // Each test starts in English so the localized strings and the department template are the
    // same on every run.
    ClassicRulesTest() { NoxaLanguage::setLanguage("en"); }
};

TEST_F(ClassicRulesTest, TitleCountsWholeMinutesAndSeconds) {
    const auto now = VornRequestData::Clock::now();
    const struct {
        std::chrono::seconds waited;
        const char* clock;
    } cases[] = {{0s, "00:00"}, {59s, "00:59"}, {60s, "01:00"}, {3725s, "62:05"}, {7200s, "120:00"}, {-5s, "00:00"}};
    for (const auto& c : cases) {
        auto record = namedRequest("1");
        record->creationDate = now - c.waited;
        EXPECT_EQ(VornRequestListRules::titleForRequest(*record, now), "Customer 1 - [ " + std::string(c.clock) + " ]")
            << c.waited.count();
    }
    // Part seconds are cut, not rounded.
    auto record = namedRequest("1");
    // 59.9 s still reads "00:59" because the fraction of a second is dropped.
    record->creationDate = now - 59900ms;
    EXPECT_EQ(VornRequestListRules::titleForRequest(*record, now), "Customer 1 - [ 00:59 ]");
}

TEST_F(ClassicRulesTest, DisplayableFieldsGiveTitleAndDescription) {
    VornRequestData full;
    full.computerDomain = "CORP";
    full.computerName = "PC-7";
    full.customerName = "Dana";
    full.customerEmail = "dana@example.com";
    full.customerNumber = "C-1";
    EXPECT_EQ(VornRequestListRules::displayableFields(full),
              (std::vector<std::string>{"CORP\\PC-7", "Dana", "dana@example.com", "PC-7", "CORP", "C-1"}));
    EXPECT_EQ(VornRequestListRules::descriptionForRequest(full), "Dana");

    VornRequestData nameOnly;
    nameOnly.customerName = "Dana";
    nameOnly.computerName = "";
    // An empty computer name and unset fields add nothing, leaving only the customer name.
    EXPECT_EQ(VornRequestListRules::displayableFields(nameOnly), std::vector<std::string>{"Dana"});
    // With the customer name as the only displayable field, the description is the localized
    // unknown text, not that name.
    EXPECT_EQ(VornRequestListRules::descriptionForRequest(nameOnly), NoxaLocalizedString("unknown"));

    VornRequestData none;
    // A default record still gets the title frame, with an empty name and a zero clock.
    EXPECT_EQ(VornRequestListRules::titleForRequest(none, VornRequestData::Clock::now()), " - [ 00:00 ]");
}

TEST_F(ClassicRulesTest, ImageByQueueAndPause) {
    const struct {
        uint64_t queue;
        bool paused;
        const char* image;
    } cases[] = {{1, false, "global_new"}, {2, false, "department_new"}, {3, false, "tech_new"},
                 {2, true, "lock_new"},    {0, false, "person_new"},     {0, true, "person_new"}};
    for (const auto& c : cases) {
        VornRequestData record;
        record.details = std::make_shared<VornRequestDataDetails>();
        record.details->requestQueue = c.queue;
        record.sessionPaused = c.paused;
        EXPECT_EQ(VornRequestListRules::imageNameForRequest(record), c.image) << c.queue << c.paused;
    }
    VornRequestData noDetails;
    // A record without details falls back to the person picture.
    EXPECT_EQ(VornRequestListRules::imageNameForRequest(noDetails), "person_new");
    EXPECT_EQ(VornRequestListRules::urgentImageName(true), "urgent_request");
    EXPECT_EQ(VornRequestListRules::urgentImageName(false), "urgent_request_grey");
    VornRequestData transferred;
    // Only the transferred state turns the transfer picture blue; any other state, including a
    // default record, gets the plain one.
    transferred.requestState = VornRequestData::kTransferredState;
    EXPECT_EQ(VornRequestListRules::transferImageName(transferred), "transfer_request_blue");
    EXPECT_EQ(VornRequestListRules::transferImageName(noDetails), "transfer_request");
}

TEST_F(ClassicRulesTest, UpdatePutsAddedRequestsOnTopInReverse) {
    const auto a = namedRequest("1"), b = namedRequest("2"), c = namedRequest("3"), d = namedRequest("4"), e = namedRequest("5");
    // Added requests are put on top in reverse of the order they arrive, so {a, b} becomes {b, a}
    // and fills new rows 0 and 1.
    const auto first = VornRequestListRules::applyUpdate({}, VornRequestsUpdate::initWithAdded({a, b}, {}, {}));
    EXPECT_EQ(first.requests, (RequestList{b, a}));
    EXPECT_EQ(first.addedRows, (std::vector<size_t>{0, 1}));

    const auto second =
        VornRequestListRules::applyUpdate({b, a, c}, VornRequestsUpdate::initWithAdded({d, e}, {a}, {c}));
    EXPECT_EQ(second.requests, (RequestList{e, d, b, c}));
    EXPECT_EQ(second.removedRows, std::vector<size_t>{1});
    EXPECT_EQ(second.updatedRows, std::vector<size_t>{2});
    EXPECT_EQ(second.addedRows, (std::vector<size_t>{0, 1}));

    // Removing every listed request leaves an empty list.
    const auto emptied = VornRequestListRules::applyUpdate({b, a}, VornRequestsUpdate::initWithAdded({}, {a, b}, {}));
    EXPECT_TRUE(emptied.requests.empty());
}

TEST_F(ClassicRulesTest, NotificationOfAGoneRequestSelectsNothing) {
    const RequestList rows{namedRequest("4"), namedRequest("2")};
    // rowForNotification returns the row of the request with that id, or nullopt when the request
    // has left the list.
    EXPECT_EQ(VornRequestListRules::rowForNotification(rows, "2"), 1u);
    EXPECT_EQ(VornRequestListRules::rowForNotification(rows, "9"), std::nullopt);
}

// ---- the transfer window

std::vector<TransferDestinationItem> transferDestinations(bool withDepartments, bool withTechs) {
    using Kind = TransferDestinationItem::Kind;
    // Builds a destination list as the back end sends it. The global and just-me entries are
    // always present; a departments group with one department id "7" and a technicians group with
    // one technician id "12" can be added.
    std::vector<TransferDestinationItem> list;
    list.push_back({Kind::Destination, "All", std::nullopt, TransferDestinationItem::kGlobalQueue, {}});
    list.push_back({Kind::Destination, "Just me", std::nullopt, TransferDestinationItem::kJustMe, {}});
    if (withDepartments) {
        list.push_back({Kind::Departments, "Departments", std::nullopt, 0,
                        {{Kind::Department, "First line", "7", 0, {}}}});
    }
    if (withTechs) list.push_back({Kind::Techs, "Technicians", std::nullopt, 0, {{Kind::Tech, "Sam", "12", 0, {}}}});
    return list;
}

TEST_F(ClassicRulesTest, TransferTreeOffersGlobalDepartmentsAndTechnicians) {
    using Kind = VornTransferTreeRow::Kind;
    // The list is flattened into a tree: a root row first, then the global row, then each group
    // followed by its children. The just-me entry produces no row.
    const auto rows = VornRequestTransferRules::rows(transferDestinations(true, true));
    std::vector<Kind> kinds;
    for (const auto& row : rows) kinds.push_back(row.kind);
    // The just-me entry of the list is not offered.
    EXPECT_EQ(kinds, (std::vector<Kind>{Kind::Root, Kind::Global, Kind::Departments, Kind::Department, Kind::Techs,
                                        Kind::Tech}));
    EXPECT_EQ(rows[0].text, NoxaLocalizedString("transfer_queues"));
    EXPECT_EQ(rows[1].text, NoxaLocalizedString("all_departments_and_technicians"));
    EXPECT_EQ(rows[3].text, "First line");

    // The global entry even when the back end offered no global queue; an
    // empty group shows but does not expand.
    auto list = transferDestinations(false, true);
    // Drops the global entry and empties the technicians group to cover both edge cases at once.
    list.erase(list.begin());
    list.back().items.clear();
    const auto partial = VornRequestTransferRules::rows(list);
    // Three rows remain: root, a global row made without any global entry in the input, and the
    // technicians group with no children.
    ASSERT_EQ(partial.size(), 3u);
    EXPECT_EQ(partial[1].kind, Kind::Global);
    EXPECT_EQ(partial[2].kind, Kind::Techs);
    EXPECT_FALSE(partial[2].expandable);
}

TEST_F(ClassicRulesTest, TransferRowsAnswerTypeAndIdentifier) {
    const auto rows = VornRequestTransferRules::rows(transferDestinations(true, true));
    // Only leaf rows name a recipient. The root and group rows give nullopt. Global is type 0 with
    // an empty id, a department is type 1 and a technician is type 2, each with its id.
    EXPECT_EQ(VornRequestTransferRules::recipientForRow(rows[0]), std::nullopt);
    EXPECT_EQ(VornRequestTransferRules::recipientForRow(rows[1]), (VornTransferRecipient{0, ""}));
    EXPECT_EQ(VornRequestTransferRules::recipientForRow(rows[2]), std::nullopt);
    EXPECT_EQ(VornRequestTransferRules::recipientForRow(rows[3]), (VornTransferRecipient{1, "7"}));
    EXPECT_EQ(VornRequestTransferRules::recipientForRow(rows[5]), (VornTransferRecipient{2, "12"}));
}

// ---- the classic new-session form

TEST_F(ClassicRulesTest, DefaultQueueFollowsThePolicy) {
    const auto queueText = NoxaLocalizedString("queue");
    const auto selected = NoxaLocalizedString("selected_queue_") + " ";
    const auto department = [](const std::string& name) {
        std::string text = NoxaLocalizedString("department_queue");
        // The department text carries the placeholder "#DEPARTMENT#", whose 12 characters are
        // replaced by the department name to build the expected label.
        text.replace(text.find("#DEPARTMENT#"), 12, name);
        return text;
    };
    const struct {
        int32_t policy;
        std::optional<std::string> departmentName;
        ClassicSessionQueue queue;
        // Each case starts from a technician queue {3, "Sam", "12"}. Policy 0 sets the global
        // queue, 1 and 3 set the department with DepartmentID as text, and 2 sets the private
        // just-me queue. The unknown policy 7 leaves the queue as it was. Every label is the
        // selected-queue text, a space and the queue's name.
        std::string label;
    } cases[] = {
        {0, "Support", {0, queueText, "0"}, selected + queueText},
        {1, "Support", {1, "Support", "34"}, selected + department("Support")},
        {3, "Support", {1, "Support", "34"}, selected + department("Support")},
        {2, "Support", {2, NoxaLocalizedString("just_me"), "0"}, selected + NoxaLocalizedString("just_me")},
        // The label names the global queue; the request still goes to the
        // department.
        {1, std::nullopt, {1, "", "34"}, selected + NoxaLocalizedString("global_queue")},
        {7, "Support", {3, "Sam", "12"}, selected + "Sam"},
    };
    for (const auto& c : cases) {
        TechPermission permission;
        permission.DefaultPolicy = c.policy;
        permission.DepartmentID = 34;
        permission.DepartmentName = c.departmentName;
        ClassicSessionQueue queue{3, "Sam", "12"};
        GeneratePINModel::applyDefaultPolicy(queue, permission);
        EXPECT_EQ(queue, c.queue) << c.policy;
        EXPECT_EQ(GeneratePINModel::defaultQueueLabel(queue, permission), c.label) << c.policy;
    }
}

TEST_F(ClassicRulesTest, QueueTypesMapToClassicCodes) {
    // Types 0 to 3 each have their own code; 4, -1 and any other value fall to "DEFAULT".
    const std::pair<int32_t, const char*> codes[] = {{0, "GLOBAL"}, {1, "TODEP"}, {2, "PRIVATE"},
                                                     {3, "TOTECH"}, {4, "DEFAULT"}, {-1, "DEFAULT"}};
    for (const auto& [type, code] : codes) EXPECT_EQ(GeneratePINModel::btaction(type), code) << type;

    // The whitespace-only second field and the empty fourth field of the customer produce no
    // request keys; only the name and number are sent.
    const NewSessionCustomer customer{"Dana", "  ", "C-1", ""};
    const struct {
        ClassicSessionQueue queue;
        std::map<std::string, std::string> extra;
    } cases[] = {{{0, "Queue", "0"}, {{"btaction", "GLOBAL"}}},
                 {{1, "Support", "34"}, {{"btaction", "TODEP"}, {"dep", "34"}}},
                 {{2, "Just me", "0"}, {{"btaction", "PRIVATE"}}},
                 {{3, "Sam", "12"}, {{"btaction", "TOTECH"}, {"direct_tech", "12"}}}};
    for (const auto& c : cases) {
        // Every request carries the same action and version, plus the language passed in. Only the
        // department queue adds "dep" and only the technician queue adds "direct_tech", each set
        // to the queue id.
        std::map<std::string, std::string> expected{{"action", "0x00000030"},
                                                    {"version", "6.18.16"},
                                                    {"lang", "en"},
                                                    {"app_customer_name", "Dana"},
                                                    {"app_customer_number", "C-1"}};
        expected.insert(c.extra.begin(), c.extra.end());
        EXPECT_EQ(GeneratePINModel::requestFields(customer, c.queue, "en"), expected) << c.queue.queueType;
    }
}

TEST_F(ClassicRulesTest, PickerChoicesSetTheQueue) {
    ClassicSessionQueue queue;
    // A technician or department choice takes its name and id from the pair and sets type 3 or 1.
    // The private and global choices ignore the pair and set type 2 or 0, with a localized name
    // and id "0".
    GeneratePINModel::applyChoice(queue, ClassicQueueEntry::Kind::Techs, std::make_pair("Sam", "12"));
    EXPECT_EQ(queue, (ClassicSessionQueue{3, "Sam", "12"}));
    EXPECT_EQ(GeneratePINModel::queueLabel(queue), NoxaLocalizedString("selected_queue_") + " Sam");
    GeneratePINModel::applyChoice(queue, ClassicQueueEntry::Kind::Departments, std::make_pair("Support", "34"));
    EXPECT_EQ(queue, (ClassicSessionQueue{1, "Support", "34"}));
    GeneratePINModel::applyChoice(queue, ClassicQueueEntry::Kind::Private, std::nullopt);
    EXPECT_EQ(queue, (ClassicSessionQueue{2, NoxaLocalizedString("just_me"), "0"}));
    GeneratePINModel::applyChoice(queue, ClassicQueueEntry::Kind::Global, std::nullopt);
    EXPECT_EQ(queue, (ClassicSessionQueue{0, NoxaLocalizedString("queue"), "0"}));
}

TEST_F(ClassicRulesTest, OnlyABlankEmailIsRefused) {
    EXPECT_TRUE(GeneratePINModel::isAcceptableEmail(""));
    EXPECT_TRUE(GeneratePINModel::isAcceptableEmail("not an address"));
    // An empty string and text that is not an address are both accepted; only text made up of
    // whitespace alone is refused.
    EXPECT_FALSE(GeneratePINModel::isAcceptableEmail(" \t "));
}

}  // namespace
