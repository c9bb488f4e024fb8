/*
 * Tests console::readLoginAnswer, which reads an XML login answer into a LoginValidation, and
 * UserData::copy. The first test is a table: each case pairs an answer text with a checking
 * lambda, and the loop parses the text through read and runs the lambda under SCOPED_TRACE. The
 * other tests cover how the return code is chosen for empty, malformed or wrapper-less answers,
 * and the error descriptor that 0x8FFFFFFE brings. They also cover what a second answer does to a
 * result that was already filled, and which fields a copy of UserData keeps or drops.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "console/signin/Login.h"

namespace {

using console::LoginValidation;

// Wraps the given elements in a response whose retcode is 0x00000001, so the success branch of the
// reader fills the user data. For example, success("") gives a response holding only the retcode,
// which the "defaults" case uses to see every fallback value.
std::string success(const std::string& elements) {
    return "<?xml version=\"1.0\" encoding=\"windows-1252\"?><response><retcode>0x00000001</retcode>" + elements +
           "</response>";
}

// Gives each case a fresh LoginValidation, so no field carries over from one case to the next;
// ASecondAnswerAddsToTheSameResult reuses one result instead, to see what accumulates.
LoginValidation read(const std::string& answer) {
    LoginValidation result;
    console::readLoginAnswer(answer, result);
    return result;
}

// One table row: name labels failures through SCOPED_TRACE, answer is the raw text handed to the
// reader, and check receives the parsed result.
struct AnswerCase {
    const char* name;
    std::string answer;
    std::function<void(const LoginValidation&)> check;
};

TEST(LoginAnswer, FillsSessionDataAndPermissionsByTheirRules) {
    const std::vector<AnswerCase> cases = {
        {"defaults", success(""),
         [](const LoginValidation& r) {
             // On success with no elements the reader supplies fallbacks: keep-alive 30, a time
             // format, UTC, zero offset, an empty login key and no device token.
             const auto& u = *r.theUserData;
             EXPECT_EQ(r.code, "0x00000001");
             EXPECT_EQ(u.KeepAliveInterval, 30);
             EXPECT_EQ(u.timeFormat, "Y/m/d H:i:s");
             EXPECT_EQ(u.timeZone, "UTC");
             EXPECT_EQ(u.timeOffset, 0);
             EXPECT_EQ(u.LoginKey, "");
             EXPECT_FALSE(u.deviceToken.has_value());
             EXPECT_FALSE(u.CanAccessSessionHistory() || u.CanAccessTicketBox() || u.canAccessOnlineTechnitians());
             // Without this assert the next line would dereference a null Permissions, which the
             // refusal case shows is possible; a failed ASSERT returns from this lambda only.
             ASSERT_NE(u.Permissions, nullptr);
             const auto& p = *u.Permissions;
             EXPECT_FALSE(p.GroupAdd || p.GroupDelete || p.GroupEdit || p.GroupMove || p.ComputerAdd ||
                          p.ComputerDelete || p.ComputerMove || p.ComputerEdit || p.MyPcsAvailable ||
                          p.CanCancelRequests || p.CanMarkRequestAsUrgent || p.isQueueSelectionAllowed() ||
                          p.AllowEditComputerDetails || p.ButtonHistoryAvailable || p.ButtonAdminAreaAvailable ||
                          p.ButtonInboxAvailable);
             EXPECT_EQ(p.DefaultPolicy, 0);
             EXPECT_EQ(p.DepartmentID, 0);
             EXPECT_FALSE(p.DepartmentName.has_value());
             // A plain success fills neither the custom form nor the error descriptor; errorData
             // comes only with code 0x8FFFFFFE, as CodesAndTheErrorDescriptor shows.
             EXPECT_FALSE(r.customWebForm.has_value());
             EXPECT_FALSE(r.errorData.has_value());
         }},
        {"values", success("<loginkey>LK-1</loginkey><keepalivetimer>45</keepalivetimer><techname>Ana</techname>"
                           "<techid>7</techid><channel>ch</channel><msg_subscription_key>sk</msg_subscription_key>"
                           "<time_format>d.m.Y</time_format><time_zone>Europe/Lisbon</time_zone>"
                           "<time_offset>-3600</time_offset><ntickets>3</ntickets>"
                           "<default_policy>2</default_policy><default_department_id>9 dept</default_department_id>"
                           "<default_department_name>Sales &amp; Co</default_department_name>"
                           "<new_login_token>DT-2</new_login_token>"),
         [](const LoginValidation& r) {
             // Each element maps to one field: keepalivetimer text 45 becomes the int 45, and
             // time_offset keeps its sign, so -3600 stays -3600.
             const auto& u = *r.theUserData;
             EXPECT_EQ(u.LoginKey, "LK-1");
             EXPECT_EQ(u.KeepAliveInterval, 45);
             EXPECT_EQ(u.TechName, "Ana");
             EXPECT_EQ(u.TechID, "7");
             EXPECT_EQ(u.Channel, "ch");
             EXPECT_EQ(u.SubscriptionKey, "sk");
             EXPECT_EQ(u.timeFormat, "d.m.Y");
             EXPECT_EQ(u.timeZone, "Europe/Lisbon");
             EXPECT_EQ(u.timeOffset, -3600);
             EXPECT_EQ(u.NumberOfTickets, 3);
             EXPECT_EQ(u.deviceToken, "DT-2");
             EXPECT_EQ(u.Permissions->DefaultPolicy, 2);
             // The department id is read from the leading digits: "9 dept" gives 9 rather than
             // failing.
             EXPECT_EQ(u.Permissions->DepartmentID, 9);
             // Unlike the history and online-technicians addresses, the department name keeps the
             // &amp; entity as sent.
             EXPECT_EQ(u.Permissions->DepartmentName, "Sales &amp; Co");
         }},
        {"keep-alive not a number", success("<keepalivetimer>soon</keepalivetimer>"),
         [](const LoginValidation& r) { EXPECT_EQ(r.theUserData->KeepAliveInterval, 30); }},
        {"booleans", success("<isEndUser>TRUE</isEndUser><has_supportpower>yes</has_supportpower>"
                             "<has_intraweb_chat_status>1</has_intraweb_chat_status>"),
         [](const LoginValidation& r) {
             // These flags accept "TRUE" and "1" but not "yes", so has_supportpower stays false
             // here.
             EXPECT_TRUE(r.theUserData->IsEndUser);
             EXPECT_FALSE(r.theUserData->HasSupportPower);
             EXPECT_TRUE(r.theUserData->HasIntranetWebchat);
         }},
        {"only the exact text 1 grants",
         success("<groups_add>1</groups_add><groups_del> 1</groups_del><groups_edit>true</groups_edit>"
                 "<groups_move>01</groups_move><computers_add/><SHOW_MYCOMPUTERS>1</SHOW_MYCOMPUTERS>"
                 "<allow_queue_selection>TRUE</allow_queue_selection>"),
         [](const LoginValidation& r) {
             // The group and computer flags are true only for the exact text 1: " 1" with a space,
             // "true", "01" and an empty element all leave them false.
             const auto& p = *r.theUserData->Permissions;
             EXPECT_TRUE(p.GroupAdd);
             EXPECT_FALSE(p.GroupDelete);
             EXPECT_FALSE(p.GroupEdit);
             EXPECT_FALSE(p.GroupMove);
             EXPECT_FALSE(p.ComputerAdd);
             EXPECT_TRUE(p.MyPcsAvailable);
             // Queue selection is looser than the group flags: "TRUE" grants it here, and "1"
             // grants it in the next case.
             EXPECT_TRUE(p.isQueueSelectionAllowed());
         }},
        {"queue selection by 1", success("<allow_queue_selection>1</allow_queue_selection>"),
         [](const LoginValidation& r) { EXPECT_TRUE(r.theUserData->Permissions->isQueueSelectionAllowed()); }},
        {"blank pages show buttons, not tabs",
         success("<history_url>   </history_url><ticket_inbox_url>\t</ticket_inbox_url>"
                 "<admin_area_link> </admin_area_link>"),
         [](const LoginValidation& r) {
             // Blank page addresses split two kinds of flag. The button flags follow the element's
             // presence, so whitespace still shows the buttons. The CanAccess checks need a
             // non-blank address, so both tabs stay closed.
             const auto& u = *r.theUserData;
             EXPECT_TRUE(u.Permissions->ButtonHistoryAvailable);
             EXPECT_TRUE(u.Permissions->ButtonInboxAvailable);
             EXPECT_TRUE(u.Permissions->ButtonAdminAreaAvailable);
             EXPECT_FALSE(u.CanAccessSessionHistory());
             EXPECT_FALSE(u.CanAccessTicketBox());
         }},
        {"history address",
         success("<history_url>https://h.example/h?from=3099099&amp;to=3099099</history_url>"
                 "<online_techs_url>https://h.example/o?a=1&amp;b=&lt;2&gt;</online_techs_url>"
                 "<admin_area_link>https://h.example/a?x=1&amp;y=2</admin_area_link>"),
         [](const LoginValidation& r) {
             // The history and online-technicians addresses are unescaped, so &amp; becomes & and
             // &lt;2&gt; becomes <2>. In the history address the test also expects both query
             // numbers to come back as 5000000.
             const auto& u = *r.theUserData;
             EXPECT_EQ(u.SessionHistoryURL, "https://h.example/h?from=5000000&to=5000000");
             EXPECT_TRUE(u.CanAccessSessionHistory());
             EXPECT_EQ(u.onlineTechnitiansURL, "https://h.example/o?a=1&b=<2>");
             EXPECT_TRUE(u.canAccessOnlineTechnitians());
             // Kept as sent.
             EXPECT_EQ(u.AdminAreaURL, "https://h.example/a?x=1&amp;y=2");
         }},
        {"custom form trimmed then unescaped",
         success("<custom_login_form><url>\r\n  https://f.example/form?a=1&amp;b=2 \n</url></custom_login_form>"),
         [](const LoginValidation& r) { EXPECT_EQ(r.customWebForm, "https://f.example/form?a=1&b=2"); }},
        {"custom form without address", success("<custom_login_form><title>x</title></custom_login_form>"),
         [](const LoginValidation& r) { EXPECT_FALSE(r.customWebForm.has_value()); }},
        {"refusal keeps only the page and the token",
         "<response><retcode>0x80000001</retcode><changepasswdurl>https://p.example/c</changepasswdurl>"
         "<new_login_token>DT-9</new_login_token><loginkey>LK</loginkey><techname>X</techname>"
         "<custom_login_form><url>https://f</url></custom_login_form></response>",
         [](const LoginValidation& r) {
             // With a non-success code the reader keeps only changepasswdurl and new_login_token.
             // It ignores loginkey, techname and the custom form, and applies no fallbacks:
             // keep-alive is 0, not 30.
             const auto& u = *r.theUserData;
             EXPECT_EQ(r.code, "0x80000001");
             EXPECT_EQ(u.changePasswdURL, "https://p.example/c");
             EXPECT_EQ(u.deviceToken, "DT-9");
             EXPECT_EQ(u.LoginKey, "");
             EXPECT_EQ(u.TechName, "");
             EXPECT_EQ(u.KeepAliveInterval, 0);
             EXPECT_FALSE(u.timeFormat.has_value());
             // No Permissions object is made on refusal, so code reading a refused result must
             // check for null before dereferencing.
             EXPECT_EQ(u.Permissions, nullptr);
             EXPECT_FALSE(r.customWebForm.has_value());
             // errorData stays empty because the code is 0x80000001, not 0x8FFFFFFE.
             EXPECT_FALSE(r.errorData.has_value());
         }},
    };
    // A failing expectation inside one case's check does not stop the loop, so every case reports;
    // the trace names the failing case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.check(read(c.answer));
    }
}

TEST(LoginAnswer, CodesAndTheErrorDescriptor) {
    struct CodeCase {
        const char* answer;
        const char* code;
    };
    // An empty or whitespace-only answer gives 0xFFFFFFFE, while text with no retcode, or no XML
    // at all, gives 0xFFFFFFFF. The "<RetCode>" row shows the element is found despite its
    // different case and without a response wrapper.
    for (const auto& c : std::vector<CodeCase>{{"", "0xFFFFFFFE"},
                                               {"  \t ", "0xFFFFFFFE"},
                                               {"<response><techname>X</techname></response>", "0xFFFFFFFF"},
                                               {"<RetCode>0x80000005</RetCode>", "0x80000005"},
                                               {"not xml at all", "0xFFFFFFFF"}}) {
        SCOPED_TRACE(c.answer);
        EXPECT_EQ(read(c.answer).code, c.code);
    }

    // Even with no retcode, the change-password page and the device token are still read.
    const auto noRetcode = read("<response><changepasswdurl>https://p</changepasswdurl>"
                                "<new_login_token>T</new_login_token></response>");
    EXPECT_EQ(noRetcode.theUserData->changePasswdURL, "https://p");
    EXPECT_EQ(noRetcode.theUserData->deviceToken, "T");

    // Code 0x8FFFFFFE creates the descriptor even with no error elements: errorType becomes 0 and
    // the texts stay empty, while a default VuCustomError holds -1 (see the last line).
    const auto bare = read("<response><retcode>0x8FFFFFFE</retcode></response>");
    ASSERT_TRUE(bare.errorData.has_value());
    EXPECT_EQ(bare.errorData->errorType, 0);
    EXPECT_EQ(bare.errorData->errorMsg, "");
    EXPECT_EQ(bare.errorData->errorYesURL, "");

    // Every error element maps to its own descriptor field, and the device token is read alongside
    // them.
    const auto full = read("<response><retcode>0x8FFFFFFE</retcode><errormsg>Signed in elsewhere</errormsg>"
                           "<errortype>2</errortype><errorokurl>ok</errorokurl>"
                           "<erroryesurl>https://y/?forcelogin=1</erroryesurl><errornourl>no</errornourl>"
                           "<new_login_token>T2</new_login_token></response>");
    ASSERT_TRUE(full.errorData.has_value());
    EXPECT_EQ(full.errorData->errorType, 2);
    EXPECT_EQ(full.errorData->errorMsg, "Signed in elsewhere");
    EXPECT_EQ(full.errorData->errorOkURL, "ok");
    EXPECT_EQ(full.errorData->errorYesURL, "https://y/?forcelogin=1");
    EXPECT_EQ(full.errorData->errorNoURL, "no");
    EXPECT_EQ(full.theUserData->deviceToken, "T2");
    // The default of -1 tells an untouched descriptor apart from one the reader filled, which
    // holds 0 or the sent type.
    EXPECT_EQ(console::VuCustomError{}.errorType, -1);
}

// Reading a second answer into the same result does not reset it. The code is overwritten and
// errorData is added, while TechName from the first answer stays.
TEST(LoginAnswer, ASecondAnswerAddsToTheSameResult) {
    LoginValidation result;
    console::readLoginAnswer(success("<techname>First</techname><new_login_token>T1</new_login_token>"), result);
    console::readLoginAnswer("<response><retcode>0x8FFFFFFE</retcode></response>", result);
    EXPECT_EQ(result.code, "0x8FFFFFFE");
    EXPECT_EQ(result.theUserData->TechName, "First");
    // The device token does not carry over: each read sets it from its own answer, and this second
    // answer has none.
    EXPECT_FALSE(result.theUserData->deviceToken.has_value());
    EXPECT_TRUE(result.errorData.has_value());
}

TEST(UserDataCopy, SharesPermissionsAndLeavesOutTheDeviceSpecificAndSecretValues) {
    LoginValidation result;
    console::readLoginAnswer(
        success("<loginkey>LK</loginkey><techname>Ana</techname><history_url>https://h</history_url>"
                "<online_techs_url>https://o</online_techs_url><chat_bot_url>https://c</chat_bot_url>"
                "<changepasswdurl>https://p</changepasswdurl><new_login_token>DT</new_login_token>"
                "<keepalivetimer>50</keepalivetimer><channel>ch</channel><time_offset>60</time_offset>"),
        result);
    // The answer carries neither a username nor a password, so the test sets both on the parsed
    // user data before copying.
    auto& source = *result.theUserData;
    source.setUsername("ana@example.com");
    const std::string password = "Secret-Pass-1";
    // password holds bytes, filled from the string through noxa::bytesOf.
    source.password.assign(noxa::bytesOf(password));

    // The copy keeps the identity and session fields checked below: username, login key, tech
    // name, keep-alive, channel, history page and change-password page.
    const auto copy = source.copy();
    EXPECT_EQ(copy->username(), "ana@example.com");
    EXPECT_EQ(copy->loginKey(), "LK");
    EXPECT_EQ(copy->TechName, "Ana");
    EXPECT_EQ(copy->KeepAliveInterval, 50);
    EXPECT_EQ(copy->Channel, "ch");
    EXPECT_EQ(copy->SessionHistoryURL, "https://h");
    EXPECT_TRUE(copy->CanAccessSessionHistory());
    EXPECT_EQ(copy->changePasswdURL, "https://p");
    // Both pointers are equal, so the copy shares one Permissions object with its source; a change
    // through either is seen by both.
    EXPECT_EQ(copy->Permissions, source.Permissions);
    // The copy drops the password, the device token, the time format, zone and offset, and the
    // online-technicians and live-chat addresses, even though the answer set some of them.
    EXPECT_TRUE(copy->password.empty());
    EXPECT_FALSE(copy->deviceToken.has_value());
    EXPECT_FALSE(copy->timeFormat.has_value());
    EXPECT_FALSE(copy->timeZone.has_value());
    EXPECT_EQ(copy->timeOffset, 0);
    EXPECT_EQ(copy->onlineTechnitiansURL, "");
    EXPECT_FALSE(copy->canAccessOnlineTechnitians());
    EXPECT_EQ(copy->LiveChatSupportURL, "");
}

}  // namespace
