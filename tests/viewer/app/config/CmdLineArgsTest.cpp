/*
 * Checks how CmdLineArgs turns a flat argument list into optional text fields, numbers and
 * permission flags, and when it accepts the list. Every test goes through parse, which hands the
 * list to initWithArgsArray. The walk reads each position as a token even when that position was
 * just taken as a value, so a value can also act as a token. ArgumentsValid holds with "-c" alone
 * and fails without it, while RequestParamsAreValid separately checks six required values and logs
 * each one that is missing. Log lines are checked through LogCapture, and the language test
 * changes process-wide state that it resets to "en".
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/LogCapture.h"
#include "viewer/app/config/CmdLineArgs.h"
#include "viewer/app/config/VuLanguage.h"

using viewer::CmdLineArgs;
using viewer::OptionalText;
using Arguments = std::vector<std::string>;

namespace {

// Takes the list by value and moves it into initWithArgsArray, so callers may pass a temporary or
// a list they use again afterwards, as the walk test does with withoutMark.
CmdLineArgs parse(Arguments arguments) { return CmdLineArgs::initWithArgsArray(std::move(arguments)); }

// A list that passes validation.
Arguments completeList() {
    // Positions here are relied on: the walk test erases element 0 (the "-c" mark), and the
    // validation test blanks element 4 (the timestamp value) and erases elements 9 and 10 (the
    // "-tu64" pair).
    return {"-c",   "-s",     "a-b-eu-d-e-f-g-h", "-ts",   "1700000000", "-rsig", "c2ln",
            "-esid", "77",    "-tu64",            "Sm9l",  "-hfurl",     "10.0.0.5"};
}

}  // namespace

TEST(CmdLineArgs, EachValueTokenFillsItsField) {
    struct Case {
        std::string token;
        std::string value;
        // A pointer to member lets one loop check a different field on each row through
        // args.*field.
        OptionalText CmdLineArgs::*field;
        OptionalText expected;
    };
    const Case cases[] = {
        {"-s", "uid-1", &CmdLineArgs::ServerUID, "uid-1"},
        {"-bk", "k+ey", &CmdLineArgs::RequestKey, "k+ey"},
        {"-ts", "1700000000", &CmdLineArgs::Timestamp, "1700000000"},
        {"-rsig", "c2ln", &CmdLineArgs::RegSig, "c2ln"},
        {"-esid", "77", &CmdLineArgs::ExternalSessionID, "77"},
        {"-etid", "88", &CmdLineArgs::ExternalTaskID, "88"},
        {"-tvscurl", "https://tv.example", &CmdLineArgs::TVScUrl, "https://tv.example"},
        {"-bu", "tech", &CmdLineArgs::Username, "tech"},
        {"-bl", "secret", &CmdLineArgs::LoginKey, "secret"},
        {"-bid", "1234", &CmdLineArgs::RequestID, "1234"},
        // Base64 of Windows-1252 text, either padding form.
        {"-tu64", "Sm9z6Q==", &CmdLineArgs::TechName, "Jos\u00e9"},
        {"-tu64", "Sm9z6Q--", &CmdLineArgs::TechName, "Jos\u00e9"},
        {"-tu64", "not base64!", &CmdLineArgs::TechName, std::nullopt},
        {"-ecn64", "gFBD", &CmdLineArgs::DeviceName, "\u20acPC"},
        {"-hfurl", "10.0.0.5", &CmdLineArgs::HubfoldURL, "https://10.0.0.5/dmapi/services/DeviceServer"},
        {"-hfurl", "dm.example.com:8443", &CmdLineArgs::HubfoldURL,
         "https://dm.example.com:8443/dmapi/services/DeviceServer"},
        {"-hfurl", "https://dm.example.com/custom/path", &CmdLineArgs::HubfoldURL,
         "https://dm.example.com/custom/path"},
        {"-hfurl", "HTTPS://dm.example.com", &CmdLineArgs::HubfoldURL, "HTTPS://dm.example.com"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.token + " " + c.value);
        // "x" matches no token, so the pair under test sits after the first position and the walk
        // has to reach it.
        const CmdLineArgs args = parse({"x", c.token, c.value});
        EXPECT_EQ(args.*c.field, c.expected);
        // None of these lists has the "-c" mark, so none is valid whatever field it fills.
        EXPECT_FALSE(args.ArgumentsValid);
    }
}

TEST(CmdLineArgs, AnUnsafeDeviceManagementAddressIsRefused) {
    // Covers a scheme other than https, an empty host, user info before the host, a space in the
    // path or in the host, a path and query on a bare host, and an empty value.
    const std::string refused[] = {
        "http://dm.example.com",    "ftp://dm.example.com",     "https://",
        "https://user@evil.example", "https://dm.example.com/a b", "dm.example.com/evil?x=1",
        "dm example",               "",
    };
    for (const std::string& value : refused) {
        SCOPED_TRACE(value);
        LogCapture log;
        // Each refusal leaves the field unset and writes its own log line. A new LogCapture is
        // made for each row, so a line from an earlier row can't satisfy the check.
        EXPECT_EQ(parse({"-hfurl", value}).HubfoldURL, std::nullopt);
        EXPECT_TRUE(log.contains("CmdLineArgs::ProcessCmdLineArgs - Refusing the device-management address"));
    }
    // A refused value leaves an earlier good one.
    EXPECT_EQ(parse({"-hfurl", "https://good.example", "-hfurl", "http://bad.example"}).HubfoldURL,
              "https://good.example");
}

TEST(CmdLineArgs, TheWalkVisitsEveryPosition) {
    // "-c" read as the UID is read as the mark too.
    const CmdLineArgs uidThenMark = parse({"-s", "-c"});
    // The value after "-s" is taken even though it looks like a token, and the walk then reads
    // that same position as a token, so the mark is set too.
    EXPECT_EQ(uidThenMark.ServerUID, "-c");
    EXPECT_TRUE(uidThenMark.ArgumentsValid);

    // "-bid" becomes the user name and is then processed as a token itself, taking "7".
    const CmdLineArgs chained = parse({"-bu", "-bid", "7"});
    EXPECT_EQ(chained.Username, "-bid");
    EXPECT_EQ(chained.RequestID, "7");

    // The later value wins, even when it is none.
    EXPECT_EQ(parse({"-s", "one", "-s", "two"}).ServerUID, "two");
    // A trailing "-s" with nothing after it clears the field, unlike the trailing "-tu64" below.
    EXPECT_EQ(parse({"-s", "one", "-s"}).ServerUID, std::nullopt);
    // Base64 names need a value: the last "-tu64" keeps the earlier name.
    EXPECT_EQ(parse({"-tu64", "Sm9l", "-tu64"}).TechName, "Joe");

    // "-c" alone is enough for ArgumentsValid; it does not need the request values that
    // RequestParamsAreValid checks.
    EXPECT_TRUE(parse({"-c"}).ArgumentsValid);
    Arguments withoutMark = completeList();
    withoutMark.erase(withoutMark.begin());
    // The full list minus its mark fails, so the mark, not completeness, decides ArgumentsValid.
    EXPECT_FALSE(parse(withoutMark).ArgumentsValid);
    EXPECT_EQ(parse(withoutMark).Arguments, withoutMark);

    const CmdLineArgs empty = parse({});
    EXPECT_FALSE(empty.ArgumentsValid);
    // The TV address defaults to an empty string, not to an unset value.
    EXPECT_EQ(empty.TVScUrl, "");
    EXPECT_EQ(empty.VideoRecording, CmdLineArgs::kVideoRecordingNotGiven);
    EXPECT_EQ(empty.SessionInactivityTimeout, 0);
}

TEST(CmdLineArgs, NumberTokens) {
    struct Case {
        Arguments arguments;
        int32_t videoRecording;
        int32_t inactivity;
    };
    // Video recording maps "always" to 2, "allow" to 1 and "deny" to 0, and an unknown word or a
    // missing value gives -1 on a fresh parse. "Always" after "deny" keeps 0, so words match
    // case-sensitively and a word that matches nothing leaves the earlier value. The timeout reads
    // leading digits ("12min" gives 12) and gives 0 when there are none. An overflow clamps to
    // INT32_MAX, and a trailing "-it" keeps the earlier 30.
    const Case cases[] = {
        {{"-vrec", "always"}, 2, 0},
        {{"-vrec", "allow"}, 1, 0},
        {{"-vrec", "deny"}, 0, 0},
        {{"-vrec", "sometimes"}, -1, 0},
        {{"-vrec", "deny", "-vrec", "Always"}, 0, 0},
        {{"-vrec"}, -1, 0},
        {{"-it", "30"}, -1, 30},
        {{"-it", "12min"}, -1, 12},
        {{"-it", "soon"}, -1, 0},
        {{"-it", "99999999999"}, -1, INT32_MAX},
        {{"-it", "30", "-it"}, -1, 30},
    };
    for (const Case& c : cases) {
        const CmdLineArgs args = parse(c.arguments);
        // The last argument names the row in a failure message.
        EXPECT_EQ(args.VideoRecording, c.videoRecording) << c.arguments.back();
        EXPECT_EQ(args.SessionInactivityTimeout, c.inactivity) << c.arguments.back();
    }
}

TEST(CmdLineArgs, PermissionWordsSetTheirFlagAndLog) {
    struct Case {
        std::string word;
        bool CmdLineArgs::*flag;
        std::string logLine;
    };
    // Each word must set exactly its own flag and log exactly one line with the ProcessPermissions
    // prefix. The "_hide" words set hide flags, which are separate from the deny flags of their
    // base words.
    const Case cases[] = {
        {"gen", &CmdLineArgs::DenyGen, "Tab general blocked"},
        {"rdt", &CmdLineArgs::DenyRDT, "Tab Remote Desktop blocked"},
        {"ftp", &CmdLineArgs::DenyFTP, "Tab FTP blocked"},
        {"sysshl", &CmdLineArgs::DenySysshl, "Tab System Shell blocked"},
        {"sysinf", &CmdLineArgs::DenySysInf, "Tab System info blocked"},
        {"procact", &CmdLineArgs::DenyProcact, "Processes actions blocked"},
        {"srvact", &CmdLineArgs::DenySrvact, "Service actions blocked"},
        {"viewonly", &CmdLineArgs::ViewOnlyIsActive, "View only active"},
        {"rmtreg", &CmdLineArgs::DenyRegEdit, "Regedit blocked..."},
        {"gen_hide", &CmdLineArgs::GenHide, "Chat Tab Hidden!"},
        {"rdt_hide", &CmdLineArgs::RDTHide, "Remote Desktop Tab Hidden!"},
        {"sysshl_hide", &CmdLineArgs::SysShlHide, "System Shell Tab Hidden!"},
        {"ftp_hide", &CmdLineArgs::FTPHide, "FTP Tab Hidden!"},
        {"sysinf_hide", &CmdLineArgs::SysInfoHide, "System Info Tab Hidden!"},
        {"rmtreg_hide", &CmdLineArgs::RegEditHide, "Regedit tab hidden..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        LogCapture log;
        const CmdLineArgs args = parse({"-optdeny", c.word});
        EXPECT_TRUE(args.*c.flag);
        EXPECT_EQ(log.lines(), std::vector<std::string>{"CmdLineArgs::ProcessPermissions - " + c.logLine});
        // Comparing member pointers picks out every other flag, and each must stay false, so no
        // word sets two flags.
        for (const Case& other : cases) {
            if (other.flag != c.flag) {
                EXPECT_FALSE(args.*other.flag) << other.word;
            }
        }
        // Option words are not permission words, and the reverse.
        EXPECT_FALSE(parse({"-opt", c.word}).*c.flag);
    }

    // A comma list sets the flag of each known word and skips "xyz". "rdt_hide" hides the tab
    // without denying it.
    const CmdLineArgs list = parse({"-optdeny", "gen,rdt_hide,xyz"});
    EXPECT_TRUE(list.DenyGen);
    EXPECT_TRUE(list.RDTHide);
    EXPECT_FALSE(list.DenyRDT);
    // Matching is exact: upper case or a trailing space matches nothing.
    EXPECT_FALSE(parse({"-optdeny", "GEN"}).DenyGen);
    EXPECT_FALSE(parse({"-optdeny", "gen "}).DenyGen);
}

TEST(CmdLineArgs, OptionWords) {
    LogCapture log;
    const CmdLineArgs quil = parse({"-opt", "quil"});
    EXPECT_TRUE(quil.IsQUIL);
    // A background session has neither chat nor remote screen.
    EXPECT_TRUE(quil.DenyGen && quil.DenyRDT && quil.GenHide && quil.RDTHide);
    // "quil" touches only the chat and remote-screen flags; FTP and the two check flags stay off.
    EXPECT_FALSE(quil.DenyFTP || quil.ProcCheckActive || quil.ServCheckActive);
    EXPECT_TRUE(log.contains("CmdLineArgs::processOpt - Is quil..."));

    // "quilx" does not count as "quil", so words are matched whole and not by prefix.
    const CmdLineArgs checks = parse({"-opt", "proccheck,srvcheck,quilx"});
    EXPECT_TRUE(checks.ProcCheckActive);
    EXPECT_TRUE(checks.ServCheckActive);
    EXPECT_FALSE(checks.IsQUIL);
    EXPECT_TRUE(log.contains("CmdLineArgs::processOpt - received proccheck..."));
    // The word is "srvcheck" but its log line reads "servcheck", so a search of the log must use
    // the latter.
    EXPECT_TRUE(log.contains("CmdLineArgs::processOpt - received servcheck..."));
    // Each check word sets only its own flag.
    EXPECT_FALSE(parse({"-opt", "srvcheck"}).ProcCheckActive);
}

TEST(CmdLineArgs, ValidationLogsEveryMissingValue) {
    {
        LogCapture log;
        // The complete list passes and logs nothing.
        EXPECT_TRUE(parse(completeList()).RequestParamsAreValid());
        EXPECT_TRUE(log.lines().empty());
    }
    // One line per missing value, in this order: server UID, timestamp, signature, session id,
    // tech name, then the device-management address. The tests compare the whole sequence.
    const std::vector<std::string> allMissing = {
        "CmdLineArgs::RequestParamsAreValid - Error, missing SUID",
        "CmdLineArgs::RequestParamsAreValid - Error, missing timestamp",
        "CmdLineArgs::RequestParamsAreValid - Error, missing signature",
        "CmdLineArgs::RequestParamsAreValid - Error, missing session id",
        "CmdLineArgs::RequestParamsAreValid - Error, missing Tech Name",
        "CmdLineArgs::RequestParamsAreValid - Error, missing Box IP",
    };
    {
        LogCapture log;
        // A list with only the mark is missing all six values, and each is logged once, in the
        // order above.
        EXPECT_FALSE(parse({"-c"}).RequestParamsAreValid());
        EXPECT_EQ(log.lines(), allMissing);
    }
    {
        // An empty value counts as missing; "-tu64" as the last element
        // gives no name.
        Arguments list = completeList();
        // Blanks the timestamp value, so its token is present but empty.
        list[4] = "";
        // Erases the "-tu64" pair, so the name is given only by the trailing token added next.
        list.erase(list.begin() + 9, list.begin() + 11);
        list.push_back("-tu64");
        LogCapture log;
        EXPECT_FALSE(parse(list).RequestParamsAreValid());
        // Only the timestamp and tech name lines, at indexes 1 and 4, remain, because the other
        // four values are still present.
        EXPECT_EQ(log.lines(), (std::vector<std::string>{allMissing[1], allMissing[4]}));
    }
}

TEST(CmdLineArgs, OnlyFourLanguagesMaySwitchTheInterface) {
    // The language is process-wide state, so it is set to "en" first and restored at the end,
    // which keeps other tests independent of this one.
    viewer::VuLanguage::setLanguage("en");
    parse({"-l", "de"});
    EXPECT_EQ(viewer::VuLanguage::GetLanguage(), "de");
    parse({"-l", "it"});
    // "it" and "deu" are both refused, so the language stays "de"; a three-letter code does not
    // match its two-letter form.
    parse({"-l", "deu"});
    EXPECT_EQ(viewer::VuLanguage::GetLanguage(), "de");
    parse({"-l", "pt"});
    EXPECT_EQ(viewer::VuLanguage::GetLanguage(), "pt");
    viewer::VuLanguage::setLanguage("en");
}
