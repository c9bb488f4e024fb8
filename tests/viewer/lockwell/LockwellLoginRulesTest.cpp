/*
 * Checks the sign-in form rules. These cover when sign-in may be pressed and which region a
 * data-centre index gives. They also cover the code field's length and push offer for each
 * second-factor method, the method name put into the instruction, and what the return key does.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "viewer/lockwell/LockwellLoginRules.h"

namespace viewer::LockwellLoginRules {
namespace {

TEST(LockwellLoginRulesTest, SignInNeedsAnEmailAndEveryField) {
    struct Case {
        const char* username;
        const char* password;
        const char* passphrase;
        bool allowed;
    };
    // An address needs a domain with a dot, and the password and passphrase must not be empty or
    // blank. A username with only a space, or with a trailing space, is refused.
    const Case cases[] = {
        {"tech@example.com", "p", "q", true},
        {"tech.name+tag@mail.example.org", "p", "q", true},
        {"tech", "p", "q", false},
        {"tech@example", "p", "q", false},
        {"tech@example.com", "", "q", false},
        {"tech@example.com", "p", "  ", false},
        {" ", "p", "q", false},
        {"tech@example.com ", "p", "q", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(canSignIn(c.username, c.password, c.passphrase), c.allowed) << c.username << "|" << c.passphrase;
    }
}

TEST(LockwellLoginRulesTest, DataCentreIndexesGiveRegions) {
    // Indexes 0 to 4 give ca, uk, us, de and au; the out-of-range values 7 and -1 fall back to us.
    const std::pair<int64_t, const char*> cases[] = {{0, "ca"}, {1, "uk"}, {2, "us"}, {3, "de"},
                                                     {4, "au"}, {7, "us"}, {-1, "us"}};
    for (const auto& [index, region] : cases) EXPECT_EQ(regionForDatacenterIndex(index), region) << index;
}

TEST(LockwellLoginRulesTest, CodeFieldFollowsTheMethod) {
    struct Case {
        const char* method;
        int32_t maxLength;
        bool push;
        const char* accepted;
        const char* refused;
    };
    // The length check compares the method exactly: "Google" accepts any
    // non-empty number, though its field holds six digits.
    const Case cases[] = {
        {"google", 6, false, "123456", "12345"},
        {"Google", 6, false, "1", ""},
        {"duo", 6, true, "654321", "1234567"},
        {"DUO", 6, true, "12", "12a"},
        {"sms", 8, false, "12345678", "123456"},
        {"email", 8, false, "00000000", "1234567"},
        {"phone", 8, false, "87654321", "123456789"},
        {"other", 20, false, "1", "x"},
        {"", 20, false, "42", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        EXPECT_EQ(codeMaxLength(c.method), c.maxLength);
        EXPECT_EQ(offersPush(c.method), c.push);
        EXPECT_TRUE(canSubmitCode(c.method, c.accepted));
        EXPECT_FALSE(canSubmitCode(c.method, c.refused));
    }
}

TEST(LockwellLoginRulesTest, InstructionNamesTheMethodAndReturnFollowsThePanel) {
    const std::string instruction = "Enter the code from #2FA_METHOD#.";
    // Names match case-insensitively, and an unlisted method such as yubikey is inserted as it
    // stands.
    const std::vector<std::pair<std::string, std::string>> names = {
        {"google", "Google Authenticator"}, {"GOOGLE", "Google Authenticator"}, {"duo", "Duo"}, {"email", "email"},
        {"phone", "phone"}, {"sms", "SMS"}, {"yubikey", "yubikey"}};
    for (const auto& [method, name] : names) {
        EXPECT_EQ(twoFactorInstruction(instruction, method), "Enter the code from " + name + ".") << method;
    }
    // With no method the token becomes empty, which leaves the double space.
    EXPECT_EQ(twoFactorInstruction("Enter the #2FA_METHOD# code", std::nullopt), "Enter the  code");
    // Return submits the code when the code panel is shown and signs in otherwise.
    EXPECT_EQ(returnAction(false), ReturnAction::SignIn);
    EXPECT_EQ(returnAction(true), ReturnAction::SubmitCode);
}

}  // namespace
}  // namespace viewer::LockwellLoginRules
