/*
 * Tests three pieces of the web sign-in flow: the pure link decision `decideWebFormLink`, the
 * `CustomWKWebViewController` that drives a form view, and the password-reset address helper. The
 * decision maps an address and a new-window flag to a `WebLinkDecision` triple. The controller's
 * handlers receive the command from each decision. Addresses meant for the browser land in the
 * `RecordingURLOpener` each test creates, so a test can check exactly what would have left the
 * form.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "console/signin/CustomWKWebViewController.h"
#include "console/signin/NoxaResetPasswordHelper.h"
#include "platform/URLOpener.h"

namespace {

using console::CustomWKWebViewController;
using console::WebFormCommand;
using console::WebLinkDecision;

// A table of addresses and window kinds against the expected triple. Fragments match
// case-sensitively, so "#Continue" is unknown. Only a single fragment counts, so "#a#continue" and
// "a#b#c" fall through to the no-fragment result with the whole address kept. For non-http schemes
// the triple is true with neither an address nor a command, even when the fragment is known.
TEST(WebFormLinksTest, EachFragmentSteersTheOwner) {
    struct Case {
        std::string url;
        bool isNewWindow;
        WebLinkDecision decision;
    };
    const std::string page = "https://forms.example.com/welcome";
    const std::vector<Case> cases{
        {page + "#openandcontinue", false, {true, page, WebFormCommand::Continue}},
        {page + "#close", false, {true, std::nullopt, WebFormCommand::CloseInOwner}},
        {page + "#close", true, {true, std::nullopt, WebFormCommand::CloseOwnWindow}},
        {page + "#back", false, {true, std::nullopt, WebFormCommand::Back}},
        {page + "#continue", false, {false, std::nullopt, WebFormCommand::Continue}},
        {page + "#openinWindow", false, {true, page, std::nullopt}},
        {page + "#open", true, {true, page, std::nullopt}},
        {page + "#openanddismiss", false, {true, page, WebFormCommand::CloseOwnWindow}},
        // No known fragment: the browser gets the whole address, and the
        // form follows the link too.
        {page, false, {false, page, std::nullopt}},
        {page + "#Continue", false, {false, page + "#Continue", std::nullopt}},
        {page + "#a#continue", false, {false, page + "#a#continue", std::nullopt}},
        {"https://x.example.com/a#b#c", false, {false, "https://x.example.com/a#b#c", std::nullopt}},
        // Other schemes go nowhere, whatever their fragment.
        {"file:///etc/passwd#continue", false, {true, std::nullopt, std::nullopt}},
        {"custom-app://run#openandcontinue", false, {true, std::nullopt, std::nullopt}},
        {"javascript:alert(1)", false, {true, std::nullopt, std::nullopt}},
    };
    for (const Case& c : cases) {
        // Labels each failing case with its address, plus " (own window)" when the new-window flag
        // is set, since the table itself has no case names.
        SCOPED_TRACE(c.url + (c.isNewWindow ? " (own window)" : ""));
        EXPECT_EQ(console::decideWebFormLink(c.url, c.isNewWindow), c.decision);
    }
}

// A view double that records every address passed to `loadUrl`. It starts hidden, so the tests can
// see that a successful `load()` unhides it and a refused one leaves it alone.
class FakeFormView final : public console::CustomWebFormView {
public:
    void loadUrl(const std::string& url) override { loaded.push_back(url); }
    bool isHidden() const override { return hidden; }
    void setHidden(bool value) override { hidden = value; }
    std::vector<std::string> loaded;
    bool hidden = true;
};

// Drives the controller end to end. Handler callbacks collect commands and count completions.
// `load()` must succeed before any navigation or finish is checked.
TEST(WebFormLinksTest, ControllerOpensCommandsAndDecidesNavigations) {
    platform::RecordingURLOpener browser;
    FakeFormView view;
    CustomWKWebViewController controller("https://forms.example.com/welcome", &view, false);
    std::vector<WebFormCommand> commands;
    int completed = 0;
    controller.setHandleCommandFromURL([&](WebFormCommand command) { commands.push_back(command); });
    controller.setHandleLoadCompleted([&] { ++completed; });
    ASSERT_TRUE(controller.load());
    EXPECT_EQ(view.loaded, std::vector<std::string>{"https://forms.example.com/welcome"});
    EXPECT_FALSE(view.hidden);

    // A link on the form's own host with "#continue" is allowed to proceed and raises `Continue`.
    EXPECT_TRUE(controller.decideNavigation(true, "https://forms.example.com/next#continue"));
    // A foreign link with "#openandcontinue" is refused in the form. It still raises `Continue`,
    // which is why two `Continue` commands are expected below.
    EXPECT_FALSE(controller.decideNavigation(true, "https://shop.example.com/p#openandcontinue"));
    EXPECT_EQ(commands, (std::vector<WebFormCommand>{WebFormCommand::Continue, WebFormCommand::Continue}));
    // The browser receives the foreign address with its fragment removed.
    EXPECT_EQ(browser.opened(), std::vector<std::string>{"https://shop.example.com/p"});
    // Redirects and form posts proceed; other schemes load nowhere.
    EXPECT_TRUE(controller.decideNavigation(false, "https://forms.example.com/posted"));
    // A non-user navigation to a file address and a user click on mailto are both refused, and
    // neither reaches the browser; the opened count stays at 1.
    EXPECT_FALSE(controller.decideNavigation(false, "file:///etc/passwd"));
    EXPECT_FALSE(controller.decideNavigation(true, "mailto:someone@example.com"));
    EXPECT_EQ(browser.opened().size(), 1u);

    // A page answered 404 reports a failure and then the end of the load.
    controller.didFinish(404);
    // A 404 fires the completion handler twice, taking the count to 2, while a 200 adds one.
    EXPECT_EQ(completed, 2);
    controller.didFinish(200);
    EXPECT_EQ(completed, 3);
}

// `load()` refuses a blank address, a null view and a non-https scheme. The view is neither loaded
// nor unhidden. `didFinish` without a prior successful `load()` never calls the completion
// handler.
TEST(WebFormLinksTest, LoadNeedsAnAddressAndAView) {
    FakeFormView view;
    EXPECT_FALSE(CustomWKWebViewController("  ", &view, false).load());
    EXPECT_FALSE(CustomWKWebViewController("https://forms.example.com/", nullptr, false).load());
    EXPECT_FALSE(CustomWKWebViewController("file:///tmp/form.html", &view, false).load());
    EXPECT_TRUE(view.loaded.empty());
    EXPECT_TRUE(view.hidden);
    CustomWKWebViewController unloaded("https://forms.example.com/", &view, false);
    int completed = 0;
    unloaded.setHandleLoadCompleted([&] { ++completed; });
    unloaded.didFinish(200);  // no request was made
    EXPECT_EQ(completed, 0);
}

// '+' and '@' become %2B and %40, and '&' and '=' are escaped likewise. An empty address still
// opens the reset page with an empty parameter.
TEST(PasswordRecoveryTest, OpensTheResetPageWithTheAddressEncoded) {
    platform::RecordingURLOpener browser;
    console::NoxaResetPasswordHelper::resetPasswordForEmail("a+b@x.com");
    console::NoxaResetPasswordHelper::resetPasswordForEmail("");
    EXPECT_EQ(browser.opened(), (std::vector<std::string>{
                                    "https://account.st.example.com/sso/recover_password.php?email=a%2Bb%40x.com",
                                    "https://account.st.example.com/sso/recover_password.php?email="}));
    EXPECT_EQ(console::NoxaResetPasswordHelper::resetPasswordURLForEmail("x&y=z@x.com"),
              "https://account.st.example.com/sso/recover_password.php?email=x%26y%3Dz%40x.com");
}

}  // namespace
