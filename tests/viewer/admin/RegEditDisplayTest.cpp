// What the registry tab shows (tree names, value types and data texts, log
// rows) and how the value editors read what is typed.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "viewer/admin/RegistryTestSupport.h"
#include "viewer/admin/YelmRegEditSources.h"
#include "viewer/admin/YelmRegEditValuesScenario.h"

namespace {

using namespace viewer;

// The name is copied from path before path is moved into the key. A root key, with an empty path,
// gets an empty name.
RegEditNode keyNode(const std::string& root, std::vector<std::string> path, std::vector<RegEditNode> children = {}) {
    const std::string name = path.empty() ? std::string() : path.back();
    return YelmRegEditEntity::initWithKey(YelmRegistryKey::createWithRootKey(root, name, std::move(path)), {},
                                          std::move(children));
}

TEST(RegEditDisplayTest, ValueDataTexts) {
    struct Case {
        uint64_t type;
        std::string data;
        std::string shown;
    };
    // DWORDs show eight hex digits of their 32-bit value, so "-1" and "4294967295" both show
    // FFFFFFFF. QWORDs show unpadded hex. Text that is no number shows zero. The typed text
    // follows in parentheses, and an empty string, binary or none value shows "(value not set)".
    const std::vector<Case> cases = {
        {REG_DWORD, "4294967295", "0xFFFFFFFF (4294967295)"},
        {REG_DWORD, "-1", "0xFFFFFFFF (-1)"},
        {REG_DWORD, "1", "0x00000001 (1)"},
        {REG_DWORD, "abc", "0x00000000 (abc)"},
        {REG_QWORD, "255", "0xFF (255)"},
        {REG_QWORD, "18446744073709551615", "0xFFFFFFFFFFFFFFFF (18446744073709551615)"},
        {REG_QWORD, "abc", "0x0 (abc)"},
        {REG_MULTI_SZ, "one\ntwo\nthree\n", "one two three "},
        {REG_SZ, "", "(value not set)"},
        {REG_BINARY, "", "(value not set)"},
        {REG_NONE, "", "(value not set)"},
        {REG_EXPAND_SZ, "%TEMP%", "%TEMP%"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(YelmRegEditValuesDataSource::dataText({"n", c.data, c.type}, admintest::sameText), c.shown)
            << c.type << " " << c.data;
    }
    // "€" is 0x80 in Windows-1252.
    EXPECT_EQ(YelmRegEditValuesDataSource::binToHexString("\x01\xE2\x82\xAC\xC3\xBF"), "01 80 FF ");
    EXPECT_EQ(YelmRegEditValuesDataSource::userFriendlyTypeName(REG_QWORD), "REG_QWORD");
    // A type number with no known name is shown as "unknown".
    EXPECT_EQ(YelmRegEditValuesDataSource::userFriendlyTypeName(42), "unknown");
    EXPECT_TRUE(YelmRegEditValuesDataSource::showsNumberIcon(REG_BINARY));
    EXPECT_FALSE(YelmRegEditValuesDataSource::showsNumberIcon(REG_MULTI_SZ));
}

TEST(RegEditDisplayTest, TheTreeFindsReplacesAndNamesItsNodes) {
    auto bar = keyNode("HKLM", {"SOFTWARE", "Bar"});
    auto software = keyNode("HKLM", {"SOFTWARE"}, {bar});
    auto hklm = keyNode("HKLM", {}, {software});
    auto named = YelmRegEditEntity::initWithKey(YelmRegistryKey::createWithRootKey("HKU", "", {}));
    named->key.userName = "dana";
    YelmRegEditDataSource tree(makeRegistryTopNode(hklm, named));

    // An empty root with an empty path finds the top node.
    EXPECT_EQ(tree.entityForRootKey("", {}), tree.rootItem());
    EXPECT_EQ(tree.entityForRootKey("HKLM", {"SOFTWARE", "Bar"}), bar);
    EXPECT_EQ(tree.entityForRootKey("HKLM", {"software"}), nullptr) << "names compare exactly";
    EXPECT_EQ(tree.parentEntity(*bar), software);
    // A root key's parent is the top node, and the top node itself cannot be selected.
    EXPECT_EQ(tree.parentEntity(*hklm), tree.rootItem());
    EXPECT_FALSE(tree.shouldSelectItem(tree.rootItem().get()));
    EXPECT_TRUE(tree.shouldSelectItem(hklm.get()));

    EXPECT_EQ(YelmRegEditDataSource::cellText(*hklm), "HKEY_LOCAL_MACHINE");
    // A key with a user name shows it in brackets after the hive name.
    EXPECT_EQ(YelmRegEditDataSource::cellText(*named), "HKEY_USERS [dana]");
    EXPECT_EQ(YelmRegEditDataSource::cellText(*keyNode("HKLM", {"X", "HKLM"})), "HKEY_LOCAL_MACHINE");

    auto reloaded = keyNode("HKLM", {"SOFTWARE"}, {keyNode("HKLM", {"SOFTWARE", "Baz"})});
    // replace returns the parent of the node it replaced, and lookups see the new children at
    // once.
    EXPECT_EQ(tree.replace(*software, reloaded), hklm);
    EXPECT_EQ(tree.entityForRootKey("HKLM", {"SOFTWARE", "Baz"}), reloaded->childs[0]) << "shown at once";
    // bar left the tree with the previous replace, so replacing it finds nothing and returns
    // nullptr.
    EXPECT_EQ(tree.replace(*bar, keyNode("HKLM", {"SOFTWARE", "Bar"})), nullptr) << "gone from the tree";
}

TEST(RegEditDisplayTest, LogRowsKeepTheirTimeTextAndKind) {
    YelmRegEditLogDataSource log;
    const auto when = std::chrono::system_clock::now();
    log.appendMessage("ready", YelmRegEditLogItem::Success, when);
    // A type outside the named kinds is stored unchanged.
    log.appendMessage("odd", 5, when);
    ASSERT_EQ(log.items().size(), 2u);
    EXPECT_EQ(log.items()[1].type, 5u);
    // The time text is eight characters with a colon as its third.
    EXPECT_EQ(log.items()[0].dateString.size(), 8u);
    EXPECT_EQ(log.items()[0].dateString[2], ':');
}

TEST(RegEditDisplayTest, NumberEditorsAcceptOnlyNumbersWithinTheirMaximum) {
    // The maximum sets the range: 0xFFFFFFFF for a DWORD editor. Input is read as decimal until
    // the mode changes.
    YelmRegEditNumValueScenario dword(0xFFFFFFFF);
    EXPECT_FALSE(dword.acceptCandidate("12a")) << "a letter in the decimal form";
    EXPECT_TRUE(dword.acceptCandidate("4294967295"));
    EXPECT_FALSE(dword.acceptCandidate("4294967296"));
    // An empty field is accepted and read as 0.
    EXPECT_TRUE(dword.acceptCandidate(""));
    EXPECT_EQ(dword.value(), "0") << "an empty field counts as 0";
    dword.setValueRepresentation(YelmRegEditNumValueScenario::Hexadecimal);
    // In hex mode "ff" is 255 and is shown again in upper case.
    EXPECT_TRUE(dword.acceptCandidate("ff"));
    EXPECT_EQ(dword.value(), "255");
    EXPECT_EQ(dword.formattedString(), "FF");
    EXPECT_FALSE(dword.acceptCandidate("100000000")) << "above FFFFFFFF";
    EXPECT_FALSE(dword.acceptCandidate("g"));

    YelmRegEditNumValueScenario qword(UINT64_MAX);
    qword.setValueRepresentation(YelmRegEditNumValueScenario::Hexadecimal);
    // Sixteen F digits are exactly UINT64_MAX. One more digit is above the maximum.
    EXPECT_TRUE(qword.acceptCandidate("FFFFFFFFFFFFFFFF"));
    EXPECT_FALSE(qword.acceptCandidate("1FFFFFFFFFFFFFFFF")) << "a seventeenth digit";

    EXPECT_EQ(YelmRegEditNumValueScenario::decimalString(""), std::nullopt);
    // hexString turns decimal text into hex, and text that is no number into "0".
    EXPECT_EQ(YelmRegEditNumValueScenario::hexString("4294967296"), "100000000");
    EXPECT_EQ(YelmRegEditNumValueScenario::hexString("x"), "0");
}

TEST(RegEditDisplayTest, NumberEditorsWriteDwordsSignedAndQwordsUnsigned) {
    struct Case {
        uint64_t type;
        std::string value;
        std::optional<std::string> result;
    };
    // DWORD results are written as signed 32-bit numbers: 2147483648 wraps to -2147483648 and
    // 4294967295 to -1. QWORD results stay unsigned. An empty field or a number above the maximum
    // gives no result.
    const std::vector<Case> cases = {
        {REG_DWORD, "2147483647", "2147483647"},
        {REG_DWORD, "2147483648", "-2147483648"},
        {REG_DWORD, "4294967295", "-1"},
        {REG_DWORD, "0", "0"},
        {REG_DWORD, "", std::nullopt},
        {REG_DWORD, "4294967296", std::nullopt},
        {REG_QWORD, "3000000000", "3000000000"},
        {REG_QWORD, "4294967296", "4294967296"},
        {REG_QWORD, "18446744073709551615", "18446744073709551615"},
    };
    for (const auto& c : cases) {
        const auto kind = YelmRegEditValuesScenario::editorFor(c.type);
        ASSERT_TRUE(kind.has_value());
        // The maximum comes from the editor kind that editorFor chose for the type.
        YelmRegEditNumValueScenario scenario(kind->maximum);
        scenario.setValue(c.value);
        EXPECT_EQ(scenario.resultText(c.type), c.result) << c.type << " " << c.value;
    }
    EXPECT_FALSE(YelmRegEditValuesScenario::editorFor(REG_NONE).has_value());
    EXPECT_FALSE(YelmRegEditValuesScenario::editorFor(REG_UNKNOWN).has_value());
    EXPECT_EQ(YelmRegEditValuesScenario::editorFor(REG_DWORD)->typeTitle, "DWORD (32-bit number)");
    // A lone line feed is refused in a plain string, but a line feed between text is accepted.
    EXPECT_FALSE(regEditPlainStringAccepts("\n"));
    EXPECT_TRUE(regEditPlainStringAccepts("a\nb"));
    // Names must fit the single-byte code page used on the wire. "Café €" fits and the Japanese
    // name does not.
    EXPECT_FALSE(regEditNameEncodable("名前"));
    EXPECT_TRUE(regEditNameEncodable("Café €"));
}

}  // namespace
