/*
 * Checks redactedAnswer, which masks the text inside named secret elements of a server answer and
 * cuts long answers at a length limit. A parameterized suite runs each case through the
 * two-argument form against a fixed list of element names and compares the result with the
 * expected log text. The cases fix three rules: matching ignores letter case, an element left open
 * hides everything after its opening tag, and nested or overlapping secrets are hidden from the
 * first secret's opening tag to the close that ends the last open one. Separate tests run
 * megabyte-sized hostile inputs on a watched thread and check the length cut.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <limits>
#include <memory>
#include <thread>

#include "noxautils/logger/RedactedAnswer.h"

namespace {

using namespace std::chrono_literals;
using noxa::redactedAnswer;

// Element names whose content is masked, compared without regard to letter case as the
// AnyLetterCase row shows.
constexpr std::string_view kSecrets[] = {"serverpasswd", "smp", "viewer_public_key", "viewer_public_key_sign"};
// Passed as the length limit so the timing test measures redaction alone, with no cut.
constexpr size_t kNoLimit = std::numeric_limits<size_t>::max();

struct RedactionCase {
    const char* name;
    std::string answer;
    std::string logged;
};

// Lets gtest name a failing case by its name instead of printing the struct's raw bytes.
void PrintTo(const RedactionCase& c, std::ostream* os) { *os << c.name; }

class Redaction : public testing::TestWithParam<RedactionCase> {};

// Uses the two-argument form, so the default limit applies.
TEST_P(Redaction, HidesEverySecretText) {
    EXPECT_EQ(redactedAnswer(GetParam().answer, kSecrets), GetParam().logged);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, Redaction,
    testing::Values(
        RedactionCase{"NoSecrets", "<valid>0</valid><errormsg>x</errormsg>", "<valid>0</valid><errormsg>x</errormsg>"},
        RedactionCase{"EachElement", "<r><serverpasswd>pw</serverpasswd><smp>s1</smp><smp></smp></r>",
                      "<r><serverpasswd>***</serverpasswd><smp>***</smp><smp>***</smp></r>"},
        RedactionCase{"AnyLetterCase", "<SMP>s</Smp><Viewer_Public_Key_Sign>k</VIEWER_PUBLIC_KEY_SIGN>",
                      "<SMP>***</Smp><Viewer_Public_Key_Sign>***</VIEWER_PUBLIC_KEY_SIGN>"},
        RedactionCase{"LeftOpenHidesTheRest", "<a>1</a><smp>secret<b>2</b>", "<a>1</a><smp>***"},
        RedactionCase{"NestedSecret", "<smp>a<serverpasswd>b</serverpasswd>c</smp>d", "<smp>***</smp>d"},
        RedactionCase{"OverlappingSecretsHideTheirUnion", "<smp>a<serverpasswd>b</smp>c</serverpasswd>d",
                      "<smp>***</serverpasswd>d"},
        RedactionCase{"InnerSecretLeftOpen", "<smp>a<serverpasswd>b</smp>c", "<smp>***"}),
    [](const auto& info) { return std::string(info.param.name); });

// Runs `redact` on its own thread; false when it has not finished within
// the bound. A runaway thread is left behind so that the test fails at once
// instead of holding the suite.
bool finishesWithin(std::function<void()> redact, std::chrono::seconds bound) {
    // The promise is shared so it stays alive if the detached thread is still running when the
    // wait below gives up.
    auto done = std::make_shared<std::promise<void>>();
    auto finished = done->get_future();
    std::thread([redact = std::move(redact), done] {
        redact();
        done->set_value();
    }).detach();
    return finished.wait_for(bound) == std::future_status::ready;
}

// Several megabytes full of secret elements, or of open tags that never
// close, are read once: no work per element over the whole answer.
TEST(RedactedAnswer, HostileAnswersTakeOnePass) {
    // Each repeat is 43 characters and holds 3 secret characters; the loop stops at the first
    // repeat that reaches past 1 MiB, so the size is an exact multiple of 43.
    std::string many;
    while (many.size() < (1u << 20)) many += "<serverpasswd>pw</serverpasswd><smp>s</smp>";
    // The first "<serverpasswd>" never closes, so everything after it is hidden and only that tag
    // plus "***" remains.
    const std::string unclosed = [] {
        std::string text;
        while (text.size() < (1u << 20)) text += "<serverpasswd><smp></smp";
        return text;
    }();
    // Results go through shared pointers so a thread still running after a timeout writes into
    // memory that still exists.
    auto redactedMany = std::make_shared<std::string>();
    auto redactedUnclosed = std::make_shared<std::string>();
    ASSERT_TRUE(finishesWithin(
        [many, unclosed, redactedMany, redactedUnclosed] {
            *redactedMany = redactedAnswer(many, kSecrets, kNoLimit);
            *redactedUnclosed = redactedAnswer(unclosed, kSecrets, kNoLimit);
        },
        20s));
    EXPECT_EQ(redactedMany->find("pw"), std::string::npos);
    // In each repeat "pw" and "s" (3 characters) become two "***" (6 characters), so every
    // 43-character repeat grows by exactly 3.
    EXPECT_EQ(redactedMany->size(), many.size() + (many.size() / 43) * 3);
    EXPECT_EQ(*redactedUnclosed, "<serverpasswd>***");
}

TEST(RedactedAnswer, LongAnswersAreCutAtTheLimitWithTheirLength) {
    const std::string answer(1u << 20, 'x');
    const std::string logged = redactedAnswer(answer, kSecrets);
    // 1u << 20 is 1048576, the total that appears after the cut.
    EXPECT_EQ(logged, std::string(noxa::kRedactedAnswerLimit, 'x') + "... [1048576 characters in all]");
    // A secret that starts before the cut stays hidden; an answer that fits
    // is not marked.
    const std::string secretAtTheCut = std::string(10, 'x') + "<smp>" + std::string(100, 's') + "</smp>";
    // secretAtTheCut is 10 + 5 + 100 + 6 = 121 characters; a limit of 12 ends inside the opening
    // tag, before any secret, while 16 ends one character into the content, which shows as a
    // single "*".
    EXPECT_EQ(redactedAnswer(secretAtTheCut, kSecrets, 12), "xxxxxxxxxx<s... [121 characters in all]");
    EXPECT_EQ(redactedAnswer(secretAtTheCut, kSecrets, 16), "xxxxxxxxxx<smp>*... [121 characters in all]");
    // A 12-character answer under a limit of 14 is logged whole, with no length mark.
    EXPECT_EQ(redactedAnswer("<smp>s</smp>", kSecrets, 14), "<smp>***</smp>");
}

}  // namespace
