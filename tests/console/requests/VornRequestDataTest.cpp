#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "console/common/NoxaLanguage.h"
#include "console/requests/VornRequestData.h"
#include "platform/Clock.h"
#include "platform/XmlElement.h"

namespace {

using namespace console;
using namespace std::chrono_literals;

// The fake clock installed for the test's life.
class RequestRecordTest : public testing::Test {
protected:
    RequestRecordTest() {
        platform::Clock::setShared(clock);
        NoxaLanguage::setLanguage("en");
    }
    ~RequestRecordTest() override { platform::Clock::setShared(nullptr); }

    static std::shared_ptr<VornRequestData> parseOne(const std::string& children) {
        const auto list = VornRequestDataParser::dataFromRawResponse(
            "<?xml version=\"1.0\" encoding=\"windows-1252\"?><response><requests><request>" + children +
            "</request></requests></response>");
        EXPECT_EQ(list.size(), 1u);
        return list.empty() ? std::make_shared<VornRequestData>() : list.front();
    }

    std::shared_ptr<platform::FakeClock> clock = std::make_shared<platform::FakeClock>();
};

TEST_F(RequestRecordTest, NumbersAndFlagsReadAsTheBackEndWritesThem) {
    struct Case {
        std::string children;
        uint64_t state;
        bool paused, important, hidden;
        uint64_t queue;
    };
    const Case cases[] = {
        {"<requeststate>50</requeststate>", 50, false, false, false, 0},
        {"<requeststate>49</requeststate>", 0, false, false, false, 0},
        {"<requeststate>51</requeststate>", 0, false, false, false, 0},
        {"<requeststate>fifty</requeststate>", 0, false, false, false, 0},
        {"<requeststate> 50</requeststate><req_queue>3</req_queue>", 50, false, false, false, 3},
        {"<session_paused>1</session_paused><important>01</important><hidedetails> 1</hidedetails>", 0, true, true,
         true, 0},
        {"<session_paused>true</session_paused><important>2</important><hidedetails>-1</hidedetails>", 0, false, false,
         false, 0},
        {"<req_queue>1</req_queue>", 0, false, false, false, 1},
        {"<req_queue>2</req_queue>", 0, false, false, false, 2},
        {"<req_queue>4</req_queue>", 0, false, false, false, 0},
        {"<req_queue>-1</req_queue>", 0, false, false, false, 0},
        {"", 0, false, false, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.children);
        const auto record = parseOne(c.children);
        EXPECT_EQ(record->requestState, c.state);
        EXPECT_EQ(record->sessionPaused, c.paused);
        EXPECT_EQ(record->important, c.important);
        EXPECT_EQ(record->detailsHidden, c.hidden);
        ASSERT_TRUE(record->details);
        EXPECT_EQ(record->details->requestQueue, c.queue);
    }
}

TEST_F(RequestRecordTest, TextsKeepMissingApartFromEmpty) {
    const auto record = parseOne("<id>17</id><customername></customername><computername>PC-1</computername>"
                                 "<computergroup>Lab</computergroup><tech>Ana</tech><direct_idtech>4</direct_idtech>"
                                 "<historylink>https://h.example/?a=1&amp;p=3099099</historylink>");
    EXPECT_EQ(record->identifier, "17");
    EXPECT_EQ(record->customerName, "");
    EXPECT_FALSE(record->customerEmail);
    EXPECT_EQ(record->computerName, "PC-1");
    EXPECT_EQ(record->computerGroup, "Lab");
    EXPECT_EQ(record->technician, "Ana");
    EXPECT_EQ(record->directTechnicianId, "4");
    // Read from the element, the link stays as sent.
    EXPECT_EQ(record->details->historyLink, "https://h.example/?a=1&p=3099099");

    auto other = parseOne("<id>17</id><computername>PC-1</computername><computergroup>Lab</computergroup>"
                          "<tech>Ana</tech><direct_idtech>4</direct_idtech>"
                          "<historylink>https://h.example/?a=1&amp;p=3099099</historylink>");
    EXPECT_FALSE(record->isEqualToRequestData(*other)) << "an empty name is not a missing one";
    other->customerName = "";
    EXPECT_TRUE(record->isEqualToRequestData(*other));
    EXPECT_EQ(record->hash(), other->hash());
}

TEST_F(RequestRecordTest, CreationInstantIsNowLessTheWaitingTime) {
    const auto now = clock->wallNow();
    EXPECT_EQ(parseOne("<waitingtime>120</waitingtime>")->creationDate, now - 120s);
    EXPECT_EQ(parseOne("<waitingtime>1.5</waitingtime>")->creationDate, now - 1500ms);
    EXPECT_EQ(parseOne("<waitingtime>soon</waitingtime>")->creationDate, now);
    EXPECT_EQ(parseOne("")->creationDate, now);
    // A wild waiting time cannot carry the instant out of range.
    EXPECT_GE(parseOne("<waitingtime>1e300</waitingtime>")->creationDate,
              now - std::chrono::duration_cast<std::chrono::system_clock::duration>(
                        std::chrono::duration<double>(VornRequestData::kMaxWaitingSeconds)));

    // One second later the same request waits one second longer: the same
    // instant, so an unchanged request compares equal.
    const auto first = parseOne("<id>1</id><waitingtime>120</waitingtime>");
    clock->advance(1s);
    const auto second = parseOne("<id>1</id><waitingtime>121</waitingtime>");
    EXPECT_TRUE(first->isEqualToRequestData(*second));
    const auto third = parseOne("<id>1</id><waitingtime>120</waitingtime>");
    EXPECT_FALSE(first->isEqualToRequestData(*third));
}

TEST_F(RequestRecordTest, ListsComeOnlyFromRequestsOfTheRoot) {
    EXPECT_TRUE(VornRequestDataParser::dataFromRawResponse("").empty());
    EXPECT_TRUE(VornRequestDataParser::dataFromRawResponse("<response><requests>").empty());
    EXPECT_TRUE(VornRequestDataParser::dataFromRawResponse("<response><requests/></response>").empty());
    EXPECT_TRUE(VornRequestDataParser::dataFromRawResponse("<response><request><id>1</id></request></response>").empty());
    const auto list = VornRequestDataParser::dataFromRawResponse(
        "<response><requests><request><id>1</id></request><request/><request><id>3</id></request></requests>"
        "</response>");
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0]->identifier, "1");
    EXPECT_FALSE(list[1]->identifier);
    EXPECT_EQ(list[2]->identifier, "3");
}

TEST_F(RequestRecordTest, DetailsFromAnAnswerTextDecodeTheHistoryLink) {
    const auto details = VornRequestDataDetails::initWithXMLString(
        "<response><req_queue>2</req_queue><historylink>https://h.example/?a=1&amp;p=3099099"
        "</historylink><transfer_department_to_name>Support</transfer_department_to_name></response>");
    EXPECT_EQ(details->requestQueue, 2u);
    EXPECT_EQ(details->historyLink, "https://h.example/?a=1&p=5000000");
    EXPECT_EQ(details->toDepartment, "Support");
    EXPECT_EQ(details->fromName, "");
    EXPECT_TRUE(details->isPopulatedWithContent());
    EXPECT_FALSE(VornRequestDataDetails::initWithXMLString("<response/>")->isPopulatedWithContent());
}

TEST_F(RequestRecordTest, UpdateKeepsKnownGroupAndDetails) {
    struct Case {
        std::optional<std::string> newGroup;
        std::string expected;
    };
    const Case cases[] = {{std::nullopt, "Lab"}, {"", "Lab"}, {" \t ", "Lab"}, {"Office", "Office"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.newGroup.value_or("(absent)"));
        auto record = parseOne("<id>1</id><computergroup>Lab</computergroup><req_queue>2</req_queue>"
                               "<transfer_department_to_name>Support</transfer_department_to_name>");
        const auto knownDetails = record->details;
        auto newer = parseOne("<id>1</id><important>1</important><req_queue>3</req_queue>");
        newer->computerGroup = c.newGroup;
        record->updateWithRequestData(*newer);
        EXPECT_EQ(record->computerGroup, c.expected);
        EXPECT_TRUE(record->important);
        EXPECT_EQ(record->details, knownDetails) << "details without content never wipe known ones";
    }
    auto record = parseOne("<id>1</id><req_queue>2</req_queue>");
    const auto fresh = parseOne("<id>1</id><transfer_tech_to_name>Bo</transfer_tech_to_name>")->details;
    record->updateWithRequestDataDetails(fresh);
    EXPECT_EQ(record->details, fresh);
}

TEST_F(RequestRecordTest, QueueLabelFollowsQueueKind) {
    struct Case {
        std::string children;
        std::string label;
    };
    const Case cases[] = {
        {"<req_queue>3</req_queue><tech>Ana</tech><transfer_tech_to_name>Bo</transfer_tech_to_name>", "Queue of Bo"},
        {"<req_queue>3</req_queue><tech>Ana</tech><transfer_tech_to_name></transfer_tech_to_name>", "Queue of Ana"},
        {"<req_queue>3</req_queue>", "Queue of "},
        {"<req_queue>2</req_queue><transfer_department_to_name>Sales</transfer_department_to_name>",
         "Department: Sales"},
        {"<req_queue>1</req_queue>", "Global queue"},
        {"<req_queue>0</req_queue>", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.children);
        EXPECT_EQ(parseOne(c.children)->queueText(), c.label);
    }
}

TEST_F(RequestRecordTest, ArchiveKeepsEveryFieldAndRefusesWrongKinds) {
    const auto record = parseOne(
        "<id>9</id><customername>Zoë</customername><customeremail>z@example.com</customeremail>"
        "<computername>PC</computername><computerdomain>LAN</computerdomain><customernumber>77</customernumber>"
        "<requestdescription>Help</requestdescription><computergroup>G</computergroup>"
        "<transfer_comment>over to you</transfer_comment><direct_idtech>3</direct_idtech><tech>Ana</tech>"
        "<requeststate>50</requeststate><session_paused>1</session_paused><important>1</important>"
        "<hidedetails>1</hidedetails><waitingtime>60</waitingtime><req_queue>2</req_queue>"
        "<historylink>h</historylink><transfer_tech_from_name>Bo</transfer_tech_from_name>"
        "<transfer_tech_to_name>Cy</transfer_tech_to_name><transfer_tech_to_id>5</transfer_tech_to_id>"
        "<transfer_department_to_name>D</transfer_department_to_name>");
    const auto archived = record->archive();
    EXPECT_EQ(archived["VornRequestDataKeyIdentifier"], "9");
    EXPECT_EQ(archived["VornRequestDataKeyImportant"], true);
    EXPECT_EQ(archived["VornRequestDataKeyDetails"]["VornRequestDataDetailsKeyRequestQueue"], 2);
    const auto back = VornRequestData::unarchive(nlohmann::json::parse(archived.dump()));
    ASSERT_TRUE(back);
    EXPECT_TRUE(record->isEqualToRequestData(*back));

    auto wrong = archived;
    wrong["VornRequestDataKeyCustomerName"] = 12;
    wrong["VornRequestDataKeyCreationDate"] = 5;
    wrong["VornRequestDataKeyDetails"] = "details";
    const auto refused = VornRequestData::unarchive(wrong);
    EXPECT_FALSE(refused->customerName);
    EXPECT_FALSE(refused->creationDate);
    EXPECT_FALSE(refused->details);
    EXPECT_FALSE(VornRequestData::unarchive(nlohmann::json::array()));
}

TEST(RequestIntegerValue, LeadingNumberWithSaturation) {
    EXPECT_EQ(requestIntegerValue(" 42abc"), 42);
    EXPECT_EQ(requestIntegerValue("-7"), -7);
    EXPECT_EQ(requestIntegerValue("abc"), 0);
    EXPECT_EQ(requestIntegerValue("99999999999999999999999"), std::numeric_limits<int64_t>::max());
}

}  // namespace
