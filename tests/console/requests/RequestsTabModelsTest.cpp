// The requests tab's decisions without a window: waiting times, the sort,
// the panel's labels, the internal path, the destinations of the queue
// popups, the classic queue list, and the new-session request and answer.

#include <gtest/gtest.h>

#include "console/common/NoxaLanguage.h"
#include "console/requests/NewSessionModel.h"
#include "console/requests/RequestsListModel.h"
#include "console/requests/SessionQueue.h"
#include "platform/Clock.h"
#include "support/ScopedTimeZone.h"

namespace {

using namespace console;
using namespace std::chrono_literals;

class RequestsTabModelsTest : public testing::Test {
protected:
    // gtest builds a fresh fixture for every test, so the language is English before each test
    // body; every expected label below is English text.
    RequestsTabModelsTest() { NoxaLanguage::setLanguage("en"); }

    // Builds a record whose creation time is createdAt seconds after the clock's epoch. For
    // example, createdAt 1000 with a current time of 1065s gives 65 seconds of waiting, shown as
    // "1:05".
    static std::shared_ptr<VornRequestData> request(const std::string& id, const std::string& customer,
                                                    const std::string& computer, int createdAt, bool urgent = false) {
        auto record = VornRequestData::initWithIdentifier(id);
        record->customerName = customer;
        record->computerName = computer;
        record->creationDate = VornRequestData::Clock::time_point(std::chrono::seconds(createdAt));
        record->important = urgent;
        return record;
    }
    // Dereferences each identifier without a check, so only records that carry an identifier may
    // be passed.
    static std::vector<std::string> ids(const RequestList& list) {
        std::vector<std::string> out;
        for (const auto& r : list) out.push_back(*r->identifier);
        return out;
    }
    // Holds the opening of an answer that the models read as success. It has no closing tag, so
    // each test appends its own elements and "</response>".
    static const std::string kOk;
};

const std::string RequestsTabModelsTest::kOk = "<?xml version=\"1.0\"?><response><retcode>0x00000001</retcode>";

// Under an hour the text is minutes and two-digit seconds. From an hour on it is hours, minutes
// and seconds with no day rollover: 90061 s is 25 h, 1 min, 1 s, so "25:01:01". A negative span
// prints as its magnitude.
TEST_F(RequestsTabModelsTest, WaitingTimesReadLikeAClock) {
    const std::pair<int, const char*> cases[] = {{0, "0:00"},       {5, "0:05"},      {65, "1:05"},
                                                 {3599, "59:59"},   {3600, "1:00:00"}, {3610, "1:00:10"},
                                                 {90061, "25:01:01"}, {-65, "1:05"}};
    for (const auto& [seconds, text] : cases) {
        EXPECT_EQ(RequestsListModel::durationText(std::chrono::seconds(seconds)), text) << seconds;
    }
    const auto record = request("1", "A", "B", 1000);
    // Waiting is the given time minus creationDate: 1065s minus 1000s is 65s, which gives "1:05".
    EXPECT_EQ(RequestsListModel::waitingText(*record, VornRequestData::Clock::time_point(1065s)), "1:05");
    // A record with no creation date set, read against a default time point, gives empty text
    // rather than a duration.
    EXPECT_EQ(RequestsListModel::waitingText(*VornRequestData::initWithIdentifier("2"), {}), "");
}

// Each click on the same column cycles descending, ascending, then unsorted. Only the sorting
// column reports an icon name.
TEST_F(RequestsTabModelsTest, ColumnClicksCycleAndSortTheList) {
    RequestList list{request("a", "Zed", "PC", 300), request("b", "Ann", "Y", 100, true), request("c", "Ann", "X", 200)};
    RequestsListModel model;
    // The first click on the time column is descending by waiting. That puts the oldest creation
    // first: b at 100, c at 200, a at 300.
    model.didClickColumn(kTimeColumn);
    model.sort(list);
    EXPECT_EQ(ids(list), (std::vector<std::string>{"b", "c", "a"}));  // longest waiting first
    EXPECT_EQ(model.sortIndicator(kTimeColumn), "sort_descending_20");
    EXPECT_EQ(model.sortIndicator(kDeviceColumn), std::nullopt);
    model.didClickColumn(kTimeColumn);
    model.sort(list);
    EXPECT_EQ(ids(list), (std::vector<std::string>{"a", "c", "b"}));
    EXPECT_EQ(model.sortIndicator(kTimeColumn), "sort_ascending_20");
    model.didClickColumn(kTimeColumn);
    model.sort(list);  // unsorted keeps the present order
    EXPECT_EQ(ids(list), (std::vector<std::string>{"a", "c", "b"}));
    EXPECT_EQ(model.sortIndicator(kTimeColumn), std::nullopt);

    // Another column starts at the first direction whatever came before;
    // equal customers go by computer name.
    model.didClickColumn(kTimeColumn);
    // Switching columns restarts the cycle for the new column. The test also pins the option value
    // the model then reports.
    model.didClickColumn(kDeviceColumn);
    EXPECT_EQ(model.sortOption(), -1);
    model.sort(list);
    // The device sort goes by customer, then computer: Ann/X (c), Ann/Y (b), Zed (a).
    EXPECT_EQ(ids(list), (std::vector<std::string>{"c", "b", "a"}));
    // The urgent column brings b, the only urgent record, to the front.
    model.didClickColumn(kUrgentColumn);
    model.sort(list);
    EXPECT_EQ(ids(list).front(), "b");
    // The action column does not sort, so the order from the urgent pass stays with b first.
    model.didClickColumn(kActionColumn);
    model.sort(list);  // not a sorting column
    EXPECT_EQ(ids(list).front(), "b");
}

// A name made only of spaces, tabs or newlines counts as missing in every label below.
TEST_F(RequestsTabModelsTest, PanelLabelsTreatBlankNamesAsEmpty) {
    auto record = request("7", "Ann", "PC", 0);
    record->details = std::make_shared<VornRequestDataDetails>();
    record->details->requestQueue = VornRequestDataDetails::Technician;
    record->details->fromName = "Sam";
    record->details->toName = "   ";
    record->technician = "  ";
    record->requestDescription = " \n ";
    record->computerGroup = "Office";
    // The raw queue text still returns its prefix with nothing after it when both toName and
    // technician are blank.
    EXPECT_EQ(RequestsListModel::queueTextForRequest(*record), "Queue of ");
    // The second argument is the signed-in technician's identifier. nullopt matches no one.
    auto panel = RequestsListModel::panelForRequest(*record, std::nullopt);
    EXPECT_FALSE(panel.description);
    // The computer group is shown under a "Root / " prefix.
    EXPECT_EQ(panel.group, "Root / Office");
    // The blank target name leaves the sentence ending after "to ", while the mover's name is
    // kept.
    EXPECT_EQ(panel.transferredBy, "Sam moved this request to ");
    EXPECT_EQ(panel.acceptTitle, "Accept");

    // The same name on both ends is that technician's queue, or the
    // private queue when it is the signed-in technician's.
    record->details->toName = "Sam";
    // toId only matters when it is compared against the signed-in identifier passed as the second
    // argument.
    record->details->toId = "9";
    EXPECT_EQ(RequestsListModel::transferedByTextForRequest(*record, std::nullopt), "Queue of Sam");
    EXPECT_EQ(RequestsListModel::transferedByTextForRequest(*record, std::string("9")), "Private queue");
    record->details->requestQueue = VornRequestDataDetails::Department;
    // A tab-only department still yields the department prefix in the raw text.
    record->details->toDepartment = "\t";
    EXPECT_EQ(RequestsListModel::queueTextForRequest(*record), "Department: ");

    // Hidden details, and a paused request that was moved.
    record->detailsHidden = true;
    // Once details are hidden, the queue, the transfer comment and the mover all read "Unknown" in
    // place of the data.
    panel = RequestsListModel::panelForRequest(*record, std::nullopt);
    EXPECT_EQ(panel.queue, "Unknown");
    EXPECT_EQ(panel.transferComment, "Unknown");
    EXPECT_EQ(panel.transferredBy, "Unknown");
    // A paused session drops the transfer line altogether and renames accept and reject to Resume
    // and Close.
    record->sessionPaused = true;
    panel = RequestsListModel::panelForRequest(*record, std::nullopt);
    EXPECT_FALSE(panel.transferredBy);
    EXPECT_EQ(panel.acceptTitle, "Resume");
    EXPECT_EQ(panel.rejectTitle, "Close");
    // The menu holds three entries in this order: accept (titled Resume here), reject, transfer.
    const auto menu = RequestsListModel::menuForRequest(*record);
    ASSERT_EQ(menu.size(), 3u);
    EXPECT_EQ(menu[0].title, "Resume");
    EXPECT_EQ(menu[1].tag, RequestMenuItem::Reject);
    EXPECT_EQ(menu[2].tag, RequestMenuItem::Transfer);
    // With no queue the queue line is unset, even though details are still hidden.
    record->details->requestQueue = VornRequestDataDetails::None;
    EXPECT_FALSE(RequestsListModel::panelForRequest(*record, std::nullopt).queue);
}

TEST_F(RequestsTabModelsTest, QueueLineIsLeftOutWhenItNamesNobody) {
    using Queue = VornRequestDataDetails;
    struct Case {
        uint64_t queue;
        const char* toName;
        const char* technician;
        const char* department;
        std::optional<std::string> line;
    };
    // A technician queue names toName, or the record's technician when toName is blank. With both
    // blank or absent there is no line. A department queue looks only at toDepartment, so
    // technician names there give nothing. Global needs no name, and None never shows a line.
    const Case cases[] = {
        {Queue::Technician, "Sam", nullptr, nullptr, "Queue of Sam"},
        {Queue::Technician, " ", "Lee", nullptr, "Queue of Lee"},
        {Queue::Technician, nullptr, nullptr, nullptr, std::nullopt},
        {Queue::Technician, "  ", "\t", nullptr, std::nullopt},
        {Queue::Department, nullptr, nullptr, "Billing", "Department: Billing"},
        {Queue::Department, nullptr, nullptr, "", std::nullopt},
        {Queue::Department, "Sam", "Sam", nullptr, std::nullopt},
        {Queue::Global, nullptr, nullptr, nullptr, "Global queue"},
        {Queue::None, "Sam", nullptr, "Billing", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.queue << " " << (c.toName ? c.toName : "-") << " "
                                        << (c.department ? c.department : "-"));
        auto record = request("8", "Ann", "PC", 0);
        record->details = std::make_shared<VornRequestDataDetails>();
        record->details->requestQueue = c.queue;
        if (c.toName) record->details->toName = c.toName;
        if (c.technician) record->technician = c.technician;
        if (c.department) record->details->toDepartment = c.department;
        EXPECT_EQ(RequestsListModel::panelForRequest(*record, std::nullopt).queue, c.line);
        // Hidden details still say that the request waits somewhere.
        record->detailsHidden = true;
        // Hidden details turn every queue except None into "Unknown", including cases that had no
        // line at all.
        const auto hidden = RequestsListModel::panelForRequest(*record, std::nullopt).queue;
        EXPECT_EQ(hidden, c.queue == Queue::None ? std::nullopt : std::optional<std::string>("Unknown"));
    }
}

// The result has three shapes. The outer nullopt means the path is not this list's. An inner
// nullopt means it is the list's path with no request_id. Otherwise the inner value is the
// identifier.
TEST_F(RequestsTabModelsTest, ListOwnsItsPathAndTheLastRequestIdWins) {
    using Wanted = std::optional<std::optional<std::string>>;
    const std::pair<const char*, Wanted> cases[] = {
        {"noxa://RequestList?request_id=42", Wanted(std::optional<std::string>("42"))},
        {"noxa://RequestList?request_id=1&x=2&request_id=7", Wanted(std::optional<std::string>("7"))},
        {"noxa://RequestList?request_id=a%26b", Wanted(std::optional<std::string>("a&b"))},
        {"noxa://RequestList", Wanted(std::optional<std::string>())},
        {"noxa://RequestList?other=1", Wanted(std::optional<std::string>())},
        {"noxa://CreateRequest?request_id=42", std::nullopt},
        {"RequestList", std::nullopt},
    };
    // A later request_id wins (7 over 1), values are percent-decoded (%26 becomes &), and a path
    // without the scheme is refused.
    for (const auto& [path, wanted] : cases) EXPECT_EQ(RequestsListModel::requestIdFromPath(path), wanted) << path;
}

TEST_F(RequestsTabModelsTest, DestinationsFromTheAnswer) {
    using Kind = TransferDestinationItem::Kind;
    // Closes the response begun by kOk. The second department lacks an id on purpose.
    const std::string lists = "<departments><department><name>First</name><id>1</id></department>"
                              "<department><name>No id</name></department></departments>"
                              "<techs><tech><name>Sam</name><id>2</id></tech></techs></response>";
    // Each case gives the global element, the technician name and the expected top-level count.
    // "true" or "1" adds a leading global entry (four entries), while "false" or no element leaves
    // three.
    const std::tuple<const char*, const char*, size_t> cases[] = {
        {"<global>true</global>", "Ana", 4}, {"<global>1</global>", "", 4}, {"<global>false</global>", "Ana", 3},
        {"", "Ana", 3}};
    for (const auto& [global, tech, count] : cases) {
        SCOPED_TRACE(global);
        // The constructor takes the whole answer text and the technician's name used in the "Just
        // me" label.
        const VornGetDepartmentTechsCommunicationResponse answer(kOk + global + lists, tech);
        ASSERT_TRUE(answer.transferSessionData);
        const auto& list = *answer.transferSessionData;
        ASSERT_EQ(list.size(), count);
        // The last three entries are always "Just me", the departments group and the technicians
        // group. Indexing back from count therefore works with or without the global entry.
        const auto& justMe = list[count - 3];
        EXPECT_EQ(justMe.name, std::string(tech).empty() ? "Just me" : "Just me (Ana)");
        EXPECT_TRUE(QueueDestinations::isDestination(justMe));
        // The test expects type 0 for the global entry, 1 for a department, and 2 for both the
        // private entry and a technician.
        EXPECT_EQ(QueueDestinations::destinationType(justMe), 2u);
        if (count == 4) {
            EXPECT_EQ(QueueDestinations::destinationType(list[0]), 0u);
        }
        const auto& departments = list[count - 2];
        // Group headers are not destinations, and neither is a department that came without an id.
        EXPECT_FALSE(QueueDestinations::isDestination(departments));
        ASSERT_EQ(departments.items.size(), 2u);
        EXPECT_TRUE(QueueDestinations::isDestination(departments.items[0]));
        EXPECT_EQ(QueueDestinations::destinationType(departments.items[0]), 1u);
        EXPECT_FALSE(QueueDestinations::isDestination(departments.items[1]));  // no id
        const auto& tech2 = list[count - 1].items.at(0);
        EXPECT_EQ(tech2.kind, Kind::Tech);
        EXPECT_EQ(QueueDestinations::destinationType(tech2), 2u);
    }
    // Any other retcode leaves transferSessionData unset instead of an empty list.
    EXPECT_FALSE(VornGetDepartmentTechsCommunicationResponse("<response><retcode>0x80000001</retcode></response>", "")
                     .transferSessionData);
}

TEST_F(RequestsTabModelsTest, ClassicQueueListReadsEachAnswerOnItsOwn) {
    SessionQueueValidation queues;
    // Before any answer, Code holds its initial value.
    EXPECT_EQ(queues.Code, "0xFFFFFFFF");
    // "yes" is read as a true global flag. The answer yields three entries: global, the
    // departments group holding First with id 1, and a third entry with no members.
    queues.readAnswer(kOk + "<tech_name>Ana</tech_name><global>yes</global><private>0</private><departments>"
                            "<department><name>First</name><id>1</id></department></departments></response>");
    EXPECT_EQ(queues.Code, "0x00000001");
    EXPECT_EQ(queues.TechName, "Ana");
    ASSERT_EQ(queues.SessionQueueData.size(), 3u);
    EXPECT_EQ(queues.SessionQueueData[0].kind, ClassicQueueEntry::Kind::Global);
    EXPECT_EQ(queues.SessionQueueData[1].members.at(0), (std::pair<std::string, std::string>("First", "1")));
    EXPECT_TRUE(queues.SessionQueueData[2].members.empty());

    // A later answer without a return code is no success, and leaves the
    // list as it was.
    queues.readAnswer("<response><global>1</global><private>1</private></response>");
    EXPECT_NE(queues.Code, "0x00000001");
    EXPECT_EQ(queues.SessionQueueData.size(), 3u);
    // An empty answer sets Code to a value distinct from the initial one.
    queues.readAnswer("");
    EXPECT_EQ(queues.Code, "0xFFFFFFFE");

    // The picker's rows: the root, then each entry; an empty group cannot
    // be opened.
    const auto rows = classicQueueRows(queues.SessionQueueData, "Ana");
    std::vector<std::string> texts;
    for (const auto& row : rows) texts.push_back(row.text + "/" + std::to_string(row.depth) + (row.expandable ? "+" : ""));
    EXPECT_EQ(texts, (std::vector<std::string>{"Queues/0+", "Queue/1", "Departments/1+", "First/2", "Technicians/1"}));
    SessionQueueValidation justGroups;
    // With private set and global off, the first row under the root is the private queue labelled
    // with the name passed in.
    justGroups.readAnswer(kOk + "<global>false</global><private>1</private></response>");
    EXPECT_EQ(classicQueueRows(justGroups.SessionQueueData, "Ana").at(1).text, "Just me (Ana)");
}

TEST_F(RequestsTabModelsTest, QueueChoiceBecomesTheRequestsQueueType) {
    // A QueueChoice holds a destination kind, an optional id and a title. None gives 0, kind 0
    // gives 1, kind 1 gives 2, kind 2 with an empty or missing id gives 3, and kind 2 with an id
    // gives 4. btaction maps each type to its word.
    const std::tuple<std::optional<QueueChoice>, unsigned, const char*> cases[] = {
        {std::nullopt, 0, "DEFAULT"},
        {QueueChoice{0, std::nullopt, "All"}, 1, "GLOBAL"},
        {QueueChoice{1, std::string("5"), "Sales"}, 2, "TODEP"},
        {QueueChoice{2, std::nullopt, "Just me"}, 3, "PRIVATE"},
        {QueueChoice{2, std::string(""), "Just me"}, 3, "PRIVATE"},
        {QueueChoice{2, std::string("9"), "Sam"}, 4, "TOTECH"},
    };
    for (const auto& [choice, type, action] : cases) {
        EXPECT_EQ(NewSessionModel::requestQueueType(choice), type);
        EXPECT_EQ(NewSessionModel::btaction(type), action);
    }
    // The fields are name, email, number and problem. The name is blank and the number is empty.
    const NewSessionCustomer customer{"   ", "a@example.com", "", "Printer"};
    // The arguments are customer, queue type, destination id, calling-card options and language.
    // Type 2 sends the id as dep and no direct_tech, and the blank name and empty number are
    // omitted. Without card options, is_calling_card is "0" and no expiration fields are sent.
    auto fields = NewSessionModel::requestFields(customer, 2, std::string("5"), std::nullopt, "en");
    EXPECT_EQ(fields.at("action"), "0x00000030");
    EXPECT_EQ(fields.at("dep"), "5");
    EXPECT_FALSE(fields.contains("direct_tech"));
    EXPECT_FALSE(fields.contains("app_customer_name"));
    EXPECT_FALSE(fields.contains("app_customer_number"));
    EXPECT_EQ(fields.at("app_problem_descr"), "Printer");
    EXPECT_EQ(fields.at("is_calling_card"), "0");
    EXPECT_FALSE(fields.contains("never_expires"));
    // Type 4 sends the same id slot as direct_tech and drops dep.
    fields = NewSessionModel::requestFields(customer, 4, std::string("9"), std::nullopt, "en");
    EXPECT_EQ(fields.at("direct_tech"), "9");
    EXPECT_FALSE(fields.contains("dep"));
}

TEST_F(RequestsTabModelsTest, CallingCardOptions) {
    // This POSIX zone is three hours ahead of GMT for the test's span, which makes the converted
    // expiration date predictable.
    ScopedTimeZone zone("<+03>-3");
    // Only the leading digits of the support time are sent ("12abc" becomes "12"). Text with no
    // leading digits sends "0".
    const std::tuple<const char*, const char*> times[] = {{"12abc", "12"}, {"abc", "0"}, {"", "0"}};
    for (const auto& [text, sent] : times) {
        CallingCardOptions options;
        options.supportTimeText = text;
        EXPECT_EQ(NewSessionModel::expirationParams(options).at("support_time"), sent);
    }
    CallingCardOptions options;
    // By default the card never expires, has unlimited time and unit 0, with an empty date.
    auto params = NewSessionModel::expirationParams(options);
    EXPECT_EQ(params.at("never_expires"), "1");
    EXPECT_EQ(params.at("expiration_date"), "");
    EXPECT_EQ(params.at("unlimited_support_time"), "1");
    EXPECT_EQ(params.at("support_time_unit"), "0");
    // Turning both flags off makes the date and the unit count.
    options.neverExpires = false;
    options.unlimitedSupportTime = false;
    options.supportTimeUnit = 2;
    options.expirationDay = std::chrono::year_month_day{std::chrono::year(2026), std::chrono::December, std::chrono::day(20)};
    params = NewSessionModel::expirationParams(options);
    // The day starts at local midnight, three hours before midnight GMT.
    EXPECT_EQ(params.at("expiration_date"), "2026-12-19 21:00:00");
    EXPECT_EQ(params.at("never_expires"), "0");
    // With card options present, is_calling_card becomes "1", the expiration parameters are merged
    // into the fields, and queue type 0 sends btaction DEFAULT.
    const auto fields = NewSessionModel::requestFields({}, 0, std::nullopt, options, "en");
    EXPECT_EQ(fields.at("is_calling_card"), "1");
    EXPECT_EQ(fields.at("support_time_unit"), "2");
    EXPECT_EQ(fields.at("btaction"), "DEFAULT");
}

TEST_F(RequestsTabModelsTest, AnswersOfTheNewSessionCall) {
    using Kind = NewSessionOutcome::Kind;
    const std::string pin = "https://join.example.com";
    struct Case {
        std::string answer;
        bool card;
        Kind kind;
        std::optional<std::string> code, link;
    };
    // The code comes from pinnr. The link comes from <link>, or falls back to the pin page passed
    // in. With no pinnr, both are unset even if a link came. For a calling card, callingcardcode
    // and pinpageurl take the place of pinnr and the pin page.
    const Case cases[] = {
        {kOk + "<pinnr>123</pinnr><link>https://l/1</link></response>", false, Kind::Result, "123", "https://l/1"},
        {kOk + "<pinnr>123</pinnr></response>", false, Kind::Result, "123", pin},
        {kOk + "<link>https://l/1</link></response>", false, Kind::Result, std::nullopt, std::nullopt},
        {kOk + "<pinnr>123</pinnr></response>", true, Kind::Result, "123", pin},
        {kOk + "<pinnr>1</pinnr><callingcardcode>CC</callingcardcode><pinpageurl>https://p</pinpageurl></response>",
         true, Kind::Result, "CC", "https://p"},
        // An empty answer created no session: the technician hears so.
        {"  ", false, Kind::GenericError, std::nullopt, std::nullopt},
        {"", true, Kind::GenericError, std::nullopt, std::nullopt},
        {"<response><retcode>0x80000003</retcode></response>", false, Kind::GenericError, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        // The arguments are the answer text, whether a calling card was asked for, and the pin
        // page used as the fallback link.
        const auto outcome = NewSessionModel::readAnswer(c.answer, c.card, pin);
        EXPECT_EQ(outcome.kind, c.kind);
        EXPECT_EQ(outcome.code, c.code);
        EXPECT_EQ(outcome.link, c.link);
    }
    // A template is kept only when the answer has one with content.
    auto outcome = NewSessionModel::readAnswer(kOk + "<template>1</template><to>c@x</to><subject>S</subject>"
                                                     "<body>B</body></response>", false, pin);
    EXPECT_TRUE(outcome.hasTemplate);
    EXPECT_EQ(outcome.templateTo, "c@x");
    // An empty template element leaves hasTemplate false, even when a recipient follows.
    EXPECT_FALSE(NewSessionModel::readAnswer(kOk + "<template></template><to>x</to></response>", false, pin).hasTemplate);

    // The back end's addresses open only on the web.
    outcome = NewSessionModel::readAnswer("<response><retcode>0x8FFFFFFE</retcode><errormsg>Over quota</errormsg>"
                                          "<errortype>2</errortype><erroryesurl>https://shop.example.com/</erroryesurl>"
                                          "<errornourl>javascript:alert(1)</errornourl></response>", false, pin);
    // With errortype 2 present, choice is set, as the later case without errortype shows.
    EXPECT_EQ(outcome.kind, Kind::ErrorWithDetails);
    EXPECT_EQ(outcome.errorMessage, "Over quota");
    EXPECT_TRUE(outcome.choice);
    EXPECT_EQ(outcome.yesURL, "https://shop.example.com/");
    // The javascript: address is emptied while the https one is kept as sent.
    EXPECT_EQ(outcome.noURL, "");
    // A scheme is the same in any case: a mixed-case web address is kept as
    // it came, a script address is refused whatever its case.
    outcome = NewSessionModel::readAnswer("<response><retcode>0x8FFFFFFE</retcode><errortype>2</errortype>"
                                          "<erroryesurl>htTps://example.com/y</erroryesurl>"
                                          "<errornourl>JavaScript:alert(1)</errornourl></response>", false, pin);
    EXPECT_EQ(outcome.yesURL, "htTps://example.com/y");
    EXPECT_EQ(outcome.noURL, "");
    // A file: address is emptied too. With no errortype, the choice flag stays off.
    outcome = NewSessionModel::readAnswer("<response><retcode>0x8FFFFFFE</retcode><erroryesurl>file:///etc/passwd"
                                          "</erroryesurl></response>", false, pin);
    EXPECT_FALSE(outcome.choice);
    EXPECT_EQ(outcome.yesURL, "");
}

TEST_F(RequestsTabModelsTest, MailLinkKeepsEachValueWhole) {
    // Each value is percent-encoded whole, @, & and = included, so the subject cannot add query
    // fields. Spaces in the body are encoded, while its existing %0A and %20 sequences pass
    // through unchanged.
    EXPECT_EQ(NewSessionModel::mailLink("c@example.com", "Help&cc=evil@x.com", "Line one%0ALine%20two"),
              "mailto:c%40example.com?subject=Help%26cc%3Devil%40x.com&body=Line%20one%0ALine%20two");
    // The first argument selects calling-card wording, and the second is the address put into the
    // option 1 description.
    const auto texts = NewSessionModel::panelTexts(false, "https://join.example.com");
    EXPECT_EQ(texts.option1Description, "Ask the customer to open https://join.example.com and type this code.");
    EXPECT_EQ(texts.option1Title, "Option 1: PIN code");
    EXPECT_EQ(texts.option2Title, "Option 2: support link");
    EXPECT_EQ(NewSessionModel::panelTexts(true, "x").option1Result, "Calling card code");
}

}  // namespace
