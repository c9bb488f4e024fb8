// The agent's session information, as the login reads it once the stage-1
// answer has opened it: its flags, texts, numbers and the credential key
// into the session record, then the frame signing salts and the key
// agreement's public points it names. The login only gets here with a text
// that deciphered under the session keys, which the fuzzer cannot make, so
// this target reads the opened text directly.
//
// Input: a byte choosing the launch flavour, then the text.

#include "FuzzTarget.h"
#include "noxautils/security/NoxaECDHE.h"
#include "viewer/login/SessionInformation.h"
#include "viewer/login/SessionKeys.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input input(data, size);
    const int64_t launchFlavour = int64_t(input.byte() % 9) - 1;
    viewer::ServerSessionData session;
    const auto info = viewer::applySessionInformation(fuzz::textOf(input.rest()), launchFlavour, session);
    for (const std::string* salt : {&info.agentSigningSalt, &info.viewerSigningSalt}) {
        noxa::Bytes bytes;
        uint32_t iterations = 0;
        if (viewer::SessionKeys::ParseSaltString(*salt, bytes, iterations)) {
            fuzz::check(!bytes.empty() && iterations != 0, "a salt was taken without bytes or iterations");
        }
    }
    for (const std::string* point : {&info.agentEncKeyDHKXAgentPK, &info.viewerEncKeyDHKXAgentPK}) {
        if (point->empty()) continue;
        noxa::NoxaECDHE agreement(noxa::NoxaECDHE::kSecp521r1);
        agreement.setPeerPublicKey(*point);
    }
    return 0;
}

std::vector<fuzz::Seed> fuzz::seeds() {
    noxa::NoxaECDHE key(noxa::NoxaECDHE::kSecp521r1);
    key.createKey();
    const std::string pk = key.publicKey();
    struct Info {
        const char* name;
        uint8_t flavour;
        std::string text;
    };
    const Info infos[] = {
        {"computer-name", 1, "<computername>agent-pc</computername><is_mac>true</is_mac>"},
        {"aes-and-salts", 1,
         "<is_linux>true</is_linux><aes_supported>true</aes_supported><aes_key_size>256</aes_key_size>"
         "<aes_hmac_supported>true</aes_hmac_supported><ass>c2FsdHNhbHQ-:1000</ass><vss>c2FsdA--:10</vss>"},
        {"key-agreement", 1,
         "<supports_diffie_hellman_key_exchange>true</supports_diffie_hellman_key_exchange>"
         "<supported_diffie_hellman_curves>secp521r1</supported_diffie_hellman_curves>"
         "<agent_enc_key_dhkx_agent_pk>" + pk + "</agent_enc_key_dhkx_agent_pk><agent_enc_key_deriv_rounds>1000"
         "</agent_enc_key_deriv_rounds><viewer_enc_key_dhkx_agent_pk>" + pk +
         "</viewer_enc_key_dhkx_agent_pk><viewer_enc_key_deriv_rounds>-5</viewer_enc_key_deriv_rounds>"},
        {"credential-injection", 8,
         "<supports_credential_injection>1</supports_credential_injection>"
         "<credential_injection_key>AAECAwQFBgcICQoLDA0ODw--</credential_injection_key>"},
        {"permissions", 1,
         "<disable_file_transfer>true</disable_file_transfer><disable_system_info>TRUE</disable_system_info>"
         "<disable_blank_screen/><disable_voip>0</disable_voip><server_has_encrypted_disk>1"
         "</server_has_encrypted_disk><supports_reg_edit>true</supports_reg_edit>"},
    };
    std::vector<fuzz::Seed> result;
    for (const Info& info : infos) {
        fuzz::Records input;
        input.byte(info.flavour).text(info.text);
        result.push_back({info.name, input.take()});
    }
    return result;
}
