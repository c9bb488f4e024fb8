/*
 * Checks how vault values are read from and written to value dictionaries. The tests cover merging
 * parameter dictionaries and reading a secret's type code, name and dates under a fixed UTC+3
 * zone. They also cover reading a vault's secrets from a single dictionary or from a list.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "support/ScopedTimeZone.h"
#include "viewer/vault/YelmVaultEntities.h"

using noxa::Value;
using noxa::ValueArray;
using noxa::ValueDictionary;
using namespace viewer;

TEST(YelmObjectMapping, ComposeLetsTheSecondWinAndDictionariesLeaveAbsentValuesOut) {
    EXPECT_EQ(compose(ValueDictionary{{"a", 1}}, ValueDictionary{{"a", 2}, {"b", 3}}),
              (ValueDictionary{{"a", 2}, {"b", 3}}));

    YelmAddVaultSecretParameter parameter;
    parameter.type = kSecretTypeNone;
    parameter.vaultUID = "v1";
    // Only the fields that were set appear; the parameter's unset members leave no key.
    EXPECT_EQ(dictionary(parameter), (ValueDictionary{{"secrettype", 0}, {"vaultUID", "v1"}}));
    EXPECT_EQ(compose(YelmConsoleParameter{}, YelmLanguageParameter{"de"}),
              (ValueDictionary{{"console_type", "osx"}, {"console_version", "0.0.0"}, {"lang", "de"}}));
}

TEST(YelmObjectMapping, SecretsReadTheirTypeCodesDatesAndIgnoreValuesOfOtherKinds) {
    ScopedTimeZone zone("<+03>-3");
    struct Case {
        Value type;
        YelmSecretType expected;
    };
    // Codes "0", "1" and "3" are kept as given. "7", a code with a leading space and a dictionary
    // value all fall back to 0, so a type code is not trimmed or range-stretched.
    for (const auto& [type, expected] : {Case{"0", 0}, Case{"1", 1}, Case{"3", 3}, Case{"7", 0}, Case{" 2", 0},
                                         Case{Value(ValueDictionary{{"x", "2"}}), 0}}) {
        const auto secret = createFromDictionary<YelmVaultSecretEntity>({{"type", type}, {"uid", "s"}});
        EXPECT_EQ(secret.type, expected);
    }
    const auto secret = createFromDictionary<YelmVaultSecretEntity>(
        {{"uid", "s1"}, {"name", ValueDictionary{{"x", "y"}}}, {"lastused", "2026-03-04 05:06:07"},
         {"lastupdated", "yesterday"}, {"lastusedby", "tech"}});
    EXPECT_EQ(secret.type, kSecretTypeNone);
    EXPECT_EQ(secret.name, "");
    ASSERT_TRUE(secret.lastUsed);
    // 05:06:07 at UTC+3 is 02:06:07 UTC.
    EXPECT_EQ(std::chrono::duration_cast<std::chrono::seconds>(secret.lastUsed->time_since_epoch()).count(),
              1772589967);
    EXPECT_EQ(secret.lastUpdated, std::nullopt);
    EXPECT_EQ(secret.lastUsedBy, "tech");
}

TEST(YelmObjectMapping, AVaultReadsOneSecretOrManyAndEqualsByUid) {
    const auto single = createFromDictionary<YelmVaultEntity>(
        {{"uid", "v"}, {"descr", "d"}, {"secrets", ValueDictionary{{"uid", "s1"}}}});
    ASSERT_EQ(single.secrets.size(), 1u);
    EXPECT_EQ(single.vaultDescription, "d");
    const auto many = createFromDictionary<YelmVaultEntity>(
        {{"uid", "v"}, {"secrets", ValueArray{ValueDictionary{{"uid", "s1"}}, "junk", ValueDictionary{{"uid", "s2"}}}}});
    ASSERT_EQ(many.secrets.size(), 2u);
    EXPECT_EQ(many.secrets[1].uid, "s2");
    EXPECT_EQ(single, many);
}
