// The vault pages' answers from the back end, as the vault model reads
// them: the XML body into a dictionary, the "retcode" check, then each
// page's reader (vault list, sealed secret, saved secret's uid, vault key).
//
// Input: the answer's body.

#include "FuzzTarget.h"
#include "VaultAnswerSeeds.h"
#include "noxautils/xml/XMLDictionary.h"
#include "viewer/vault/YelmCredentialsStoreModel.h"

using viewer::YelmCredentialsStoreModel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    viewer::YelmRequestResult result;
    result.status = 200;
    result.responseObject = noxa::dictionaryFromXMLString(fuzz::textOf(noxa::ByteView(data, size)));
    const bool good = !YelmCredentialsStoreModel::checkResponse(result).has_value();
    fuzz::check(!good || result.responseObject.has_value(), "a good answer without a dictionary");
    if (!result.responseObject) return 0;
    const auto& answer = *result.responseObject;
    for (const auto& vault : YelmCredentialsStoreModel::readVaultList(answer)) {
        for (const auto& secret : vault.secrets) fuzz::check(secret.type <= 3, "a secret type outside the codes");
    }
    YelmCredentialsStoreModel::readEncodedSecret(answer);
    YelmCredentialsStoreModel::readAddedSecret(answer);
    if (const auto key = YelmCredentialsStoreModel::readVaultKey(answer)) fuzz::check(!key->empty(), "an empty key");
    return 0;
}

std::vector<fuzz::Seed> fuzz::seeds() { return vault_fuzz::answerSeeds(); }
