/*
 * Checks how dictionaryFromXMLString turns an XML answer into a ValueDictionary. The root's name
 * goes under "__name", child elements are keyed by name, and repeated siblings are gathered into a
 * ValueArray. Attributes are keyed with a leading underscore, own text goes under "__text" when
 * attributes sit beside it, and empty elements are dropped. Malformed, empty or non-XML input
 * gives nullopt. The later tests check that declared or external entity references never expand,
 * and that nesting past kMaxXMLDictionaryDepth is refused.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "noxautils/xml/XMLDictionary.h"

using noxa::Value;
using noxa::ValueArray;
using noxa::ValueDictionary;
using noxa::dictionaryFromXMLString;

namespace {

// One table row: name labels the gtest instance, and an expected value of nullopt means the input
// is refused.
struct ConversionCase {
    const char* name;
    std::string xml;
    std::optional<ValueDictionary> expected;
};

// Lets gtest print a failing case by its name instead of the struct's raw bytes.
void PrintTo(const ConversionCase& c, std::ostream* os) { *os << c.name; }

class XMLDictionaryConversion : public testing::TestWithParam<ConversionCase> {};

}  // namespace

TEST_P(XMLDictionaryConversion, FollowsTheAnswerRules) {
    EXPECT_EQ(dictionaryFromXMLString(GetParam().xml), GetParam().expected);
}

// The rows show text trimmed from " 1 \t" to "1"; blank elements, elements holding only empty
// children, and empty attributes all dropped; &#233; turned into UTF-8 é; the declared prefix p
// stripped while the undeclared q stays; and blanks between children kept, giving "a b". The
// lambda names each instance after its case.
INSTANTIATE_TEST_SUITE_P(
    Rules, XMLDictionaryConversion,
    testing::Values(
        ConversionCase{"RootNameAndTrimmedText",
                       "<?xml version=\"1.0\"?>\n<response>\n  <retcode>\n 1 \t</retcode>\n</response>",
                       ValueDictionary{{"__name", "response"}, {"retcode", "1"}}},
        ConversionCase{"NestedElementsAndRepeats",
                       "<r><vaults><vault><uid>a</uid></vault><vault><uid>b</uid></vault></vaults>"
                       "<one><uid>c</uid></one></r>",
                       ValueDictionary{{"__name", "r"},
                                       {"vaults", ValueDictionary{{"vault", ValueArray{ValueDictionary{{"uid", "a"}},
                                                                                       ValueDictionary{{"uid", "b"}}}}}},
                                       {"one", ValueDictionary{{"uid", "c"}}}}},
        ConversionCase{"EmptyElementsLeftOut",
                       "<r><type/><name></name><blank>  </blank><secrets><secret/></secrets><x>0</x></r>",
                       ValueDictionary{{"__name", "r"}, {"x", "0"}}},
        ConversionCase{"AttributesAndOwnText",
                       "<r id=\"7\"><v kind=\"n\">text</v><w a=\"\"/></r>",
                       ValueDictionary{{"__name", "r"},
                                       {"_id", "7"},
                                       {"v", ValueDictionary{{"_kind", "n"}, {"__text", "text"}}}}},
        ConversionCase{"CommentsDroppedEscapesAndCdataKept",
                       "<r><!-- note --><v>a&amp;b&#233;<![CDATA[<c>]]></v><?pi x?></r>",
                       ValueDictionary{{"__name", "r"}, {"v", "a&b\xC3\xA9<c>"}}},
        ConversionCase{"AmpersandsInAttributes",
                       "<r a=\"1&amp;2\" b=\"&#38;&lt;\"><v w='x&amp;#38;'>t</v></r>",
                       ValueDictionary{{"__name", "r"},
                                       {"_a", "1&2"},
                                       {"_b", "&<"},
                                       {"v", ValueDictionary{{"_w", "x&#38;"}, {"__text", "t"}}}}},
        ConversionCase{"UndeclaredPrefixesStayInNames",
                       "<r xmlns:p=\"urn:p\"><p:a>1</p:a><q:b q:c=\"3\">2</q:b></r>",
                       ValueDictionary{{"__name", "r"},
                                       {"a", "1"},
                                       {"q:b", ValueDictionary{{"_q:c", "3"}, {"__text", "2"}}}}},
        ConversionCase{"BlanksBetweenChildrenAreText", "<r><v>a<x/> <y/>b</v></r>",
                       ValueDictionary{{"__name", "r"}, {"v", "a b"}}},
        ConversionCase{"RootWithTextOnly", "<r> hi </r>", ValueDictionary{{"__name", "r"}, {"__text", "hi"}}},
        ConversionCase{"NotXml", "retcode=1", std::nullopt},
        ConversionCase{"Unclosed", "<r><a>1</r>", std::nullopt},
        ConversionCase{"Empty", "", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(XMLDictionary, DeclaredEntitiesStayUnexpanded) {
    // Internal entities declared in the DTD are dropped, not substituted: x&b;y gives "xy", and
    // the attribute made only of &b; vanishes from w.
    EXPECT_EQ(dictionaryFromXMLString("<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY a \"aaaa\"><!ENTITY b \"&a;&a;\">]>"
                                      "<r><v>x&b;y</v><w k=\"&b;\">z</w></r>"),
              (ValueDictionary{{"__name", "r"}, {"v", "xy"}, {"w", "z"}}));

    // 40 * 10^11 characters if expanded: the parser may refuse the document
    // outright, or the reader skips the reference; nothing grows either way.
    std::string bomb = "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY a0 \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\">";
    // Each level a_i holds ten references to a_(i-1), so with a0 at 40 characters, a11 would
    // expand to 40 * 10^11 characters.
    for (int i = 1; i < 12; ++i) {
        const std::string previous = "&a" + std::to_string(i - 1) + ";";
        std::string body;
        for (int k = 0; k < 10; ++k) body += previous;
        bomb += "<!ENTITY a" + std::to_string(i) + " \"" + body + "\">";
    }
    bomb += "]><r><v>x&a11;y</v><w k=\"&a11;\">z</w></r>";
    const auto dictionary = dictionaryFromXMLString(bomb);
    // Either outcome passes, but a parsed result must have the references removed, just as in the
    // first case.
    if (dictionary) {
        EXPECT_EQ(*dictionary, (ValueDictionary{{"__name", "r"}, {"v", "xy"}, {"w", "z"}}));
    }
}

TEST(XMLDictionary, ExternalEntitiesAreNeverFetched) {
    // The SYSTEM entity names a local file, yet v drops out entirely and only w remains, so the
    // file's content never appears.
    const auto dictionary = dictionaryFromXMLString(
        "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><r><v>&e;</v><w>1</w></r>");
    ASSERT_TRUE(dictionary);
    EXPECT_EQ(*dictionary, (ValueDictionary{{"__name", "r"}, {"w", "1"}}));
}

TEST(XMLDictionary, RefusesDocumentsNestedBeyondTheCap) {
    std::string deep;
    // kMaxXMLDictionaryDepth + 2 levels of nesting exceed the cap, and the whole document is
    // refused rather than cut short.
    for (size_t i = 0; i < noxa::kMaxXMLDictionaryDepth + 2; ++i) deep += "<a>";
    deep += "x";
    for (size_t i = 0; i < noxa::kMaxXMLDictionaryDepth + 2; ++i) deep += "</a>";
    EXPECT_EQ(dictionaryFromXMLString(deep), std::nullopt);
}
