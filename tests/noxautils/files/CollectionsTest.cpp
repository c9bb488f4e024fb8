/*
 * Tests the Value tree of ValueDictionary, ValueArray and scalars, and the helpers that walk it.
 * valueForKeyPath and setValueForKeyPath follow dotted paths. arrayValueForKey turns a lone child
 * into a one-element array and writes that array back into the tree. The tests also cover key
 * renaming over dictionaries and arrays, bounds-checked indexing, and setting one key on every
 * dictionary in an array.
 */
#include <gtest/gtest.h>

#include "noxautils/files/Collections.h"

using namespace noxa;

namespace {

// A lone vault is a plain dictionary rather than a one-element array, the case arrayValueForKey
// has to even out.
ValueDictionary vaultPage() {
    // What the XML-to-dictionary reader makes of a page with one vault that
    // holds two secrets.
    ValueDictionary secretA{{"id", "a"}};
    ValueDictionary secretB{{"id", "b"}};
    ValueDictionary vault{{"name", "Main"}, {"secrets", ValueDictionary{{"secret", ValueArray{secretA, secretB}}}}};
    return ValueDictionary{{"vaults", ValueDictionary{{"vault", vault}}}};
}

}  // namespace

TEST(Value, KeyPathsAndKinds) {
    ValueDictionary page = vaultPage();
    ASSERT_NE(valueForKeyPath(page, "vaults.vault.name"), nullptr);
    EXPECT_EQ(*valueForKeyPath(page, "vaults.vault.name"), Value("Main"));
    EXPECT_EQ(valueForKeyPath(page, "vaults.missing.name"), nullptr);
    // A path that goes on past a text value finds nothing.
    EXPECT_EQ(valueForKeyPath(page, "vaults.vault.name.deeper"), nullptr);
    EXPECT_TRUE(setValueForKeyPath(page, "vaults.vault.count", 2));
    EXPECT_EQ(valueForKeyPath(page, "vaults.vault.count")->number(), 2.0);
    // Setting fails when a middle part of the path is missing; nothing is created on the way.
    EXPECT_FALSE(setValueForKeyPath(page, "nowhere.count", 2));
    removeValueForKeyPath(page, "vaults.vault.count");
    EXPECT_EQ(valueForKeyPath(page, "vaults.vault.count"), nullptr);

    EXPECT_TRUE(Value().isNull());
    EXPECT_TRUE(Value(3u).isNumber());
    EXPECT_NE(Value(true).get<bool>(), nullptr);
    // number() gives a value only for numbers, never for text that looks like one.
    EXPECT_EQ(Value("1").number(), std::nullopt);
    EXPECT_NE(Value(1), Value(1.0));  // an integer stays an integer
}

TEST(Collections, ArrayValueForKeyWrapsAndStoresBack) {
    ValueDictionary page = vaultPage();
    const ValueArray vaults = arrayValueForKey(page, "vaults.vault");
    ASSERT_EQ(vaults.size(), 1u);
    EXPECT_EQ(*vaults[0].get<ValueDictionary>()->at("name").get<std::string>(), "Main");
    // After the call the tree itself holds an array at that path, so a second call returns the
    // same elements.
    ASSERT_NE(valueForKeyPath(page, "vaults.vault")->get<ValueArray>(), nullptr);
    EXPECT_EQ(arrayValueForKey(page, "vaults.vault"), vaults);  // the same elements again

    const size_t keys = page.size();
    EXPECT_TRUE(arrayValueForKey(page, "absent").empty());
    EXPECT_EQ(page.size(), keys);  // nothing stored for an absent key
}

TEST(Collections, ArrayValueForKeyOverAnArrayFlattens) {
    ValueArray vaults{ValueDictionary{{"secrets", ValueDictionary{{"secret", ValueArray{"s1", "s2"}}}}},
                      ValueDictionary{{"secrets", ValueDictionary{{"secret", "s3"}}}},
                      ValueDictionary{{"name", "no secrets"}}, "not a dictionary"};
    // Arrays give all their elements, a lone value gives one, and entries without the key or that
    // are not dictionaries give none; order is kept.
    EXPECT_EQ(arrayValueForKey(vaults, "secrets.secret"), (ValueArray{"s1", "s2", "s3"}));
    // The single secret is now an array in its vault.
    EXPECT_EQ(*valueForKeyPath(*vaults[1].get<ValueDictionary>(), "secrets.secret"), Value(ValueArray{"s3"}));
}

TEST(Collections, RenamingKeys) {
    ValueDictionary record{{"a", 1}, {"b", 2}, {"c", 3}};
    // Renaming a key to itself leaves the record unchanged.
    renameKey(record, "a", "a");
    EXPECT_EQ(record, (ValueDictionary{{"a", 1}, {"b", 2}, {"c", 3}}));
    renameKey(record, "a", "x");
    EXPECT_EQ(record, (ValueDictionary{{"x", 1}, {"b", 2}, {"c", 3}}));
    renameKey(record, "missing", "b");  // an absent value removes the new key
    EXPECT_EQ(record, (ValueDictionary{{"x", 1}, {"c", 3}}));

    ValueDictionary entity{{"uid", "7"}, {"title", "T"}, {"kept", true}};
    // The pair whose old key is absent adds nothing; only keys present are renamed.
    rename(entity, {{"uid", "identifier"}, {"title", "name"}, {"unused", "other"}});
    EXPECT_EQ(entity, (ValueDictionary{{"identifier", "7"}, {"name", "T"}, {"kept", true}}));

    ValueArray list{ValueDictionary{{"uid", "1"}}, "dropped text",
                    ValueArray{ValueDictionary{{"uid", "2"}}, ValueDictionary{{"uid", "3"}}}, 42};
    // The returned list holds only dictionaries, with nested arrays flattened into it, while the
    // original list is renamed in place.
    EXPECT_EQ(rename(list, {{"uid", "id"}}),
              (ValueArray{ValueDictionary{{"id", "1"}}, ValueDictionary{{"id", "2"}}, ValueDictionary{{"id", "3"}}}));
    EXPECT_EQ(list[0], Value(ValueDictionary{{"id", "1"}}));  // renamed in place too

    ValueArray rows{ValueDictionary{{"old", 1}}, "skipped"};
    // Over an array, renameKey changes each dictionary and leaves other elements where they are.
    renameKey(rows, "old", "new");
    EXPECT_EQ(rows, (ValueArray{ValueDictionary{{"new", 1}}, "skipped"}));
}

TEST(Collections, SafeIndexAndSetValueForKey) {
    const ValueArray array{"a"};
    EXPECT_EQ(*safeObjectAtIndex(array, 0), Value("a"));
    // An index past the end gives nullptr instead of failing.
    EXPECT_EQ(safeObjectAtIndex(array, 1), nullptr);

    Value one = ValueDictionary{};
    setValueForKey(one, "secrets", ValueArray{"s"});
    EXPECT_EQ(one, Value(ValueDictionary{{"secrets", ValueArray{"s"}}}));
    Value many = ValueArray{ValueDictionary{}, "text", ValueDictionary{{"x", 1}}};
    // The key is set on each dictionary element; text elements are skipped.
    setValueForKey(many, "flag", true);
    EXPECT_EQ(many, Value(ValueArray{ValueDictionary{{"flag", true}}, "text", ValueDictionary{{"flag", true}, {"x", 1}}}));
}
