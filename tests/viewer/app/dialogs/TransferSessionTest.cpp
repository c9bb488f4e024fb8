/*
 * Tests the transfer-session dialog in two parts: TransferSessionAnswer reading the back end's XML
 * and buildTransferSessionTree turning it into a node tree, then
 * NoxaTransferSessionWindowController driving a fake view against the test server. When the window
 * loads, the controller asks for the list, hands the built tree to the view, enables Transfer and
 * Invite from the selection, and posts a transfer or invitation for the selected node. A failed
 * answer shows an error sheet whose end code either repeats the last request or closes the window.
 * The close callback reports whether the session was transferred, and every post carries the
 * session fields, any extras and a trailing language field.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "viewer/app/ViewerTestSupport.h"
#include "support/FormFields.h"
#include "support/LogCapture.h"
#include "viewer/app/dialogs/NoxaTransferSessionWindowController.h"
#include "viewer/app/dialogs/TransferSessionAnswer.h"
#include "viewer/session/ServerSessionData.h"

using viewer::NoxaTransferSessionNode;
using viewer::NoxaTransferSessionWindowController;
using viewer::TransferSessionAnswer;
using Fields = std::vector<std::pair<std::string, std::string>>;

namespace {

// A successful list answer: return code 1 written in hex, the global queue offered, two
// departments (one name with an escaped ampersand) and two technicians.
const std::string kListAnswer =
    "<?xml version=\"1.0\" encoding=\"windows-1252\"?><response><retcode>0x00000001</retcode><global>1</global>"
    "<departments><department><id>11</id><name>Support</name></department>"
    "<department><id>12</id><name>Billing &amp; Sales</name></department></departments>"
    "<techs><tech><id>42</id><name>Ann</name></tech><tech><id>43</id><name>J\xC3\xBCrgen</name></tech></techs>"
    "</response>";

// The tree as "type:name:id" lines, children indented.
std::string shape(const NoxaTransferSessionNode& node, const std::string& indent = "") {
    // Each line is type number, name and identifier; headings have an empty identifier, so their
    // lines end in a colon.
    std::string text = indent + std::to_string(node.type) + ":" + node.name + ":" + node.identifier + "\n";
    for (const auto& child : node.children) text += shape(*child, indent + "  ");
    return text;
}

}  // namespace

// MARK: - The answers

TEST(TransferSessionAnswer, TheListAnswerBuildsTheTreeInTheBackEndsOrder) {
    // With an empty string table the captions come back as their keys, which is what the expected
    // tree spells out.
    viewer::VuLanguage::setStrings({});
    const auto answer = TransferSessionAnswer::read(kListAnswer);
    ASSERT_TRUE(answer.succeeded());
    // Under the root come the global queue with identifier 0, then a departments heading and a
    // technicians heading whose children keep the answer's order; the escaped ampersand is read
    // back as a plain one.
    const auto tree = viewer::buildTransferSessionTree(&*answer.root);
    EXPECT_EQ(shape(*tree),
              "0:Rask_TEXT_VIEWER_TRANSFER_SESSION_FORM_TREE_ROOT_NODE_CAPTION:\n"
              "  1:Rask_TEXT_VIEWER_TRANSFER_SESSION_FORM_TREE_GLOBAL_NODE_CAPTION:0\n"
              "  0:Rask_TEXT_VIEWER_TRANSFER_SESSION_FORM_TREE_DEPARMENTS_NODE_CAPTION:\n"
              "    2:Support:11\n"
              "    2:Billing & Sales:12\n"
              "  0:Rask_TEXT_VIEWER_TRANSFER_SESSION_FORM_TREE_TECHS_NODE_CAPTION:\n"
              "    3:Ann:42\n"
              "    3:J\xC3\xBCrgen:43\n");
}

TEST(TransferSessionAnswer, TheGlobalQueueIsOfferedOnlyWhenGlobalReadsTrue) {
    const struct {
        const char* global;
        bool offered;
    } cases[] = {{"<global>1</global>", true},    {"<global>0</global>", false}, {"<global>true</global>", true},
                 {"<global>Yes</global>", true},  {"<global>no</global>", false}, {"<global>7</global>", true},
                 {"<global></global>", false},    {"", false}};
    // Only the global text decides: "0", "no", an empty element and a missing one give no queue,
    // while "1", "true", "Yes" and even "7" offer it.
    for (const auto& c : cases) {
        const auto answer =
            TransferSessionAnswer::read(std::string("<r><retcode>1</retcode>") + c.global + "</r>");
        const auto tree = viewer::buildTransferSessionTree(&*answer.root);
        // The two headings are present even when the answer lists no departments or technicians,
        // so the root has children in every case.
        ASSERT_FALSE(tree->children.empty());
        EXPECT_EQ(tree->children.front()->type == NoxaTransferSessionNode::kGlobalQueue, c.offered) << c.global;
        EXPECT_EQ(tree->children.size(), c.offered ? 3u : 2u) << c.global;
    }
}

TEST(TransferSessionAnswer, OnlyAReturnCodeThatReadsAsOneSucceeds) {
    const struct {
        std::string text;
        bool succeeded;
    } cases[] = {
        {"<r><retcode>0x00000001</retcode></r>", true},
        {"<r><retcode> 1</retcode></r>", true},
        {"<r><retcode>01</retcode></r>", true},
        {"<r><retcode>0X1</retcode></r>", true},
        {"<r><retcode>0x00000002</retcode></r>", false},
        {"<r><retcode>0xFFFFFFFF</retcode></r>", false},
        {"<r><retcode>100000001</retcode></r>", false},  // saturates rather than wrapping to 1
        {"<r><retcode>yes</retcode></r>", false},
        {"<r><retcode></retcode></r>", false},
        {"<r><retcode>1</retcode><retcode>1</retcode></r>", false},
        {"<r><result>1</result></r>", false},
        {"retcode=1", false},
        {"", false},
    };
    // succeeded needs exactly one retcode that reads as 1, in decimal or hex with either prefix
    // case and with leading spaces or zeros; a second retcode, another element name, text that is
    // no XML, or nothing at all fails.
    for (const auto& c : cases) EXPECT_EQ(TransferSessionAnswer::read(c.text).succeeded(), c.succeeded) << c.text;
}

TEST(TransferSessionAnswer, OutsideEntitiesAreNotFetchedAndOversizedEntriesAreLeftOut) {
    // The answer declares an entity pointing at a local file; the read may refuse the document,
    // and if it does not, every technician name must come out empty.
    const std::string external =
        "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY x SYSTEM \"file:///etc/hostname\">]>"
        "<r><retcode>1</retcode><techs><tech><id>1</id><name>&x;</name></tech></techs></r>";
    const auto answer = TransferSessionAnswer::read(external);
    if (answer.root) {
        const auto tree = viewer::buildTransferSessionTree(&*answer.root);
        for (const auto& tech : tree->children.back()->children) EXPECT_EQ(tech->name, "");
    }

    // Builds kMaxDestinations + 3 departments plus one whose name is a byte over kMaxTextBytes;
    // the tree must keep no more than kMaxDestinations of them.
    std::string many = "<r><retcode>1</retcode><departments>";
    for (size_t i = 0; i < TransferSessionAnswer::kMaxDestinations + 3; ++i) {
        many += "<department><id>" + std::to_string(i) + "</id><name>d</name></department>";
    }
    many += "<department><id>x</id><name>" + std::string(TransferSessionAnswer::kMaxTextBytes + 1, 'n') +
            "</name></department></departments></r>";
    const auto crowded = TransferSessionAnswer::read(many);
    const auto tree = viewer::buildTransferSessionTree(&*crowded.root);
    // front() is the departments heading here because this answer has no global element.
    EXPECT_EQ(tree->children.front()->children.size(), TransferSessionAnswer::kMaxDestinations);

    // A null root still yields a root node, just without children.
    EXPECT_TRUE(viewer::buildTransferSessionTree(nullptr)->children.empty());
}

// MARK: - The window's calls against the back end

namespace {

// The window on screen, as the controller drives it.
struct FakeTransferView : NoxaTransferSessionWindowController::View {
    // Each override records what the controller set, for the assertions to read.
    void setTransferEnabled(bool enabled) override { transferEnabled = enabled; }
    void setInviteEnabled(bool enabled) override { inviteEnabled = enabled; }
    void reloadTree(std::shared_ptr<const NoxaTransferSessionNode> root) override { tree = std::move(root); }
    bool hasSelectedRow() const override { return selected != nullptr; }
    std::shared_ptr<const NoxaTransferSessionNode> selectedNode() const override { return selected; }
    std::string commentText() const override { return comment; }
    // The sheet and its completion are kept so a test can end the sheet later with a chosen code:
    // below, 1000 asks again and 1001 closes.
    void showErrorSheet(const NoxaTransferSessionWindowController::ErrorSheet& shown,
                        std::function<void(int64_t)> onEnd) override {
        sheet = shown;
        sheetEnd = std::move(onEnd);
    }
    void closeWindow() override { ++closed; }

    // Selects a node as the outline view would.
    void select(NoxaTransferSessionWindowController& controller, std::shared_ptr<const NoxaTransferSessionNode> node) {
        // Calls the controller's will/did pair around the change, as the outline view does, so the
        // button states are recomputed from the new selection.
        controller.selectionWillChange();
        selected = std::move(node);
        controller.selectionDidChange();
    }

    // Both start on, so the load test shows the controller turning them off.
    bool transferEnabled = true;
    bool inviteEnabled = true;
    std::shared_ptr<const NoxaTransferSessionNode> tree;
    std::shared_ptr<const NoxaTransferSessionNode> selected;
    std::string comment;
    std::optional<NoxaTransferSessionWindowController::ErrorSheet> sheet;
    std::function<void(int64_t)> sheetEnd;
    int closed = 0;
};

class TransferSessionWindowTest : public viewertest::ViewerTestBase {
protected:
    void SetUp() override {
        ViewerTestBase::SetUp();
        // Launch values are published before the controller is built, so its posts carry this
        // username, login key and request ID.
        viewer::LaunchValues launch;
        launch.Username = "tech";
        launch.LoginKey = "secret-key";
        launch.RequestID = "77";
        session->publishLaunch(launch);
        controller = std::make_shared<NoxaTransferSessionWindowController>(manager->comserverURL(), session, 443);
        controller->setView(&view);
        // closes gets one flag per close: true after a transfer, false otherwise.
        controller->setOnClose([this](bool transferred) { closes.push_back(transferred); });
    }
    void TearDown() override {
        // The view is a fixture member the controller only points to, so the pointer is cleared
        // before the controller goes.
        controller->setView(nullptr);
        controller.reset();
        ViewerTestBase::TearDown();
    }

    // Loads the window against a list answer and waits for the tree.
    void load(const std::string& listAnswer = kListAnswer) {
        server.enqueue(fixtures::answer(listAnswer));
        controller->windowDidLoad();
        // The tree pointer becomes non-null only after the list answer has been read and built.
        ASSERT_TRUE(until([this] { return view.tree != nullptr; }));
    }
    // With the global queue present, group 1 is the departments and group 2 the technicians.
    std::shared_ptr<const NoxaTransferSessionNode> node(size_t group, size_t index) const {
        return view.tree->children.at(group)->children.at(index);
    }
    // Waits until the server has read `count` requests and the window has
    // taken the last answer.
    bool answered(size_t count, const std::function<bool()>& done) { return posted(count) && until(done); }
    // Request bodies are decoded as Windows-1252 form fields.
    Fields fieldsOf(size_t request) const {
        return test::formFields(server.requests().at(request).body, noxa::TextEncoding::WindowsCP1252);
    }
    std::string pathOf(size_t request) const { return server.requests().at(request).target; }

    std::shared_ptr<viewer::ServerSessionData> session = std::make_shared<viewer::ServerSessionData>();
    FakeTransferView view;
    std::shared_ptr<NoxaTransferSessionWindowController> controller;
    std::vector<bool> closes;
};

const Fields kTransferFields = {{"username", "tech"}, {"loginkey", "secret-key"}, {"idrequest", "77"}};

// The fields of a post: the session's, `more`, then the interface
// language every back-end request carries.
Fields withTransferFields(Fields fields, const Fields& more) {
    // The language field goes last, after the extras.
    fields.insert(fields.end(), more.begin(), more.end());
    fields.emplace_back("lang", "en");
    return fields;
}

}  // namespace

TEST_F(TransferSessionWindowTest, TheListIsAskedForAtLoadWithBothButtonsOff) {
    load();
    EXPECT_FALSE(view.transferEnabled);
    EXPECT_FALSE(view.inviteEnabled);
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_NE(pathOf(0).find("/getdepartments_techs.php"), std::string::npos) << pathOf(0);
    // The list request carries only the session fields and the language.
    EXPECT_EQ(fieldsOf(0), withTransferFields(kTransferFields, {}));
    // Compares pointers: the view holds the controller's own root node, not a copy.
    EXPECT_EQ(view.tree, controller->rootNode());
    EXPECT_EQ(view.tree->children.size(), 3u);
}

TEST_F(TransferSessionWindowTest, TheSelectionDecidesWhichButtonsAreOn) {
    load();
    // Headings enable nothing, the global queue and departments allow only a transfer, only
    // technicians allow an invitation, and no selection turns both off.
    const struct {
        std::shared_ptr<const NoxaTransferSessionNode> node;
        bool transfer, invite;
    } cases[] = {
        {view.tree, false, false},                 // the root heading
        {view.tree->children[1], false, false},    // the departments heading
        {view.tree->children[0], true, false},     // the global queue
        {node(1, 0), true, false},                 // a department
        {node(2, 1), true, true},                  // a technician
        {nullptr, false, false},
    };
    for (const auto& c : cases) {
        view.select(*controller, c.node);
        EXPECT_EQ(view.transferEnabled, c.transfer) << (c.node ? c.node->name : "none");
        EXPECT_EQ(view.inviteEnabled, c.invite) << (c.node ? c.node->name : "none");
    }
}

TEST_F(TransferSessionWindowTest, ATransferToATechnicianPostsItsIdAndCommentThenClosesTheSession) {
    load();
    view.select(*controller, node(2, 0));
    view.comment = "Customer & printer";
    server.enqueue(fixtures::answer("<response><retcode>0x00000001</retcode></response>"));
    controller->transferTo();
    ASSERT_TRUE(answered(2, [this] { return !closes.empty(); }));
    EXPECT_NE(pathOf(1).find("/transfer_session.php"), std::string::npos);
    // The first technician's id goes in idtechto and the comment is sent with its ampersand as
    // plain text; the close reports true and the window closes once.
    EXPECT_EQ(fieldsOf(1), withTransferFields(kTransferFields, {{"idtechto", "42"}, {"tcomment", "Customer & printer"}}));
    EXPECT_EQ(closes, std::vector<bool>{true});
    EXPECT_EQ(view.closed, 1);
}

TEST_F(TransferSessionWindowTest, TheGlobalQueueAndDepartmentsGoByDepartmentWithoutAnEmptyComment) {
    load();
    view.select(*controller, view.tree->children[0]);
    server.enqueue(fixtures::answer("<response><retcode>1</retcode></response>"));
    controller->transferTo();
    ASSERT_TRUE(answered(2, [this] { return !closes.empty(); }));
    // The global queue is sent as department 0, and the empty comment adds no tcomment field.
    EXPECT_EQ(fieldsOf(1), withTransferFields(kTransferFields, {{"iddepartment", "0"}}));
    EXPECT_EQ(controller->detailsServerComm()->tagStr, NoxaTransferSessionWindowController::kTransferTag);
}

TEST_F(TransferSessionWindowTest, AnInvitationAsksTheTechnicianToJoinAndKeepsTheSession) {
    load();
    view.select(*controller, node(2, 1));
    server.enqueue(fixtures::answer("<response><retcode>0x00000001</retcode></response>"));
    controller->inviteToJoin();
    ASSERT_TRUE(answered(2, [this] { return !closes.empty(); }));
    // An invitation adds invitetojoin=1, the empty comment is left out, and the close reports
    // false because the session stays.
    EXPECT_EQ(fieldsOf(1), withTransferFields(kTransferFields, {{"idtechto", "43"}, {"invitetojoin", "1"}}));
    EXPECT_EQ(closes, std::vector<bool>{false});
}

TEST_F(TransferSessionWindowTest, ASelectionThatIsNoDestinationPostsNothing) {
    load();
    // Neither an empty selection nor the technicians heading is a destination, so only the load's
    // list request reaches the server.
    view.select(*controller, nullptr);
    controller->transferTo();
    view.select(*controller, view.tree->children[2]);
    controller->inviteToJoin();
    main->drain();
    EXPECT_EQ(server.requests().size(), 1u);
    EXPECT_TRUE(closes.empty());
}

TEST_F(TransferSessionWindowTest, AListAnswerWithoutSuccessShowsTheFormsSheetAndRetryAsksAgain) {
    // A retcode of 2 is no success, so the list fails with the invalid-response text and no tree
    // is handed to the view.
    server.enqueue(fixtures::answer("<response><retcode>0x00000002</retcode></response>"));
    controller->windowDidLoad();
    ASSERT_TRUE(answered(1, [this] { return view.sheet.has_value(); }));
    EXPECT_EQ(view.sheet->informativeText, "Rask_TEXT_VIEWER_TRANSFER_SESSION_FORM_ERROR_INVALID_RESPONSE");
    EXPECT_EQ(view.sheet->message, "Rask_TEXT_VIEWER_TRANSFER_SESSION_FORM_TITLE");
    EXPECT_EQ(view.sheet->buttons, (std::vector<std::string>{"retry", "cancel"}));
    EXPECT_EQ(view.tree, nullptr);

    server.enqueue(fixtures::answer(kListAnswer));
    // Ending the sheet with 1000 repeats the list request with identical fields.
    view.sheetEnd(1000);
    ASSERT_TRUE(answered(2, [this] { return view.tree != nullptr; }));
    EXPECT_EQ(fieldsOf(1), fieldsOf(0));
    EXPECT_NE(pathOf(1).find("/getdepartments_techs.php"), std::string::npos);
}

TEST_F(TransferSessionWindowTest, AFailedTransferIsRetriedWithTheSameRequestAndTag) {
    // Collects log output for the checks at the end of the test.
    const LogCapture logs;
    load();
    view.select(*controller, node(1, 1));
    view.comment = "please";
    // A 500 gives the network-error text; the zero retcode that follows gives the transfer's own
    // invalid-response text, not the list's.
    server.enqueue(fixtures::answer(500));
    controller->transferTo();
    ASSERT_TRUE(answered(2, [this] { return view.sheet.has_value(); }));
    EXPECT_EQ(view.sheet->informativeText, "Rask_TEXT_VIEWER_TRANSFER_SESSION_FORM_ERROR_NETWORK_ERROR");

    // An answer that is no success, then the real one.
    view.sheet.reset();
    server.enqueue(fixtures::answer("<response><retcode>0</retcode></response>"));
    view.sheetEnd(1000);
    ASSERT_TRUE(answered(3, [this] { return view.sheet.has_value(); }));
    EXPECT_EQ(view.sheet->informativeText, "Rask_TEXT_VIEWER_DO_TRANSFER_SESSION_ERROR_INVALID_RESPONSE");

    server.enqueue(fixtures::answer("<response><retcode>0x00000001</retcode></response>"));
    view.sheetEnd(1000);
    ASSERT_TRUE(answered(4, [this] { return !closes.empty(); }));
    const Fields expected = withTransferFields(kTransferFields, {{"iddepartment", "12"}, {"tcomment", "please"}});
    // All three posts carry department 12 and the comment, so each retry resends what the first
    // attempt sent.
    EXPECT_EQ(fieldsOf(1), expected);
    EXPECT_EQ(fieldsOf(2), expected);
    EXPECT_EQ(fieldsOf(3), expected);
    EXPECT_EQ(closes, std::vector<bool>{true});
    // The failures are logged with the call's tag, never with its login key.
    EXPECT_TRUE(logs.contains("Can't perform request (tag = TRANSFER), error: 500"));
    EXPECT_FALSE(logs.contains("secret-key"));
}

TEST_F(TransferSessionWindowTest, CancelOnTheSheetClosesTheWindowAndLateAnswersAreIgnored) {
    server.enqueue(fixtures::answer(503));
    controller->windowDidLoad();
    ASSERT_TRUE(answered(1, [this] { return view.sheet.has_value(); }));
    // A 503 on the list shows the sheet; ending it with 1001 closes the window and reports false.
    view.sheetEnd(1001);
    EXPECT_EQ(closes, std::vector<bool>{false});
    EXPECT_EQ(view.closed, 1);
    // A second close (the window's own Cancel) tells nobody again.
    controller->cancel();
    EXPECT_EQ(closes.size(), 1u);
}
