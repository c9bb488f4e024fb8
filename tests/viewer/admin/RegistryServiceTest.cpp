// The registry editor's exchange with the agent: the request bytes of each
// operation, the checks on every answer, the nodes built from answers, the
// multi-string and binary conversions, and the session events.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "viewer/admin/RegistryTestSupport.h"
#include "noxautils/strings/Base64.h"
#include "noxautils/strings/TextEncoding.h"
#include "viewer/admin/YelmRegEditSources.h"
#include "viewer/admin/YelmRegEditValuesScenario.h"
#include "viewer/admin/YelmRegistryEditService.h"

namespace {

using admintest::RegistrySession;
using viewer::RegEditNode;
using viewer::YelmRegistryEditService;
using viewer::YelmRegistryKey;
using Service = YelmRegistryEditService;

// Each int is cut to its low 8 bits.
noxa::Bytes bytesOf(std::initializer_list<int> values) {
    noxa::Bytes bytes;
    for (const int value : values) bytes.push_back(static_cast<uint8_t>(value));
    return bytes;
}

std::string base64(const noxa::Bytes& bytes) { return noxa::base64Encode(bytes, noxa::Base64Padding::Equals); }

YelmRegistryKey softwareFoo() { return YelmRegistryKey::createWithRootKey("HKLM", "Foo", {"SOFTWARE", "Foo"}); }

// Each case gets a fresh session and service, so sent holds only that case's packets.
struct Fixture {
    std::shared_ptr<RegistrySession> session = std::make_shared<RegistrySession>();
    Service service{session, admintest::sameText};
};

TEST(RegistryServiceTest, EachOperationSendsItsHeaderAndText) {
    struct Case {
        const char* name;
        std::function<void(Service&)> call;
        uint32_t type;
        std::string text;
    };
    const std::string key = "<rootkey>HKLM</rootkey><keyname>SOFTWARE\\Foo</keyname>";
    // Key paths are joined with backslashes. A new key goes as its parent with an empty name, and
    // a rename gives the new name under the same parent.
    const std::vector<Case> cases = {
        {"load keys", [](Service& s) { s.loadKeys(softwareFoo()); }, 16, key},
        {"load keys and values", [](Service& s) { s.loadKeysValues(softwareFoo()); }, 18, key},
        {"delete key", [](Service& s) { s.remove(softwareFoo()); }, 32, key},
        {"delete value", [](Service& s) { s.removeValue("Port", softwareFoo()); }, 33,
         key + "<valuename>Port</valuename>"},
        {"new key", [](Service& s) { s.addNewKeyUnder(softwareFoo()); }, 48,
         "<rootkey>HKLM</rootkey><parentkeyname>SOFTWARE\\Foo</parentkeyname><keyname></keyname>"},
        {"new DWORD", [](Service& s) { s.addNewValue(Service::kNewValueDWORD, softwareFoo()); }, 66,
         key + "<valuename></valuename><valuedata></valuedata>"},
        {"rename key", [](Service& s) { s.rename(softwareFoo(), "Bar"); }, 80,
         key + "<newkeyname>SOFTWARE\\Bar</newkeyname>"},
        {"rename value", [](Service& s) { s.renameValue("Old", "New", softwareFoo()); }, 81,
         key + "<valuename>Old</valuename><newvaluename>New</newvaluename>"},
        {"change string", [](Service& s) { s.modifyValue("text", "Name", Service::kChangeString, softwareFoo()); },
         98, key + "<valuename>Name</valuename><valuedata>text</valuedata>"},
        {"change DWORD", [](Service& s) { s.modifyValue("-1", "Flags", Service::kChangeDWORD, softwareFoo()); },
         100, key + "<valuename>Flags</valuename><valuedata>-1</valuedata>"},
        {"change multi-string", [](Service& s) { s.modifyValue("a\r\nb", "M", Service::kChangeMultiString,
                                                               softwareFoo()); },
         102, key + "<valuename>M</valuename><valuedata>" + base64(bytesOf({0x61, 0, 0, 0, 0x62, 0, 0, 0, 0, 0})) +
                  "</valuedata>"},
        // No text goes as no data, the form in which the agent sends it.
        {"empty multi-string", [](Service& s) { s.modifyValue("", "M", Service::kChangeMultiString, softwareFoo()); },
         102, key + "<valuename>M</valuename><valuedata></valuedata>"},
        {"root key", [](Service& s) { s.loadKeys(YelmRegistryKey::createWithRootKey("HKU", "", {})); }, 16,
         "<rootkey>HKU</rootkey><keyname></keyname>"},
    };
    for (const auto& c : cases) {
        Fixture f;
        c.call(f.service);
        ASSERT_EQ(f.session->sent.size(), 1u) << c.name;
        // Every request uses session packet type 353 and carries a 12-byte header: the request
        // type, the length of the text that follows, and a zero word, all little-endian.
        const auto& [type, packet] = f.session->sent.front();
        EXPECT_EQ(type, 353u) << c.name;
        ASSERT_GE(packet.size(), 12u) << c.name;
        EXPECT_EQ(noxa::loadLE32(packet.data()), c.type) << c.name;
        EXPECT_EQ(noxa::loadLE32(packet.data() + 4), packet.size() - 12) << c.name;
        EXPECT_EQ(noxa::loadLE32(packet.data() + 8), 0u) << c.name;
        EXPECT_EQ(f.session->lastRequestText(), c.text) << c.name;
    }
}

TEST(RegistryServiceTest, TextsTravelInWindows1252AndTheOpenAndCloseAreTexts) {
    Fixture f;
    f.service.openRegistry();
    f.service.removeValue("Café", softwareFoo());
    f.service.closeRegistry();
    ASSERT_EQ(f.session->sent.size(), 3u);
    // The open and close are bare texts with no 12-byte header, sent as packet types 352 and 354.
    EXPECT_EQ(f.session->sent[0], (std::pair<uint32_t, noxa::Bytes>{352, noxa::Bytes{'<', 's', 't', 'a', 'r', 't', '/', '>'}}));
    const auto& request = f.session->sent[1].second;
    // "é" is one byte, and the length counts bytes.
    EXPECT_EQ(noxa::loadLE32(request.data() + 4), request.size() - 12);
    // The last 16 bytes are "Caf" (3), é as one byte (1) and "</valuename>" (12).
    const std::string tail(request.end() - 16, request.end());
    EXPECT_EQ(tail, "Caf\xE9</valuename>");
    EXPECT_EQ(f.session->sent[2].first, 354u);
    EXPECT_EQ(std::string(f.session->sent[2].second.begin(), f.session->sent[2].second.end()), "<close/>");

    // A name beyond the code page cannot be sent: the task fails at once.
    const auto refused = f.service.removeValue("名前", softwareFoo());
    ASSERT_TRUE(refused.ended());
    EXPECT_TRUE(refused.outcome()->failed());
    EXPECT_EQ(f.session->sent.size(), 3u);
}

TEST(RegistryServiceTest, TheTopNodeIsRefusedWithoutSending) {
    Fixture f;
    // A key with an empty root is the top node. It is refused with code 0 and nothing is sent.
    const auto task = f.service.loadKeysValues(YelmRegistryKey::createWithRootKey("", "Computer", {}));
    ASSERT_TRUE(task.ended());
    EXPECT_EQ(task.outcome()->error.description, "RegEdit error: invalid root key was passed");
    EXPECT_EQ(task.outcome()->error.code, 0);
    EXPECT_TRUE(f.session->sent.empty());
}

TEST(RegistryServiceTest, RetcodesKeepTheirLow32Bits) {
    // The text is read as an integer and only its low 32 bits are kept: 2147483651 is 0x80000003,
    // -2147483645 wraps to the same value, and 4294967297 (2^32 + 1) gives 1. Empty text or text
    // that is no number gives 0.
    const std::vector<std::pair<std::string, uint32_t>> cases = {
        {"1", 1}, {"2147483651", 0x80000003}, {"-2147483645", 0x80000003}, {"+7", 7}, {"", 0}, {"abc", 0},
        {"4294967297", 1},
    };
    for (const auto& [text, code] : cases) EXPECT_EQ(Service::retcodeValue(text), code) << text;
}

TEST(RegistryServiceTest, MalformedAndFailedAnswersFailThePendingRequest) {
    struct Case {
        const char* name;
        noxa::Bytes packet;
        int64_t code;
        std::string description;
    };
    auto truncated = fixtures::SimulatedRegistry::replyPacket(18, "<r><retcode>1</retcode></r>");
    truncated.pop_back();  // the header promises one byte more than follows
    // Packets that break the 12-byte header, or whose length field differs from the bytes that
    // follow, fail with kParseFailure and code 0. A failing retcode uses its code and its text.
    const std::vector<Case> cases = {
        {"eleven bytes", noxa::Bytes(11, 0), 0, Service::kParseFailure},
        {"length one more than the text", truncated, 0, Service::kParseFailure},
        {"huge length", [] {
             auto packet = fixtures::SimulatedRegistry::replyPacket(18, "<r/>");
             // The length field is set far beyond the packet's real size.
             noxa::storeLE32(packet.data() + 4, 0xFFFFFFF0);
             return packet;
         }(), 0, Service::kParseFailure},
        {"key not found", fixtures::SimulatedRegistry::replyPacket(18, "<r><retcode>2147483651</retcode></r>"),
         0x80000003, "Rask_TEXT_REGISTRY_EDITOR_ERROR_KEY_NOT_FOUND"},
        {"no retcode",
         fixtures::SimulatedRegistry::replyPacket(18, "<r><rootkey>HKLM</rootkey><keyname>SOFTWARE\\Foo</keyname></r>"), 0,
         "Rask_TEXT_REGISTRY_EDITOR_ERROR_VALUE_ALREADY_EXISTS"},
        {"not XML", fixtures::SimulatedRegistry::replyPacket(18, "<<<"), 0,
         "Rask_TEXT_REGISTRY_EDITOR_ERROR_VALUE_ALREADY_EXISTS"},
    };
    for (const auto& c : cases) {
        Fixture f;
        const auto task = f.service.loadKeysValues(softwareFoo());
        f.service.handleRegEditPacket(353, c.packet);
        ASSERT_TRUE(task.ended()) << c.name;
        ASSERT_TRUE(task.outcome()->failed()) << c.name;
        EXPECT_EQ(task.outcome()->error.code, c.code) << c.name;
        EXPECT_EQ(task.outcome()->error.description, c.description) << c.name;
        EXPECT_EQ(task.outcome()->error.domain, "YelmRegistryEditService") << c.name;
    }
}

TEST(RegistryServiceTest, AnswersCompleteOnlyThePendingRequestOnce) {
    Fixture f;
    // Only one request is pending at a time. The second loadKeys replaces the first, so the first
    // task never ends.
    const auto first = f.service.loadKeys(softwareFoo());
    const auto second = f.service.loadKeys(softwareFoo());
    const auto ok = fixtures::SimulatedRegistry::replyPacket(
        16, "<r><retcode>1</retcode><rootkey>HKLM</rootkey><keyname>SOFTWARE\\Foo</keyname></r>");
    f.service.handleRegEditPacket(353, ok);
    EXPECT_FALSE(first.ended()) << "a replaced request is never answered";
    ASSERT_TRUE(second.ended());
    // Once second has ended, neither a short packet nor a repeated answer changes its outcome.
    f.service.handleRegEditPacket(353, noxa::Bytes(3, 0));
    f.service.handleRegEditPacket(353, ok);
    EXPECT_TRUE(second.outcome()->succeeded()) << "a later answer changes nothing";
    // Other packet types are not answers.
    const auto third = f.service.loadKeys(softwareFoo());
    // Only session packet type 353 carries answers. Type 354 is ignored even though its bytes form
    // a valid answer.
    f.service.handleRegEditPacket(354, ok);
    EXPECT_FALSE(third.ended());
}

TEST(RegistryServiceTest, AnswersAreTakenOnlyForThePendingRequestsTypeAndKey) {
    struct Case {
        const char* name;
        std::function<Service::NodeTask(Service&)> ask;
        uint32_t replyType;
        std::string names;
        bool taken;
    };
    const auto hku = YelmRegistryKey::createWithRootKey("HKU", "", {});
    // An answer is taken when its request type matches the pending one and its root and key names
    // match. Names match ignoring case and a trailing backslash, and an answer with no names is
    // taken. A root key also accepts its root given as the keyname. A new key's answer names the
    // created key, and it is taken when that key lies directly under the requested parent.
    const std::vector<Case> cases = {
        {"same type and key", [](Service& s) { return s.loadKeysValues(softwareFoo()); }, 18,
         "<rootkey>HKLM</rootkey><keyname>SOFTWARE\\Foo</keyname>", true},
        {"names in another case", [](Service& s) { return s.loadKeysValues(softwareFoo()); }, 18,
         "<rootkey>hklm</rootkey><keyname>software\\FOO\\</keyname>", true},
        {"no names at all", [](Service& s) { return s.loadKeysValues(softwareFoo()); }, 18, "", true},
        {"another type", [](Service& s) { return s.loadKeysValues(softwareFoo()); }, 16,
         "<rootkey>HKLM</rootkey><keyname>SOFTWARE\\Foo</keyname>", false},
        {"another root key", [hku](Service& s) { return s.loadKeys(hku); }, 16, "<rootkey>HKLM</rootkey>", false},
        {"another key", [](Service& s) { return s.loadKeysValues(softwareFoo()); }, 18,
         "<rootkey>HKLM</rootkey><keyname>SOFTWARE</keyname>", false},
        {"a root key", [hku](Service& s) { return s.loadKeys(hku); }, 16, "<rootkey>HKU</rootkey><keyname></keyname>",
         true},
        {"a root key named without root", [hku](Service& s) { return s.loadKeys(hku); }, 16, "<keyname>HKU</keyname>",
         true},
        {"the new key under its parent", [](Service& s) { return s.addNewKeyUnder(softwareFoo()); }, 48,
         "<rootkey>HKLM</rootkey><keyname>SOFTWARE\\Foo\\New Key #1</keyname>", true},
        {"a new key elsewhere", [](Service& s) { return s.addNewKeyUnder(softwareFoo()); }, 48,
         "<rootkey>HKLM</rootkey><keyname>SOFTWARE\\Bar\\New Key #1</keyname>", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case runs with a success code and with a failure code, and the result must be the
        // same, because matching does not depend on the retcode.
        for (const char* retcode : {"1", "2147483651"}) {
            Fixture f;
            const auto task = c.ask(f.service);
            f.service.handleRegEditPacket(
                353, fixtures::SimulatedRegistry::replyPacket(
                         c.replyType, "<r><retcode>" + std::string(retcode) + "</retcode>" + c.names + "</r>"));
            EXPECT_EQ(task.ended(), c.taken) << "retcode " << retcode;
        }
    }
    // A packet that cannot carry its request type is the pending one's;
    // one whose type is another request's is not.
    Fixture f;
    auto task = f.service.loadKeysValues(softwareFoo());
    // Eleven bytes cannot hold a request type, so the packet goes to the pending request and ends
    // it.
    f.service.handleRegEditPacket(353, noxa::Bytes(11, 0));
    EXPECT_TRUE(task.ended());
    task = f.service.loadKeysValues(softwareFoo());
    auto other = fixtures::SimulatedRegistry::replyPacket(16, "<r/>");
    other.pop_back();
    // The header still says type 16 while a type 18 request is pending, so even a broken packet is
    // left alone.
    f.service.handleRegEditPacket(353, other);
    EXPECT_FALSE(task.ended());
}

TEST(RegistryServiceTest, AStrayAnswerLeavesEveryLaterRequestItsOwnAnswer) {
    // The agent answers the first load twice; the second, unasked answer
    // arrives while the next request waits.
    Fixture f;
    const auto machine = f.service.loadKeys(YelmRegistryKey::createWithRootKey("HKLM", "", {}));
    const auto listing = [](const std::string& root, const std::string& key) {
        return fixtures::SimulatedRegistry::replyPacket(16, "<r><retcode>1</retcode><rootkey>" + root +
                                                                "</rootkey><keys><k><n>" + key + "</n></k></keys></r>");
    };
    f.service.handleRegEditPacket(353, listing("HKLM", "SOFTWARE"));
    const auto users = f.service.loadKeys(YelmRegistryKey::createWithRootKey("HKU", "", {}));
    // The HKU load is pending, so this HKLM listing fails the root check and is dropped.
    f.service.handleRegEditPacket(353, listing("HKLM", "Stray"));
    EXPECT_FALSE(users.ended());
    f.service.handleRegEditPacket(353, listing("HKU", ".DEFAULT"));
    ASSERT_TRUE(users.ended());
    ASSERT_TRUE(users.outcome()->succeeded());
    ASSERT_EQ((*users.outcome()->value)->childs.size(), 1u);
    EXPECT_EQ((*users.outcome()->value)->childs[0]->key.keyName, ".DEFAULT");
    EXPECT_EQ((*machine.outcome()->value)->childs[0]->key.keyName, "SOFTWARE");
}

RegEditNode nodeOf(const std::string& xml) {
    // If decoding fails, the test records a failure and builds from an empty response, so the test
    // can go on.
    const auto reply = Service::decodeReply(fixtures::SimulatedRegistry::replyPacket(18, xml));
    EXPECT_TRUE(reply.has_value());
    return Service::buildResultNode(reply.value_or(viewer::YelmRegistryDataResponse{}));
}

TEST(RegistryServiceTest, AnswersBecomeNodesWithPathsBelowTheirKey) {
    const RegEditNode foo = nodeOf(
        "<r><retcode>1</retcode><rootkey>HKLM</rootkey><keyname>SOFTWARE\\Foo</keyname>"
        "<keys><k><n>Bar</n><u>dana</u></k><k><n>x\\y</n></k></keys></r>");
    // keyName is the keyname text after its last backslash, keyPath is the whole keyname split on
    // backslashes, and each child's path is its parent's path plus the child's name.
    EXPECT_EQ(foo->key.rootKey, "HKLM");
    EXPECT_EQ(foo->key.keyName, "Foo");
    EXPECT_EQ(foo->key.keyPath, (std::vector<std::string>{"SOFTWARE", "Foo"}));
    ASSERT_EQ(foo->childs.size(), 2u);
    EXPECT_EQ(foo->childs[0]->key.keyName, "Bar");
    EXPECT_EQ(foo->childs[0]->key.userName, "dana");
    EXPECT_EQ(foo->childs[0]->key.keyPath, (std::vector<std::string>{"SOFTWARE", "Foo", "Bar"}));
    EXPECT_EQ(foo->childs[1]->key.keyName, "y") << "only the text after the last separator names a subkey";

    // Bytes above 0x7F are Windows-1252 characters ("€" is 0x80).
    const RegEditNode latin = nodeOf(
        "<r><retcode>1</retcode><rootkey>HKLM</rootkey><keys><k><n>Café €</n><u>Jürgen</u></k></keys></r>");
    ASSERT_EQ(latin->childs.size(), 1u);
    EXPECT_EQ(latin->childs[0]->key.keyName, "Café €");
    EXPECT_EQ(latin->childs[0]->key.userName, "Jürgen");

    const RegEditNode root = nodeOf(
        "<r><retcode>1</retcode><rootkey>HKU</rootkey><keys><k><n>Bar</n></k></keys></r>");
    // An answer with no keyname stands for the root key itself, with an empty name and an empty
    // path.
    EXPECT_TRUE(root->key.keyName.empty());
    EXPECT_TRUE(root->key.keyPath.empty());
    ASSERT_EQ(root->childs.size(), 1u) << "a single k is a list of one";
    EXPECT_EQ(root->childs[0]->key.keyPath, std::vector<std::string>{"Bar"});

    const RegEditNode renamed = nodeOf(
        "<r><retcode>1</retcode><rootkey>HKLM</rootkey><keyname>A\\B</keyname><newkeyname>A\\C</newkeyname></r>");
    // When a newkeyname is present, the node is named after it.
    EXPECT_EQ(renamed->key.keyName, "C");
    EXPECT_TRUE(renamed->childs.empty()) << "no keys element: no children";

    const RegEditNode values = nodeOf(
        "<r><retcode>1</retcode><rootkey>HKLM</rootkey><values><v><d>x</d><t>s</t></v><v><n>N</n><t>I</t></v>"
        "<v><n>E</n><t>weird</t></v></values></r>");
    ASSERT_EQ(values->values.size(), 3u);
    // A value with no n element is the unnamed value, shown as "(Default)".
    EXPECT_EQ(values->values[0].name, "(Default)");
    EXPECT_EQ(values->values[0].type, viewer::REG_SZ);
    // Only the exact lower-case letters map to types. "I" and unknown letters give REG_UNKNOWN.
    EXPECT_EQ(values->values[1].type, viewer::REG_UNKNOWN) << "type letters are case-sensitive";
    EXPECT_EQ(values->values[2].type, viewer::REG_UNKNOWN);
}

TEST(RegistryServiceTest, NodesAreEqualByRootAndEachComponent) {
    const auto a = viewer::YelmRegEditEntity::initWithKey(softwareFoo());
    const auto joined = viewer::YelmRegEditEntity::initWithKey(
        YelmRegistryKey::createWithRootKey("HKLM", "SOFTWAREFoo", {"SOFTWAREFoo"}));
    const auto users = viewer::YelmRegEditEntity::initWithKey(
        YelmRegistryKey::createWithRootKey("HKU", "Foo", {"SOFTWARE", "Foo"}));
    const auto again = viewer::YelmRegEditEntity::initWithKey(softwareFoo());
    EXPECT_TRUE(a->isEqual(again.get()));
    // "SOFTWARE\Foo" and "SOFTWAREFoo" join to the same text but have different components, so
    // comparing them one by one keeps the two keys apart.
    EXPECT_FALSE(a->isEqual(joined.get())) << "joining the components would confuse two keys";
    EXPECT_FALSE(a->isEqual(users.get()));
    EXPECT_FALSE(a->isEqual(nullptr));
    const auto bare = YelmRegistryKey::createWithRootKey("HKLM", "", {});
    // A root key's full path is the root alone.
    EXPECT_EQ(bare.fullKeyPath(), std::vector<std::string>{"HKLM"});
}

TEST(RegistryServiceTest, MultiStringsAreUtf16LinesBothWays) {
    // The agent's list ends each string with a zero unit and the list with
    // another.
    EXPECT_EQ(Service::multiStringFromBytes(bytesOf({0x61, 0, 0x62, 0, 0, 0, 0x63, 0, 0, 0, 0, 0})), "ab\nc\n");
    // Odd data: read as one byte per character.
    EXPECT_EQ(Service::multiStringFromBytes(bytesOf({0x61, 0, 0x62, 0, 0, 0, 0x63})), "ab\nc");
    // Each line is a string: three line feeds between two texts hold two
    // empty strings; CR LF and a lone CR end a line as a line feed does.
    EXPECT_EQ(Service::multiStringBytes("a\n\n\nb"),
              bytesOf({0x61, 0, 0, 0, 0, 0, 0, 0, 0x62, 0, 0, 0, 0, 0})) << "a, two empty strings, b";
    // A line feed at the very end closes the last line and adds no empty string, so the list is a,
    // empty, b, c: 16 bytes.
    EXPECT_EQ(Service::multiStringBytes("a\r\n\r\nb\rc\r\n"),
              bytesOf({0x61, 0, 0, 0, 0, 0, 0x62, 0, 0, 0, 0x63, 0, 0, 0, 0, 0}))
        << "typed on another system: a, an empty string, b, c";

    // Beyond Latin-1: through the answer, the shown text and back.
    const std::string lines = "Grüße\nПривет\n日本\n";
    // Multi-strings travel as UTF-16, so they are not limited to the code page that names use.
    const auto wire = fixtures::SimulatedRegistry::multiStringBytes({"Grüße", "Привет", "日本"});
    const RegEditNode node = nodeOf("<r><retcode>1</retcode><rootkey>HKLM</rootkey><values><v><n>M</n><d>" +
                                    base64(wire) + "</d><t>ms</t></v></values></r>");
    ASSERT_EQ(node->values.size(), 1u);
    EXPECT_EQ(node->values[0].data, lines);
    // In the list view each string ends with a space.
    EXPECT_EQ(viewer::YelmRegEditValuesDataSource::dataText(node->values[0], admintest::sameText),
              "Grüße Привет 日本 ");
    // Written back, with or without the last line's line feed, the bytes
    // are the agent's own again.
    for (const std::string& text : {lines, std::string("Grüße\nПривет\n日本")}) {
        // The final line feed is optional. With it or without it, the same bytes are sent.
        const auto sent = Service::changeData(Service::kChangeMultiString, text);
        EXPECT_EQ(noxa::base64Decode(sent, noxa::Base64Padding::Equals), wire) << text;
    }
}

TEST(RegistryServiceTest, AMultiStringShowsItsStringsAndSavedUnchangedKeepsItsBytes) {
    using Strings = std::vector<std::string>;
    struct Case {
        Strings strings;
        std::string shown;
    };
    // Each string is shown followed by one line feed, so the empty strings at the ends and in the
    // middle survive the round trip through changeData.
    const std::vector<Case> cases = {
        {{"alpha", "beta", "", "gamma delta"}, "alpha\nbeta\n\ngamma delta\n"},
        {{"a", ""}, "a\n\n"},
        {{"a", "", ""}, "a\n\n\n"},
        {{"", "a"}, "\na\n"},
        {{""}, "\n"},
        {{"", ""}, "\n\n"},
        {{"x", "", "", "y", ""}, "x\n\n\ny\n\n"},
        {{"a", "b"}, "a\nb\n"},
        {{"Grüße", "日本"}, "Grüße\n日本\n"},
    };
    for (const auto& c : cases) {
        const auto wire = fixtures::SimulatedRegistry::multiStringBytes(c.strings);
        const RegEditNode node = nodeOf("<r><retcode>1</retcode><rootkey>HKLM</rootkey><values><v><n>M</n><d>" +
                                        base64(wire) + "</d><t>ms</t></v></values></r>");
        ASSERT_EQ(node->values.size(), 1u);
        const std::string& shown = node->values[0].data;
        EXPECT_EQ(shown, c.shown) << "one line per string";
        const auto sent = Service::changeData(Service::kChangeMultiString, shown);
        EXPECT_EQ(noxa::base64Decode(sent, noxa::Base64Padding::Equals), wire)
            << c.strings.size() << " strings, shown as '" << shown << "'";
    }
    // A value without strings comes as no data, reads as no text and is
    // saved as no data again; the bare end of a list reads as no text too.
    const RegEditNode empty = nodeOf(
        "<r><retcode>1</retcode><rootkey>HKLM</rootkey><values><v><n>M</n><d></d><t>ms</t></v></values></r>");
    ASSERT_EQ(empty->values.size(), 1u);
    EXPECT_EQ(empty->values[0].data, "");
    // An empty list is sent as empty data, never as a lone list end.
    EXPECT_EQ(Service::changeData(Service::kChangeMultiString, empty->values[0].data), "");
    EXPECT_EQ(Service::multiStringFromBytes(bytesOf({0, 0})), "");
}

TEST(RegistryServiceTest, EveryByteOfBinaryDataSurvivesDisplayEditorAndRequest) {
    noxa::Bytes all;
    // Every byte value from 0 to 255 is used once.
    for (int i = 0; i < 256; ++i) all.push_back(static_cast<uint8_t>(i));
    const RegEditNode node = nodeOf("<r><retcode>1</retcode><rootkey>HKLM</rootkey><values><v><n>B</n><d>" +
                                    base64(all) + "</d><t>b</t></v></values></r>");
    ASSERT_EQ(node->values.size(), 1u);
    // Each byte is shown as two upper-case hex digits and a space.
    const std::string shown = viewer::YelmRegEditValuesDataSource::binToHexString(node->values[0].data);
    EXPECT_EQ(shown.substr(0, 12), "00 01 02 03 ");
    EXPECT_EQ(shown.substr(shown.size() - 6), "FE FF ");
    const auto edited = viewer::regEditBinaryDataFromHex(shown);
    ASSERT_TRUE(edited.has_value());
    EXPECT_EQ(*edited, node->values[0].data);
    EXPECT_EQ(Service::changeData(Service::kChangeBinary, *edited), base64(all));
    // The parser also accepts hex with no spaces and in lower case.
    EXPECT_EQ(viewer::YelmRegEditValuesDataSource::binToHexString(*viewer::regEditBinaryDataFromHex("0180ff")),
              "01 80 FF ");
    // An odd number of digits or a non-hex character gives no data.
    EXPECT_FALSE(viewer::regEditBinaryDataFromHex("0").has_value());
    EXPECT_FALSE(viewer::regEditBinaryDataFromHex("zz").has_value());
}

TEST(RegistryServiceTest, SuccessfulChangesPostTheirSessionEvents) {
    struct Case {
        uint32_t type;
        uint32_t event;
        std::string text;
    };
    const std::string keyForm = "<root>HKLM</root><key>SOFTWARE\\Foo</key>";
    const std::string valueForm = keyForm + "<value>V</value>";
    // A successful change posts one event whose text names the root and key, plus the value for
    // value operations. Types 99, 100 and 101 share one event, and loads of type 16 and 18 post
    // none.
    const std::vector<Case> cases = {
        {80, 5890, keyForm},    {81, 5891, valueForm}, {32, 5892, keyForm},
        {33, 5893, valueForm},  {48, 5894, keyForm},    {67, 5895, valueForm}, {101, 5896, valueForm},
        {99, 5896, valueForm},  {100, 5896, valueForm}, {18, 0, ""},           {16, 0, ""},
    };
    for (const auto& c : cases) {
        Fixture f;
        // The request is sent first so that a request is pending for the answer to match.
        f.service.sendRegEditRequestPacket(c.type, softwareFoo(), "");
        f.service.handleRegEditPacket(
            353, fixtures::SimulatedRegistry::replyPacket(
                     c.type, "<r><retcode>1</retcode><rootkey>HKLM</rootkey><keyname>SOFTWARE\\Foo</keyname>"
                             "<valuename>V</valuename><newkeyname>SOFTWARE\\Bar</newkeyname></r>"));
        if (c.event == 0) {
            EXPECT_TRUE(f.session->events.empty()) << c.type;
            continue;
        }
        ASSERT_EQ(f.session->events.size(), 1u) << c.type;
        EXPECT_EQ(f.session->events[0].type, c.event) << c.type;
        EXPECT_EQ(f.session->events[0].text, c.text) << c.type;
    }
}

TEST(RegistryServiceTest, ResultCodesHaveTheirTexts) {
    const auto translate = [](const std::string& key) -> std::string {
        // Every #ERROR_CODE# in the text is replaced, not only the first.
        if (key == "Rask_TEXT_REGISTRY_EDITOR_ERROR_VALUE_ALREADY_EXISTS") return "Error #ERROR_CODE# (#ERROR_CODE#)";
        return key;
    };
    using viewer::YelmRegistryDefinitions;
    // Code 0x80000003 maps to its own text key.
    EXPECT_EQ(YelmRegistryDefinitions::regEditErrorToString(0x80000003, translate),
              "Rask_TEXT_REGISTRY_EDITOR_ERROR_KEY_NOT_FOUND");
    EXPECT_EQ(YelmRegistryDefinitions::regEditErrorToString(0x80000002, translate), "A value was missed in the request");
    // Codes with no text of their own fill in the generic text with the code in lower-case hex,
    // with no 0x and no padding: 0x1234 gives "1234" and 0x8000000D gives "8000000d".
    EXPECT_EQ(YelmRegistryDefinitions::regEditErrorToString(0x1234, translate), "Error 1234 (1234)");
    EXPECT_EQ(YelmRegistryDefinitions::regEditErrorToString(0, translate), "Error 0 (0)");
    EXPECT_EQ(YelmRegistryDefinitions::regEditErrorToString(0x8000000D, translate), "Error 8000000d (8000000d)");
}

}  // namespace
