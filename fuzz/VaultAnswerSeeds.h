/*
 * Builds seed bodies for the vault targets by answering POST requests through the simulated vault
 * back end, loaded with two vaults and three secrets. Each request carries the same username and
 * login key the back end was made with, and each seed is the body of one page's answer. The last
 * one asks for a vault that does not exist, giving a refusal body, and an absent answer gives an
 * empty seed.
 */
#pragma once

// Answers of the vault pages as the simulated vault service writes them,
// one of each page and a few variations: seeds for the targets that read
// them.

#include <string>
#include <vector>

#include "FuzzTarget.h"
#include "fixtures/vault/VaultBackEnd.h"

namespace vault_fuzz {

inline std::vector<fuzz::Seed> answerSeeds() {
    fixtures::VaultBackEnd backEnd("tech", "key");
    // The name holds "&" and "<", so the answers must escape them.
    backEnd.addVault("v1", "Servers & <co>", "Data centre", "vault password 1");
    backEnd.addSecret("v1", "s1", 1, "Admin", "<username>YQ==</username><passwd>Yg==</passwd>", "2026-03-04 05:06:07");
    backEnd.addSecret("v1", "s2", 1, "Backup", "<username>Yw==</username><passwd>ZA==</passwd>");
    // No type at all, so the list answers carry an untyped secret.
    backEnd.addSecret("v1", "s3", std::nullopt, "Untyped", "<note>ZQ==</note>");
    // A vault with no secrets and an empty description.
    backEnd.addVault("v2", "Empty", "", "vault password 2");

    const auto ask = [&](const char* page, const std::string& body) {
        fixtures::ReceivedRequest request;
        request.method = "POST";
        request.target = std::string("/comserver/") + page;
        request.body = "username=tech&loginkey=key&" + body;
        const auto answer = backEnd.answer(request);
        // No answer becomes an empty seed rather than a missing one.
        return noxa::bytesCopyOf(answer ? answer->body : std::string());
    };
    return {
        {"vault-list", ask(fixtures::VaultBackEnd::kListPage, "typeofsecret=1")},
        {"vault-list-untyped", ask(fixtures::VaultBackEnd::kListPage, "typeofsecret=0")},
        {"secret", ask(fixtures::VaultBackEnd::kSecretPage, "vaultUID=v1&secretUID=s1")},
        {"user-key", ask(fixtures::VaultBackEnd::kUserKeyPage, "vaultUID=v1")},
        {"saved", ask(fixtures::VaultBackEnd::kSavePage, "vaultUID=v2&secrettype=2&secretname=n&encryptedsecret=x")},
        {"refused", ask(fixtures::VaultBackEnd::kUserKeyPage, "vaultUID=none")},
    };
}

}  // namespace vault_fuzz
