// Category replies into rows and records: the preparation of the text, the
// value formatters, each category's fixture reply against its expected
// rows, and the replies that lack parts.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "fixtures/FakeAgentSystemInfo.h"
#include "noxautils/strings/TextEncoding.h"
#include "support/LanguageTables.h"
#include "sysinfo/ResultJson.h"
#include "viewer/sysinfo/NoxaSystemInfoCategory.h"
#include "viewer/sysinfo/NoxaSystemInfoDataTypeConverter.h"
#include "viewer/sysinfo/NoxaSystemInfoParsingOperation.h"

namespace {

using namespace viewer;
using Operation = NoxaSystemInfoParsingOperation;

// An identity lookup, so every text in the results is the raw language key.
const SystemInfoTexts kParseKeys = [](const std::string& key) { return key; };

// Builds the operation and runs it synchronously with runNow, so its result is ready when it
// returns.
std::shared_ptr<const NoxaSystemInfoParsingResult> parse(int64_t type, const std::string& raw) {
    auto operation = Operation::operationWithRawData(type, raw, kParseKeys);
    operation->runNow();
    return operation->result();
}

// Assumes that the result holds rows; record types such as applications are read through
// records<T>() instead.
SystemInfoRows rowsOf(int64_t type, const std::string& raw) { return *parse(type, raw)->rows(); }

TEST(SystemInfoFormatters, GiveTheAgentsCodesTheirTexts) {
    const Operation op("", kParseKeys);
    // Bit version: "1" and "0" are mapped, and any other code gives an empty text.
    EXPECT_EQ(Operation::getBitVersion("1"), "64 Bit Edition");
    EXPECT_EQ(Operation::getBitVersion("0"), "32 Bit Edition");
    EXPECT_EQ(Operation::getBitVersion("64"), "");
    // "true" is matched in any case; "0" and "False" give OFF, and anything else gives an empty
    // text.
    EXPECT_EQ(Operation::getONOFF("TrUe"), "ON");
    EXPECT_EQ(Operation::getONOFF("0"), "OFF");
    EXPECT_EQ(Operation::getONOFF("False"), "OFF");
    EXPECT_EQ(Operation::getONOFF("yes"), "");
    // Architecture codes that are not listed, whether negative or in the gaps, give an empty text.
    EXPECT_EQ(Operation::getArquitecture(1), "MPIS");
    EXPECT_EQ(Operation::getArquitecture(9), "x64");
    for (const int64_t none : {-1, 4, 5, 7, 8, 10}) EXPECT_EQ(Operation::getArquitecture(none), "") << none;

    // The percentage is truncated to an integer: 1 of 3 gives 33, and 30000000 of 33554432 (0.894)
    // gives 89; a zero divisor or a missing value gives 0.
    EXPECT_EQ(Operation::calcPercent("1", "3"), 33);
    EXPECT_EQ(Operation::calcPercent("1", "0"), 0);
    EXPECT_EQ(Operation::calcPercent("30000000", "33554432"), 89);
    EXPECT_EQ(Operation::calcPercent(std::nullopt, "10"), 0);

    // Priorities are mapped by range: 0, 8 and 9 give idle, 20 to 24 give realtime, and anything
    // else, including 25 or a non-number, gives Normal.
    const std::pair<const char*, const char*> priorities[] = {
        {"0", "idle"},     {"1", "lowest"},  {"2", "below_normal"}, {"8", "idle"},       {"9", "idle"},
        {"10", "above_normal"}, {"13", "high"}, {"15", "Normal"},   {"20", "realtime"},   {"24", "realtime"},
        {"25", "Normal"},  {"", "Normal"},   {"high", "Normal"},
    };
    for (const auto& [in, out] : priorities) EXPECT_EQ(Operation::getProcessPriority(in), out) << in;

    // The size is divided by 1024 while it is at least 1024 and shown with two decimals: 1572864 /
    // 1024 / 1024 = 1.50 MB, and 1023 stays in bytes.
    EXPECT_EQ(Operation::formatDiskspace(std::string("1023")), "1023.00 bytes");
    EXPECT_EQ(Operation::formatDiskspace(std::string("1024")), "1.00 KB");
    EXPECT_EQ(Operation::formatDiskspace(std::string("1572864")), "1.50 MB");
    EXPECT_EQ(Operation::formatDiskspace(std::string("1073741824")), "1.00 GB");
    // "1000" and "1" give 99 (99.9 truncated), and a result beyond the int range comes back as
    // 2147483647.
    EXPECT_EQ(Operation::calcDriveUsedSpacePercent("0", "0"), "0");
    EXPECT_EQ(Operation::calcDriveUsedSpacePercent("1000", "1"), "99");
    EXPECT_EQ(Operation::calcDriveUsedSpacePercent("1", "-1e300"), "2147483647");

    EXPECT_EQ(op.eventTypeToStr(0), "unknown");
    EXPECT_EQ(op.eventTypeToStr(6), "unknown");
    EXPECT_EQ(op.eventTypeToStr(4), "event_audit_success");
    EXPECT_EQ(op.getUpdateType(1), "SOFTWARE");
    EXPECT_EQ(op.getUpdateType(3), "UNKNOWN");
    // The policy is trimmed and lowercased before matching, so " Notify_Before_Install\n" is
    // found; an unknown policy gives "unknow_update_type".
    EXPECT_EQ(op.getInstalationPolicy(" Notify_Before_Install\n"), "notify_before_install");
    EXPECT_EQ(op.getInstalationPolicy("disabled"), "updates_disabled");
    EXPECT_EQ(op.getInstalationPolicy("sometimes"), "unknow_update_type");
    // Days are trimmed and lowercased the same way; an unknown day gives an empty text.
    EXPECT_EQ(op.getInstalationPolicyDays("Friday "), "friday");
    EXPECT_EQ(op.getInstalationPolicyDays("someday"), "");
    EXPECT_EQ(op.getDriveType("3"), "local_disk");
    EXPECT_EQ(op.getDriveType("7"), "");
}

TEST(SystemInfoParsing, TheDeclarationAndTheLineBreakAfterItGo) {
    const std::string updates = "<updates><installed><update><title>T</title><type>1</type></update></installed></updates>";
    const SystemInfoRows found = {{"T", "SOFTWARE"}};
    // Input that yields no update falls back to a single placeholder row.
    const SystemInfoRows none = {{"no_windows_updates_installed", ""}};
    // The declaration and the "\r\n" after it are removed before parsing.
    EXPECT_EQ(rowsOf(12, "<?xml version=\"1.0\"?>\r\n" + updates), found);
    EXPECT_EQ(rowsOf(12, updates), found);
    // A lone line feed, or none, keeps the first element.
    EXPECT_EQ(rowsOf(12, "<?xml version=\"1.0\"?>\n" + updates), found);
    EXPECT_EQ(rowsOf(12, "<?xml version=\"1.0\"?>" + updates), found);
    // The declaration alone leaves no update, so only the placeholder row remains.
    EXPECT_EQ(rowsOf(12, "<?xml version=\"1.0\"?>"), none);
    EXPECT_EQ(rowsOf(12, "not <xml"), none);
}

// Each category's fixture reply, as the agent sends it, against the rows or
// records its table is to show.
class FixtureReplies : public testing::TestWithParam<std::string> {};

// Decodes the agent's reply as Latin-1, takes the type from the category name and compares the
// result with the expected file; passing actual lets FARLINK_WRITE_EXPECTED rewrite that file.
TEST_P(FixtureReplies, GiveTheExpectedRows) {
    const std::string category = GetParam();
    const fixtures::FakeAgentSystemInfo agent;
    const noxa::Bytes bytes = agent.reply(category);
    ASSERT_FALSE(bytes.empty());
    const std::string raw = *noxa::decodeText(bytes, noxa::TextEncoding::ISOLatin1);
    const int64_t type = NoxaSystemInfoDataTypeConverter::dataTypeForRawValue(category);
    const auto result = parse(type, raw);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->dataType, type);
    const auto actual = farlink::test::resultJson(*result);
    EXPECT_EQ(actual, farlink::test::expectedJson(FARLINK_SYSINFO_EXPECTED, category, actual)) << actual.dump(1);
}

// One instance of the test is created for each category the fake agent serves.
INSTANTIATE_TEST_SUITE_P(EveryCategory, FixtureReplies,
                         testing::ValuesIn(fixtures::FakeAgentSystemInfo::categories()));

TEST(SystemInfoParsing, RepliesThatLackPartsKeepTheirShape) {
    // No entries at all: the three headings alone.
    EXPECT_EQ(rowsOf(7, "<user></user>"),
              (SystemInfoRows{{"#ISGROUP#", "account"}, {"#ISGROUP#", "groups"}, {"#ISGROUP#", "privileges"}}));
    // Even malformed input keeps the three headings.
    EXPECT_EQ(rowsOf(7, "<<<").size(), 3u);
    // An update without a title is an empty row; without a type, unknown.
    EXPECT_EQ(rowsOf(12, "<updates><installed><update><type>1</type></update><update><title>T</title></update>"
                         "</installed></updates>"),
              (SystemInfoRows{{}, {"T", "UNKNOWN"}}));
    // An empty pending reply gives one placeholder row that keeps all four columns.
    EXPECT_EQ(rowsOf(13, ""), (SystemInfoRows{{"no_windows_updates_pending_important", "", "", ""}}));
    EXPECT_EQ(rowsOf(14, ""), (SystemInfoRows{{"no_windows_updates_pending_optional", "", "", ""}}));
    // An adapter whose IPs and masks differ in number shows none of them.
    EXPECT_EQ(rowsOf(3, "<nets><net><n>A</n><ips><ip>1.2.3.4</ip><ip>1.2.3.5</ip></ips><masks><mask>255.0.0.0</mask>"
                        "</masks></net></nets>"),
              (SystemInfoRows{{"#ISGROUP#", "A"}, {"MAC"}, {"dns_computername"}, {"dns_domain"}, {"DHCP", ""},
                              {"dhcp_server"}}));
    // An empty process reply gives no records.
    EXPECT_EQ(parse(2, "")->count(), 0u);
    // The dashboard keeps every heading but the Windows-updates one.
    const auto dash = rowsOf(1, "");
    // An empty dashboard still gives 42 rows: rows 21 to 23 are the memory heading with empty
    // values, and row 24 is a second physical_memory_used row showing "0 %".
    EXPECT_EQ(dash.size(), 42u);
    const SystemInfoRows memory(dash.begin() + 21, dash.begin() + 24);
    EXPECT_EQ(memory, (SystemInfoRows{{"#ISGROUP#", "MEMORY"}, {"physical_memory_size", ""}, {"physical_memory_used", ""}}));
    EXPECT_EQ(dash[24], (SystemInfoRow{"physical_memory_used", "0 %"}));
    EXPECT_EQ(dash[1], (SystemInfoRow{"os", ""}));
}

TEST(SystemInfoParsing, TextsOutsideIsoLatin1AreNoReply) {
    // The UTF-8 euro sign has no ISO-8859-1 form, so that reply yields no records, while é in
    // UTF-8 is accepted and kept as its UTF-8 bytes.
    EXPECT_EQ(parse(0, "<apps><app><d>\xE2\x82\xAC</d></app></apps>")->count(), 0u);
    const auto apps = parse(0, "<apps><app><d>caf\xC3\xA9</d></app></apps>");
    ASSERT_EQ(apps->count(), 1u);
    EXPECT_EQ(apps->records<SystemInfoApplication>()->front().d, "caf\xC3\xA9");
}

TEST(SystemInfoParsing, ProcessNumbersSortAsNumbers) {
    SystemInfoProcess process;
    process.m = " 88120 KB";
    process.p = "x";
    // Leading spaces and the " KB" suffix are skipped when reading the number, and a non-number
    // reads as 0.
    EXPECT_EQ(process.m_as_number(), 88120);
    EXPECT_EQ(process.p_as_number(), 0);
}

}  // namespace

namespace {

// Every key the parses and the categories look up has a text in every
// language table: the keys are gathered by parsing every fixture reply and
// the empty reply of every type, and by building every category.
TEST(SystemInfoTexts, EveryKeyLookedUpHasATextInEveryTable) {
    std::set<std::string> keys;
    // Records each key it is asked for and returns it unchanged, so the parses run exactly as they
    // do with kParseKeys.
    const SystemInfoTexts recording = [&keys](const std::string& key) {
        keys.insert(key);
        return key;
    };
    const fixtures::FakeAgentSystemInfo agent;
    for (const auto& category : fixtures::FakeAgentSystemInfo::categories()) {
        const int64_t type = NoxaSystemInfoDataTypeConverter::dataTypeForRawValue(category);
        // The empty reply is parsed too, since it takes the placeholder paths, which use their own
        // keys.
        for (const std::string& raw : {*noxa::decodeText(agent.reply(category), noxa::TextEncoding::ISOLatin1),
                                      std::string()}) {
            Operation::operationWithRawData(type, raw, recording)->runNow();
        }
    }
    // The rows a fixture does not reach.
    const Operation op("", recording);
    // The formatters are called directly for inputs that no fixture contains, so their keys are
    // recorded as well.
    for (const char* policy : {"notconfigured", "disabled", "notify_before_download", "notify_before_install"}) {
        op.getInstalationPolicy(policy);
    }
    for (const char* day : {"everyday", "monday", "tuesday", "wednesday", "thursday", "friday", "saturday"}) {
        op.getInstalationPolicyDays(day);
    }
    for (char drive = '0'; drive <= '6'; ++drive) op.getDriveType(std::string(1, drive));
    for (int type = 0; type <= 6; ++type) op.eventTypeToStr(type);
    // getProcessPriority is static and takes no lookup, so each text it returns for 0 to 24 is
    // recorded by hand.
    for (int priority = 0; priority <= 24; ++priority) {
        recording(Operation::getProcessPriority(std::to_string(priority)));
    }
    // Building the two groups records the names of the groups and of their children.
    NoxaSystemInfoCategory::eventsAll(recording);
    NoxaSystemInfoCategory::updatesAll(recording);
    for (int64_t type = 0; type < SystemInfoDataType::kCount; ++type) {
        recording(NoxaSystemInfoDataTypeConverter::entryForDataType(type)->languageKey);
    }
    // A floor, so that a key set that came out empty or too small cannot pass without checking
    // anything.
    EXPECT_GT(keys.size(), 100u);
    // Every recorded key must have a text in each language table under resources/languages.
    for (const auto& code : farlink::test::kLanguageTableCodes) {
        const auto table = farlink::test::readLanguageTable(std::filesystem::path(FARLINK_SOURCE_DIR) /
                                                            "resources/languages" / (code + ".json"));
        for (const auto& key : keys) EXPECT_TRUE(table.count(key)) << "\"" << key << "\" has no text in " << code;
    }
}

}  // namespace
