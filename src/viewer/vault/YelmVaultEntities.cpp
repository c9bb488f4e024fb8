/*
 * Holds the wire tables through which vault answers become entities (`createFromDictionary`) and
 * request parameters become form fields (`dictionary`). Each table is a function-local static,
 * built on the first call and shared by all later calls. Entry order is the order in which keys
 * are read and written.
 */
#include "viewer/vault/YelmVaultEntities.h"

namespace viewer {

// The type code is read through its table. Text "2" gives 2, while text "9" leaves the current
// value. A non-negative number such as 5 is taken directly, because numbers bypass the table.
const YelmMapping<YelmVaultSecretEntity>& YelmVaultSecretEntity::propertiesMapping() {
    using E = YelmVaultSecretEntity;
    // Dates are local wall-clock times; an empty type element never reaches
    // here, so a secret without one keeps type 0.
    static const YelmMapping<E> mapping = {
        yelm::code("type", &E::type, {{"0", 0}, {"1", 1}, {"2", 2}, {"3", 3}}),
        yelm::text("uid", &E::uid),
        yelm::text("name", &E::name),
        yelm::date("lastused", &E::lastUsed, noxa::DateFormatter::humanReadablePosixFormatter()),
        yelm::date("lastupdated", &E::lastUpdated, noxa::DateFormatter::humanReadablePosixFormatter()),
        yelm::text("lastusedby", &E::lastUsedBy),
    };
    // A date text that the formatter cannot parse leaves that date as it was.
    return mapping;
}

const YelmMapping<YelmVaultEntity>& YelmVaultEntity::propertiesMapping() {
    using E = YelmVaultEntity;
    // Each element of "secrets" is built through YelmVaultSecretEntity's own table, and a single
    // dictionary becomes a list of one. Writing always emits an array, even an empty one.
    static const YelmMapping<E> mapping = {
        yelm::text("uid", &E::uid),
        yelm::text("name", &E::name),
        yelm::text("descr", &E::vaultDescription),
        yelm::list("secrets", &E::secrets),
    };
    return mapping;
}

const YelmMapping<YelmEncodedSecretEntity>& YelmEncodedSecretEntity::propertiesMapping() {
    using E = YelmEncodedSecretEntity;
    // A value that is not text leaves its member as it was.
    static const YelmMapping<E> mapping = {
        yelm::text("secretName", &E::secretName),
        yelm::text("secretValue", &E::secretValue),
        yelm::text("userkey", &E::userkey),
    };
    return mapping;
}

const YelmMapping<YelmConsoleParameter>& YelmConsoleParameter::propertiesMapping() {
    using P = YelmConsoleParameter;
    static const YelmMapping<P> mapping = {
        yelm::text("console_version", &P::version),
        yelm::text("console_type", &P::type),
    };
    return mapping;
}

const YelmMapping<YelmLanguageParameter>& YelmLanguageParameter::propertiesMapping() {
    static const YelmMapping<YelmLanguageParameter> mapping = {
        yelm::text("lang", &YelmLanguageParameter::language),
    };
    return mapping;
}

const YelmMapping<YelmVersionApiParameter>& YelmVersionApiParameter::propertiesMapping() {
    static const YelmMapping<YelmVersionApiParameter> mapping = {
        yelm::text("version", &YelmVersionApiParameter::version),
    };
    return mapping;
}

const YelmMapping<YelmVaultParameter>& YelmVaultParameter::propertiesMapping() {
    using P = YelmVaultParameter;
    // This request sends the secret type under "typeofsecret", while the add request uses
    // "secrettype". An unset type is left out of the form.
    static const YelmMapping<P> mapping = {
        yelm::number("typeofsecret", &P::secretType),
        yelm::text("idrequest", &P::requestID),
    };
    return mapping;
}

const YelmMapping<YelmVaultSecretParameter>& YelmVaultSecretParameter::propertiesMapping() {
    using P = YelmVaultSecretParameter;
    // The three texts name the request and the vault and secret it targets.
    static const YelmMapping<P> mapping = {
        yelm::text("idrequest", &P::requestID),
        yelm::text("vaultUID", &P::vaultUID),
        yelm::text("secretUID", &P::secretUID),
    };
    return mapping;
}

const YelmMapping<YelmAddVaultSecretParameter>& YelmAddVaultSecretParameter::propertiesMapping() {
    using P = YelmAddVaultSecretParameter;
    // When set, `type` is written as a number; text members are written only when present.
    static const YelmMapping<P> mapping = {
        yelm::number("secrettype", &P::type),
        yelm::text("idrequest", &P::requestID),
        yelm::text("secretname", &P::name),
        yelm::text("encryptedsecret", &P::encryptedSecret),
        yelm::text("vaultUID", &P::vaultUID),
    };
    return mapping;
}

}  // namespace viewer
