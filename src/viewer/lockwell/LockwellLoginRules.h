#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace viewer::LockwellLoginRules {

// The data-centre choices of the sign-in window, in the order listed.
inline constexpr int32_t kDatacenterCount = 5;
inline constexpr int32_t kDefaultDatacenterIndex = 2;
inline constexpr const char* kDatacenterItemKey = "Rask_TEXT_VIEWER_FORM_LOCKWELL_LOGIN_SELECT_FORM_CB_DATACENTER_ITEM_";
// The staging single sign-on's region.
inline constexpr const char* kStagingRegion = "stage9";

// The region code of a data-centre choice; "us" (logged) for any other index.
std::string regionForDatacenterIndex(int64_t index);

// Whether the password sign-in may start: user name, password and
// passphrase all have content and the user name is an e-mail address.
bool canSignIn(std::string_view username, std::string_view password, std::string_view passphrase);

// The code field of a second-factor method (any letter case): 6 characters
// for "google" and "duo", 8 for "email", "phone" and "sms", 20 otherwise.
int32_t codeMaxLength(std::string_view method);
// Only "duo" (any letter case) offers a push notification.
bool offersPush(std::string_view method);
// Whether the code may be submitted: digits only, of the method's exact
// length (its lower-case name compared exactly), at least one digit for any
// other method.
bool canSubmitCode(std::string_view method, std::string_view code);
// The name a technician knows a method by ("google" is "Google
// Authenticator"); a method without one shows as the service sent it.
std::string twoFactorMethodName(std::string_view method);
// The instruction with "#2FA_METHOD#" replaced by the method's name.
std::string twoFactorInstruction(std::string text, const std::optional<std::string>& method);

// What Return does: submit the code while the login panel is hidden, else
// sign in.
enum class ReturnAction { SignIn, SubmitCode };
ReturnAction returnAction(bool loginPanelHidden);

}  // namespace viewer::LockwellLoginRules
