// Answers of the password-manager service to a sign-in, a second factor, a
// single sign-on poll or a renewal, read by the sign-in model: a 2xx body,
// or a failure's status with its body.
//
// Input: a byte choosing the way in (answer, 401 failure, other failure) and
// whether a renewal is under way, then the answer's text.

#include <memory>

#include "FuzzTarget.h"
#include "fixtures/lockwell/LockwellService.h"
#include "noxautils/lockwell/NoxaLockwellLoginModelBase.h"

namespace {

// The model with its hooks left empty: nothing is sent, shown or stored.
class QuietLoginModel final : public noxa::NoxaLockwellLoginModelBase {
public:
    QuietLoginModel() : NoxaLockwellLoginModelBase("us", {"{region}.lockwell.example.com", "app"}) {}

protected:
    void loadCreds(std::function<void(noxa::NoxaLockwellLoginResult)> done) override {
        noxa::NoxaLockwellLoginResult stored;
        stored.accessToken = "a";
        stored.refreshToken = "r";
        stored.accountEndPoint = "us";
        done(stored);
    }
};

class Listener final : public noxa::NoxaLockwellAuthDelegate {
public:
    void ssoLoginCanceled() override {}
    void didLockwellLoginSucceeded() override {}
    void didLockwellLoginRequireTwoFA(const std::optional<std::string>&) override {}
    void didLockwellFailed(bool, bool) override {}
    void didLockwell2FAAuthFailed() override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input input(data, size);
    const uint8_t mode = input.byte();
    const std::string text(fuzz::textOf(input.rest()));
    auto listener = std::make_shared<Listener>();
    auto model = std::make_shared<QuietLoginModel>();
    model->setDelegate(listener);
    if (mode & 0x10) model->refeshAccessToken();
    switch (mode % 3) {
        case 0:
            model->processResponse(text);
            break;
        case 1:
            model->processRequestFaildWithCode(401, text);
            break;
        default:
            model->processRequestFaildWithCode(500, text);
            break;
    }
    fuzz::mainQueue().drain();
    // A pending answer armed a poll: a failure ends the polling.
    model->processRequestFaildWithCode(0, std::string());
    fuzz::mainQueue().drain();
    return 0;
}

std::vector<fuzz::Seed> fuzz::seeds() {
    fixtures::LockwellService::Account account;
    account.mfaType = "duo";
    fixtures::LockwellService service("app", account);
    service.setPendingPolls(1);
    const auto body = [&service](const std::string& path, const std::string& form) {
        fixtures::ReceivedRequest request;
        request.method = "POST";
        request.target = "/api/" + path;
        request.body = form;
        return service.answer(request).value_or(fixtures::ScriptedAnswer{}).body;
    };
    const auto seed = [](const char* name, uint8_t mode, const std::string& text) {
        fuzz::Records input;
        input.byte(mode).text(text);
        return fuzz::Seed{name, input.take()};
    };
    const std::string sso = std::string("sso_initiate_token=") + fixtures::LockwellService::kSsoToken;
    return {
        seed("second-factor", 0,
             body("v2/auth/consolidated_user_token",
                  "app_token=app&email=tech%40example.com&password=correct+horse&organization_key=battery+staple")),
        seed("initiate", 0, body("v2/sso/initiate", "app_token=app")),
        seed("pending", 0, body("v2/sso/get_token", sso)),
        seed("tokens", 0, body("v2/sso/get_token", sso)),
        seed("code-refused", 1, body("v2/auth/consolidated_mfa", "app_token=app&mfa_key=x")),
        seed("sign-in-refused", 1, body("v2/auth/consolidated_user_token", "")),
        seed("renewal-refused", 0x11, body("v2/auth/refresh", "")),
        seed("server-error", 2, "{\"success\":false,\"message\":\"busy\"}"),
    };
}
