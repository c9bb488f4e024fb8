// Opening a layered vault text from the back end (a vault key or a secret):
// five nested envelopes whose fields, counts and sizes all come from the
// text.
//
// Input: a byte choosing the password among a few, then the text.

#include <array>
#include <string>

#include "FuzzTarget.h"
#include "viewer/vault/YelmCredStoreCrypto.h"

namespace {

constexpr std::array<std::string_view, 3> kPasswords = {"vault password 1", "", "k3y-0f-the-vault"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input input(data, size);
    const std::string_view password = kPasswords[input.byte() % kPasswords.size()];
    const std::string_view text = fuzz::textOf(input.rest());
    const auto opened = viewer::YelmCredStoreCrypto().decrypt(text, password);
    if (text.find('.') == std::string_view::npos) {
        fuzz::check(opened && viewer::textOf(*opened) == text, "a text that is no layer did not come back unchanged");
    }
    return 0;
}

std::vector<fuzz::Seed> fuzz::seeds() {
    const viewer::YelmCredStoreCrypto crypto;
    const auto seed = [&](const char* name, uint8_t password, const std::string& plain) {
        fuzz::Records input;
        input.byte(password).text(crypto.encrypt(plain, kPasswords[password]).value_or(""));
        return fuzz::Seed{name, input.take()};
    };
    return {
        seed("credentials", 0, "<username>YWRtaW4=</username><passwd>cHc=</passwd>"),
        seed("empty-password", 1, "<note>bm90ZQ==</note>"),
        seed("vault-key", 2, "QUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVo0MjQy"),
    };
}
