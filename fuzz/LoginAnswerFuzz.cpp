// The technician web service's answer to a login: the return code, the
// session data, the permissions, the custom web form and the error
// descriptor, read into one result. A second answer is read into the same
// result, as a second call on one login does.
//
// Input: the answer text.

#include "FuzzTarget.h"
#include "console/signin/Login.h"
#include "fixtures/techws/FakeTechWebService.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text = fuzz::textOf(noxa::ByteView(data, size));
    console::LoginValidation result;
    console::readLoginAnswer(text, result);
    const bool succeeded = result.code == console::kLoginSucceeded;
    fuzz::check(succeeded == (result.theUserData->Permissions != nullptr), "permissions without success, or none");
    fuzz::check(result.errorData.has_value() == (result.code == console::kLoginRefused),
                "an error descriptor without a refusal, or none");
    fuzz::check(succeeded || !result.customWebForm, "a custom web form without success");
    if (succeeded) {
        const auto& user = *result.theUserData;
        fuzz::check(user.SessionHistoryURL.find("3099099") == std::string::npos, "a history period left unchanged");
        fuzz::check(user.timeFormat.has_value() && user.timeZone.has_value(), "a success without time settings");
        const auto copy = user.copy();
        fuzz::check(copy->Permissions == user.Permissions && !copy->deviceToken, "a copy that is not the session's");
    }
    console::readLoginAnswer(text, result);
    return 0;
}

std::vector<fuzz::Seed> fuzz::seeds() {
    const auto seed = [](const char* name, const std::string& text) {
        return fuzz::Seed{name, noxa::Bytes(text.begin(), text.end())};
    };
    const auto developer = fixtures::developmentTechnician("channel", "subscribe-key");
    return {
        seed("development-technician", fixtures::loginAnswer(developer)),
        seed("wrong-token", fixtures::loginRefusalAnswer("0x80000001")),
        seed("refused-with-descriptor",
             "<response><retcode>0x8FFFFFFE</retcode><errormsg>Signed in elsewhere</errormsg><errortype>2"
             "</errortype><erroryesurl>https://example.com/?forcelogin=1</erroryesurl><errornourl>x</errornourl>"
             "<new_login_token>T</new_login_token><changepasswdurl>https://example.com/p</changepasswdurl>"
             "</response>"),
        seed("custom-form", "<response><retcode>0x00000001</retcode><custom_login_form><url>\n https://example.com/"
                            "f?a=1&amp;b=2\n</url></custom_login_form><history_url>h?p=3099099</history_url>"
                            "</response>"),
        seed("empty", ""),
    };
}
