/*
 * Drives the password-manager credential picker model against a fake service fixture, recording
 * what the picker delegate, the command executor and the clipboard receive. A load asks the
 * service for clients, folders, the password count and permissions, then fetches passwords in
 * pages of 100 with at most five page requests out at once. It finishes by handing the picker
 * either one tree or one error. The tests check tree shape, the page window, reloads,
 * cancellation, unreadable answers, search, single-password fetch, clipboard expiry, injection and
 * logout. Background answers and main-thread work are awaited with the fixture's waitFor, settle
 * and main->drain before anything is asserted.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "LockwellTestSupport.h"
#include "PeerLockwellAccount.h"
#include "viewer/lockwell/LockwellCredSelectModel.h"

namespace lockwelltest {
namespace {

using fixtures::LockwellService;
using viewer::LockwellCredSelectModel;
using viewer::LockwellTreeNode;

// What the picker hears.
class RecordingPicker final : public viewer::LockwellCredSelectModelProtocol {
public:
    void didSecretsDataLoaded(const std::shared_ptr<LockwellTreeNode>& root, bool isSearch) override {
        trees.emplace_back(root, isSearch);
    }
    void lockwellServerError(const std::optional<std::string>& text, int64_t code) override {
        // A missing text is recorded as "(none)", so an error compares as a plain pair of text and
        // code.
        errors.emplace_back(text.value_or("(none)"), code);
    }
    void didGetPasswordWithSecretID(const viewer::LockwellFetchedPassword& fetched) override {
        passwords.push_back(fetched);
    }
    // Each delivered tree is kept with a flag telling whether it came from a search.
    std::vector<std::pair<std::shared_ptr<LockwellTreeNode>, bool>> trees;
    std::vector<std::pair<std::string, int64_t>> errors;
    std::vector<viewer::LockwellFetchedPassword> passwords;
};

// Records every unlock and every event type instead of acting on them.
class RecordingExecutor final : public viewer::YelmSystemCommandsExecutor {
public:
    void executeSysCmdEx(uint32_t, const std::string&) override {}
    viewer::InjectionStatus unlockWithUsername(viewer::CredentialRoad road, std::string_view username,
                                               std::string_view password,
                                               std::optional<noxa::ByteView> key) override {
        unlocks.push_back({road, std::string(username), std::string(password), key.has_value()});
        // The answer depends only on whether a key came with the call: Sent with a key, NoKey
        // without one.
        return key ? viewer::InjectionStatus::Sent : viewer::InjectionStatus::NoKey;
    }
    std::optional<noxa::Bytes> getCredentialInjectionKey() override { return key; }
    void addEvent(int32_t type, const std::string&, int32_t, double, std::chrono::system_clock::time_point) override {
        events.push_back(type);
    }
    struct Unlock {
        viewer::CredentialRoad road;
        std::string username;
        std::string password;
        bool keyed;
    };
    std::vector<Unlock> unlocks;
    std::vector<int32_t> events;
    // A non-empty key by default, so injection succeeds unless a test clears it.
    std::optional<noxa::Bytes> key = noxa::Bytes{1, 2, 3};
};

class RecordingClipboard final : public viewer::LockwellClipboard {
public:
    // Keeps only the last text copied, together with whether it was marked secret.
    void setText(const std::string& text, bool secret) override { held = {text, secret}; }
    void clearSecret() override {
        // Only a secret is wiped, so a username copied after a password survives the password's
        // expiry.
        if (held.second) held = {};
    }
    std::pair<std::string, bool> held;
};

// Derives the username and password from the id, so id "a" gives "user-a" and "pw-a", and a
// fetched value shows which password it came from.
LockwellService::Password password(std::string id, std::string client, std::string folder, std::string name) {
    LockwellService::Password made;
    made.id = std::move(id);
    made.clientID = std::move(client);
    made.folderID = std::move(folder);
    made.description = std::move(name);
    made.username = "user-" + made.id;
    made.password = "pw-" + made.id;
    return made;
}

// `count` passwords filed in folder 10 of client 1.
LockwellService::Contents bulk(size_t count) {
    LockwellService::Contents contents;
    contents.clients = {{"1", "Acme"}};
    contents.folders = {{"10", "1", "Servers", "0"}};
    // Ids run p0 to p(count-1); every name is "x", since only counts matter to the callers.
    for (size_t i = 0; i < count; ++i) contents.passwords.push_back(password("p" + std::to_string(i), "1", "10", "x"));
    return contents;
}

// The tree as text: kind letter and shown name, children in brackets.
std::string render(const LockwellTreeNode& node) {
    // Anything neither a secret nor a folder, meaning clients and the root, prints its clientName;
    // that is how the root renders as "Secrets" in later cases.
    std::string text = node.nodeType == LockwellTreeNode::Secret   ? node.secretName
                       : node.nodeType == LockwellTreeNode::Folder ? node.folderName
                                                                   : node.clientName;
    // A leaf prints no brackets, so an empty folder and a secret render alike.
    if (node.childNodes.empty()) return text;
    text += "[";
    for (size_t i = 0; i < node.childNodes.size(); ++i) {
        if (i) text += ",";
        text += render(*node.childNodes[i]);
    }
    return text + "]";
}

size_t countSecrets(const LockwellTreeNode& node) {
    // Counts secret nodes at every depth, not only direct children.
    size_t count = node.nodeType == LockwellTreeNode::Secret ? 1 : 0;
    for (const auto& child : node.childNodes) count += countSecrets(*child);
    return count;
}

class LockwellCredSelectModelTest : public LockwellServiceTest {
protected:
    void SetUp() override {
        LockwellServiceTest::SetUp();
        // Each test starts with a stored record holding the fake service's current tokens, so a
        // new model is signed in.
        storeRecord(service.accessToken(), service.refreshToken());
    }

    std::shared_ptr<LockwellCredSelectModel> makeModel() {
        LockwellCredSelectModel::Services made;
        made.store = store;
        made.identity = kIdentity;
        made.clipboard = clipboard;
        // URLs are collected into `opened` instead of being opened, so the admin-page test can
        // read them back.
        made.openUrl = [this](const std::string& url) { opened.push_back(url); };
        return LockwellCredSelectModel::make(picker, executor, kTechnician, "Farlink Viewer 1.0", made);
    }

    std::vector<LockwellService::Request> pageRequests() const {
        std::vector<LockwellService::Request> pages;
        for (const auto& request : service.requests()) {
            // Only password requests with a non-zero limit count as pages. Other requests to the
            // same path without a limit, or with limit "0", are left out.
            if (request.path == "v2/passwords" && request.fields.count("limit") && request.fields.at("limit") != "0") {
                pages.push_back(request);
            }
        }
        return pages;
    }

    bool loaded() {
        // A failed load also ends the wait, because an error counts as well as a tree.
        return waitFor([this] { return !picker->trees.empty() || !picker->errors.empty(); });
    }

    std::shared_ptr<RecordingPicker> picker = std::make_shared<RecordingPicker>();
    std::shared_ptr<RecordingExecutor> executor = std::make_shared<RecordingExecutor>();
    std::shared_ptr<RecordingClipboard> clipboard = std::make_shared<RecordingClipboard>();
    std::vector<std::string> opened;
};

TEST_F(LockwellCredSelectModelTest, LoadsClientsFoldersAndPagesIntoOneTree) {
    LockwellService::Contents contents;
    contents.clients = {{"1", "Acme"}, {"2", "Beta"}};
    // Folder 11 and folder 12 both name folder 10 as parent, but only 11 ends up under Servers.
    // 12, listed before its parent, is placed at the root instead. Folder 20's empty parent keeps
    // it directly under Beta.
    contents.folders = {
        {"12", "1", "Linux", "10"},  // before its parent: hangs under the root
        {"10", "1", "Servers", "0"},
        {"11", "1", "Windows", "10"},
        {"20", "2", "Net", ""},
    };
    contents.passwords = {
        password("a", "1", "11", "Caf\xC3\xA9"),
        password("b", "1", "0", "Top of Acme"),
        password("c", "2", "", "Top of Beta"),
        password("d", "9", "10", "Unknown client"),
        password("e", "2", "20", "Switch"),
    };
    contents.passwords[0].username = "\xD0\xB0\xD0\xB4\xD0\xBC\xD0\xB8\xD0\xBD";  // "админ"
    contents.passwords[0].dataChange = 100;
    // With both change dates present, the shown time is 200 seconds after the epoch.
    contents.passwords[0].datePasswordChange = 200;
    // Filler up to 250, with the first password again on the third page.
    while (contents.passwords.size() < 249) {
        // The filler has ids f5 to f248, all in Beta's Net folder, which brings the total to 249
        // distinct passwords.
        contents.passwords.push_back(password("f" + std::to_string(contents.passwords.size()), "2", "20", "f"));
    }
    // Pages answer in any order: the copy is placed once, wherever the
    // first answer puts it (here the same place either way).
    contents.passwords.push_back(contents.passwords[0]);
    service.setContents(contents);

    const auto model = makeModel();
    model->loadData();
    ASSERT_TRUE(loaded());
    ASSERT_TRUE(picker->errors.empty());
    ASSERT_EQ(picker->trees.size(), 1u);
    EXPECT_FALSE(picker->trees[0].second);
    const auto& root = *picker->trees[0].first;
    // The four root children are the two clients, then the folder placed before its parent, then
    // the secret of the unknown client.
    EXPECT_EQ(root.childNodes.size(), 4u);
    // Guards the indexing below, so a short tree fails here rather than crashing.
    ASSERT_GE(root.childNodes.size(), 2u);
    EXPECT_EQ(render(*root.childNodes[0]), "Acme[Servers[Windows[Caf\xC3\xA9]],Top of Acme]");
    EXPECT_EQ(root.childNodes[2]->folderName, "Linux");
    EXPECT_EQ(root.childNodes[3]->secretName, "Unknown client");
    // 250 passwords were sent, but the duplicate is placed only once, leaving 249.
    EXPECT_EQ(countSecrets(root), 249u);

    // The path is Acme, then Servers, then Windows, then the password.
    const auto& cafe = *root.childNodes[0]->childNodes[0]->childNodes[0]->childNodes[0];
    EXPECT_EQ(cafe.secretUsername, contents.passwords[0].username);
    EXPECT_EQ(cafe.secretLastUpdated, std::chrono::system_clock::time_point(std::chrono::seconds(200)));
    EXPECT_EQ(cafe.parentNode->folderName, "Windows");
    // As under Acme, a client's folders come before the passwords filed directly under it, so Net
    // is Beta's first child and the loose password is second.
    EXPECT_EQ(root.childNodes[1]->childNodes.at(1)->secretName, "Top of Beta");

    const auto pages = pageRequests();
    // 250 passwords at 100 a page needs pages 1 to 3; the order they went out in is not checked.
    ASSERT_EQ(pages.size(), 3u);
    std::set<std::string> numbers;
    for (const auto& page : pages) {
        numbers.insert(page.fields.at("page"));
        EXPECT_EQ(page.method, "GET");
        EXPECT_EQ(page.fields.at("limit"), "100");
        EXPECT_EQ(page.fields.at("requestType"), "total");
        EXPECT_EQ(page.headers.at("x-access-token"), service.accessToken());
        // The application name is sent percent-encoded, with each space written as %20.
        EXPECT_EQ(page.headers.at("x-client-app"), "Farlink%20Viewer%201.0");
    }
    EXPECT_EQ(numbers, (std::set<std::string>{"1", "2", "3"}));
    // ViewPasspordEnabled and accountEmail are read after the load, from this fixture's account.
    EXPECT_TRUE(model->ViewPasspordEnabled());
    EXPECT_EQ(model->accountEmail(), "tech@example.com");
}

// Holds three numbers: the total the service reports, how many page requests the model should
// list, and how many it should send at once.
struct WindowCase {
    int64_t passwords;
    size_t listed;
    size_t inFlight;
};

class LockwellPageWindowTest : public LockwellCredSelectModelTest,
                               public testing::WithParamInterface<WindowCase> {};

TEST_P(LockwellPageWindowTest, AtMostFivePagesGoOutAtOnceInPageOrder) {
    const WindowCase c = GetParam();
    auto contents = bulk(1);
    contents.count = c.passwords;
    // Every page up to kMaxPages is held unanswered, so the requests seen stop at the window size.
    for (int64_t page = 1; page <= LockwellCredSelectModel::kMaxPages; ++page) contents.heldPages.insert(page);
    service.setContents(contents);

    const auto model = makeModel();
    model->loadData();
    // Waiting for the expected number and then settling gives any extra request time to appear
    // before the count is checked.
    ASSERT_TRUE(waitFor([&] { return pageRequests().size() >= c.inFlight; }));
    settle();
    std::set<std::string> numbers;
    for (const auto& page : pageRequests()) numbers.insert(page.fields.at("page"));
    std::set<std::string> expected;
    for (size_t page = 1; page <= c.inFlight; ++page) expected.insert(std::to_string(page));
    EXPECT_EQ(numbers, expected);
    EXPECT_EQ(model->pageRequestsListed(), c.listed);
    EXPECT_EQ(model->pageRequestsSent(), c.inFlight);
}

// 250 gives 3 pages, and all 3 go out. 1150 gives 12 pages, of which 5 go out. A huge count is
// capped at kMaxPages listed, still with only 5 out.
INSTANTIATE_TEST_SUITE_P(Counts, LockwellPageWindowTest,
                         testing::Values(WindowCase{250, 3, 3}, WindowCase{1150, 12, 5},
                                         // A wild count asks for no flood.
                                         WindowCase{1000000000000, size_t(LockwellCredSelectModel::kMaxPages), 5}));

TEST_F(LockwellCredSelectModelTest, TwelvePagesAllArriveOnceAndAReloadDropsTheOlderLoad) {
    auto contents = bulk(1150);
    // 1150 passwords make 12 pages, and the first five are held, so the first load stalls with its
    // window full.
    for (int64_t page = 1; page <= 5; ++page) contents.heldPages.insert(page);
    service.setContents(contents);
    const auto model = makeModel();
    model->loadData();
    ASSERT_TRUE(waitFor([&] { return pageRequests().size() >= 5; }));

    // The reload must not queue behind the five pages that never answer.
    contents.heldPages.clear();
    service.setContents(contents);
    model->loadData();
    ASSERT_TRUE(loaded());
    ASSERT_EQ(picker->trees.size(), 1u);
    EXPECT_EQ(countSecrets(*picker->trees[0].first), 1150u);
    // The count is the first load's five stalled requests plus all twelve of the reload's. Only
    // one tree arrives, so the stalled load never delivers.
    EXPECT_EQ(pageRequests().size(), 5u + 12u);
    EXPECT_EQ(model->pageRequestsListed(), 0u);
}

TEST_F(LockwellCredSelectModelTest, AChangeDateTheClockCannotHoldIsUnknown) {
    using std::chrono::seconds;
    using Date = std::optional<std::chrono::system_clock::time_point>;
    struct Case {
        std::string changes;  // the password's two change dates, as the service writes them
        Date shown;
    };
    const std::vector<Case> cases = {
        {R"("dataChange":100,"datePasswordChange":200)", Date(seconds(200))},
        {R"("dataChange":1099511627776)", std::nullopt},  // 2^40 seconds, some 34,000 years on
        {R"("dataChange":-1099511627776,"datePasswordChange":-1099511627776)", std::nullopt},
        {R"("dataChange":1e300)", std::nullopt},
        {R"("dataChange":9223372035)", Date(seconds(9223372035))},  // the last second a date holds
        {R"("dataChange":9223372037)", std::nullopt},
    };
    // Builds one page by hand, with ids p0 onward and only the date fields set. handlePageAnswer
    // is fed the page directly, with no load running, and a single page is enough to produce a
    // tree.
    std::string page = R"({"success":true,"data":[)";
    for (size_t i = 0; i < cases.size(); ++i) {
        page += std::string(i ? "," : "") + R"({"id":"p)" + std::to_string(i) + R"(",)" + cases[i].changes + "}";
    }
    const auto model = makeModel();
    model->handlePageAnswer(page + "]}");
    ASSERT_EQ(picker->trees.size(), 1u);
    // With no client or folder, each secret hangs straight under the root in answer order, so
    // index i matches case i.
    const auto& secrets = picker->trees[0].first->childNodes;
    ASSERT_EQ(secrets.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(secrets[i]->secretLastUpdated, cases[i].shown) << cases[i].changes;
    }
}

TEST_F(LockwellCredSelectModelTest, AFailedPageCancelsTheRestAndNoTreeArrives) {
    auto contents = bulk(1150);
    // Page 1 fails while pages 2 to 5 are held, so the failure arrives first and must end the load
    // by itself.
    contents.failedPages = {1};
    contents.heldPages = {2, 3, 4, 5};
    service.setContents(contents);
    const auto model = makeModel();
    model->loadData();
    ASSERT_TRUE(loaded());
    settle();
    EXPECT_TRUE(picker->trees.empty());
    ASSERT_EQ(picker->errors.size(), 1u);
    // A failure with no text is reported as "(none)" with the HTTP status, 500.
    EXPECT_EQ(picker->errors[0], (std::pair<std::string, int64_t>{"(none)", 500}));
    // No page after the first five went out (a cancelled one may not have
    // reached the service either).
    for (const auto& page : pageRequests()) EXPECT_LE(std::stoi(page.fields.at("page")), 5);
    // After cancellation no page remains listed to be sent.
    EXPECT_EQ(model->pageRequestsListed(), 0u);
}

// An answer the model cannot read, for one request of a load of three
// pages: the answer to `path`, or to page `page` when there is no path.
struct UnreadableCase {
    const char* name;
    const char* path;
    int64_t page;
    std::string body;
    std::pair<std::string, int64_t> error;
    // Prints only the case name, so a failing parameter is easy to identify in the output.
    friend void PrintTo(const UnreadableCase& c, std::ostream* os) { *os << c.name; }
};

class LockwellUnreadableAnswerTest : public LockwellCredSelectModelTest,
                                     public testing::WithParamInterface<UnreadableCase> {};

TEST_P(LockwellUnreadableAnswerTest, EndsTheLoadWithTheErrorAndNoPartialTree) {
    const UnreadableCase& c = GetParam();
    // 250 passwords make three pages, so pages 1, 2 and 3 are valid targets for a raw body.
    auto contents = bulk(250);
    if (c.path) {
        // The next answer at that path is replaced with a 200 response carrying the body. The
        // status is fine and only the content is unreadable.
        service.overrideNext(c.path, fixtures::answer(200, c.body));
    } else {
        contents.rawPages[c.page] = c.body;
    }
    service.setContents(contents);
    const auto model = makeModel();
    model->loadData();
    ASSERT_TRUE(loaded());
    settle();
    // The same expectation holds whichever request's answer is bad, including the clients, folders
    // or count answers.
    EXPECT_TRUE(picker->trees.empty()) << "a tree without that answer's part is not the account";
    EXPECT_EQ(picker->errors, (std::vector<std::pair<std::string, int64_t>>{c.error}));
    EXPECT_EQ(model->pageRequestsListed(), 0u);
}

// A generic failure is no text with code 0.
const std::pair<std::string, int64_t> kGenericFailure{"(none)", 0};
const std::string kProxyPage = "<html><body><h1>502 Bad Gateway</h1></body></html>";

// Only a refusal that carries an errors entry passes on its text and code. HTML, truncated, empty
// or list-less bodies, and silent refusals, all give the generic failure.
INSTANTIATE_TEST_SUITE_P(
    Answers, LockwellUnreadableAnswerTest,
    testing::Values(UnreadableCase{"HtmlPage", nullptr, 2, kProxyPage, kGenericFailure},
                    UnreadableCase{"TruncatedPage", nullptr, 3, R"({"success":true,"data":[{"id":"p1")",
                                   kGenericFailure},
                    UnreadableCase{"EmptyPage", nullptr, 1, "", kGenericFailure},
                    UnreadableCase{"PageWithoutList", nullptr, 1, R"({"success":true})", kGenericFailure},
                    UnreadableCase{"PageRefusedSilently", nullptr, 2, R"({"success":false})", kGenericFailure},
                    UnreadableCase{"PageRefusedWithReason", nullptr, 2,
                                   R"({"success":false,"errors":[{"code":7,"error_text":"Slow down"}]})",
                                   {"Slow down", 7}},
                    UnreadableCase{"HtmlClients", "v2/clients", 0, kProxyPage, kGenericFailure},
                    UnreadableCase{"ClientsRefusedSilently", "v2/clients", 0, R"({"success":false})",
                                   kGenericFailure},
                    UnreadableCase{"HtmlCount", "v2/passwords", 0, kProxyPage, kGenericFailure},
                    UnreadableCase{"EmptyFolders", "v2/folders", 0, "", kGenericFailure},
                    UnreadableCase{"FoldersWithoutFolders", "v2/folders", 0, R"({"success":true,"data":{}})",
                                   kGenericFailure}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LockwellCredSelectModelTest, ExpiredTokenIsReportedAndAnEmptyAccountStillShowsItsClients) {
    // The expired access token is stored with a valid refresh token, and the test still expects
    // 401s rather than a tree.
    storeRecord("expired", service.refreshToken());
    service.setContents(bulk(0));
    auto model = makeModel();
    model->loadData();
    // Both the count and the permissions are refused.
    ASSERT_TRUE(waitFor([&] { return picker->errors.size() >= 2; }));
    for (const auto& error : picker->errors) EXPECT_EQ(error.second, 401);
    EXPECT_TRUE(picker->trees.empty());

    storeRecord(service.accessToken(), service.refreshToken());
    picker->errors.clear();
    // A fresh model is built so that the restored record is read, and errors are cleared so the
    // later assertions see only this load.
    model = makeModel();
    model->loadData();
    ASSERT_TRUE(loaded());
    ASSERT_EQ(picker->trees.size(), 1u);
    // With zero passwords, the client and its empty folder are still shown, and no page is
    // requested.
    EXPECT_EQ(render(*picker->trees[0].first), "Secrets[Acme[Servers]]");
    EXPECT_TRUE(pageRequests().empty());
}

TEST_F(LockwellCredSelectModelTest, NothingIsSentWithoutACompleteRecordOrAKnownDataCentre) {
    service.setContents(bulk(3));
    // A data centre outside the known ones stops the load before any request.
    storeRecord(service.accessToken(), service.refreshToken(), "evil.example.net#");
    makeModel()->loadData();
    settle();
    EXPECT_TRUE(service.requests().empty());

    viewer::LockwellSafeSettings(kTechnician, store, kIdentity).deleteLockWellSettings();
    // The deletion is drained on the main queue before the next load, so the load sees no record
    // at all.
    main->drain();
    makeModel()->loadData();
    settle();
    EXPECT_TRUE(service.requests().empty());
    EXPECT_TRUE(picker->trees.empty());
}

class LockwellSearchTest : public LockwellCredSelectModelTest {
protected:
    void SetUp() override {
        // Loads a five-password account once. A note on Workstation and the username ADMIN on
        // Router give search something other than names to match.
        LockwellCredSelectModelTest::SetUp();
        LockwellService::Contents contents;
        contents.clients = {{"1", "Acme"}, {"2", "Beta"}};
        contents.folders = {{"10", "1", "Servers", "0"}, {"11", "1", "Linux", "10"}, {"12", "1", "Desktops", "0"}};
        contents.passwords = {password("a", "1", "11", "db01"), password("b", "1", "12", "Workstation"),
                              password("c", "1", "12", "Laptop"), password("d", "2", "0", "Router"),
                              password("e", "2", "0", "Caf\xC3\xA9 Wi-Fi")};
        contents.passwords[1].notes = "Reception PC";
        contents.passwords[3].username = "ADMIN";
        service.setContents(contents);
        model = makeModel();
        model->loadData();
        ASSERT_TRUE(loaded());
        // Cleared so each test sees only the trees its own calls deliver.
        picker->trees.clear();
    }
    void TearDown() override {
        // The model is released before the fixture's own teardown runs.
        model.reset();
        LockwellCredSelectModelTest::TearDown();
    }
    std::shared_ptr<LockwellCredSelectModel> model;
};

TEST_F(LockwellSearchTest, MarksAndCopiesTheMatchingPartOfTheTree) {
    struct Case {
        const char* text;
        const char* tree;
        bool isSearch;
    };
    // Matching ignores case, including the accented name. A folder match brings its whole subtree,
    // and notes and usernames match too. No match gives the bare root with isSearch false.
    // "secrets" matches the root's name, giving the bare root with isSearch true. Empty text gives
    // the full tree, not marked as a search.
    const Case cases[] = {
        {"SERVERS", "Secrets[Acme[Servers[Linux[db01]]]]", true},
        {"servers", "Secrets[Acme[Servers[Linux[db01]]]]", true},
        {"reception", "Secrets[Acme[Desktops[Workstation]]]", true},
        {"admin", "Secrets[Beta[Router]]", true},
        {"CAF\xC3\x89", "Secrets[Beta[Caf\xC3\xA9 Wi-Fi]]", true},
        {"zzz", "Secrets", false},
        {"secrets", "Secrets", true},
        {"", "Secrets[Acme[Servers[Linux[db01]],Desktops[Workstation,Laptop]],Beta[Router,Caf\xC3\xA9 Wi-Fi]]",
         false},
    };
    for (const auto& c : cases) {
        picker->trees.clear();
        model->handleSearchRequest(c.text);
        ASSERT_EQ(picker->trees.size(), 1u) << c.text;
        EXPECT_EQ(render(*picker->trees[0].first), c.tree) << c.text;
        EXPECT_EQ(picker->trees[0].second, c.isSearch) << c.text;
        // Each search has already finished when handleSearchRequest returns.
        EXPECT_FALSE(model->isSearching());
    }
    // A search never changes the full tree.
    EXPECT_EQ(countSecrets(*model->secretsTree()), 5u);
}

TEST_F(LockwellSearchTest, FetchesCopiesAndInjectsOnePassword) {
    auto contents = LockwellService::Contents();
    const auto& db01 = model->secretsTree()->childNodes[0]->childNodes[0]->childNodes[0]->childNodes[0];
    ASSERT_EQ(db01->secretName, "db01");

    // Both flags set ask for view and reveal, which the delivered password carries back, and one
    // event is recorded.
    model->handleDoGetPassword(db01, true, true);
    ASSERT_TRUE(waitFor([&] { return !picker->passwords.empty(); }));
    EXPECT_EQ(picker->passwords[0].password, "pw-a");
    EXPECT_EQ(picker->passwords[0].secretUsername, "user-a");
    EXPECT_TRUE(picker->passwords[0].view && picker->passwords[0].reveal);
    EXPECT_EQ(executor->events, std::vector<int32_t>{12291});

    // An id that would change the request's path is never sent.
    const auto strange = LockwellTreeNode::initWithNodeData(*db01, false);
    strange->secretID = "../clients?x=1";
    const size_t before = service.requests().size();
    model->handleDoGetPassword(strange, true, false);
    settle();
    EXPECT_EQ(service.requests().size(), before);
    EXPECT_EQ(picker->errors.size(), 1u);

    // Empty text is refused without recording an event.
    EXPECT_FALSE(model->handleCopyToClipboard("", false));
    EXPECT_EQ(executor->events.size(), 1u);
    EXPECT_TRUE(model->handleCopyToClipboard("user-a", false));
    EXPECT_TRUE(model->handleCopyToClipboard("pw-a", true));
    EXPECT_EQ(clipboard->held, (std::pair<std::string, bool>{"pw-a", true}));
    // After the secret lifetime passes and the main queue runs, the secret copy is wiped.
    clock->advance(LockwellCredSelectModel::kClipboardSecretLifetime);
    main->drain();
    EXPECT_EQ(clipboard->held.first, "");

    // With the executor's default key, injection goes the password-manager road, is keyed, and
    // returns Sent. Three more events are appended after the fetch's.
    EXPECT_EQ(model->handleCredentialInjection("db01", "user-a", "\xD0\xBF\xD0\xB2"), viewer::InjectionStatus::Sent);
    ASSERT_EQ(executor->unlocks.size(), 1u);
    EXPECT_EQ(executor->unlocks[0].road, viewer::CredentialRoad::PasswordManager);
    EXPECT_EQ(executor->unlocks[0].password, "\xD0\xBF\xD0\xB2");
    EXPECT_TRUE(executor->unlocks[0].keyed);
    EXPECT_EQ(executor->events, (std::vector<int32_t>{12291, 12289, 12290, 12292}));

    // The admin page opens through the injected openUrl as this data centre's login address.
    model->handleLockwellAdminOpenRequest();
    EXPECT_EQ(opened, std::vector<std::string>{"https://us.lockwell.example.com/login"});
}

TEST_F(LockwellSearchTest, AnUnreadablePasswordAnswerIsReported) {
    const auto& db01 = model->secretsTree()->childNodes[0]->childNodes[0]->childNodes[0]->childNodes[0];
    ASSERT_EQ(db01->secretID, "a");
    // Only the single-password request is overridden, with a 200 HTML body.
    service.overrideNext("v2/passwords/a", fixtures::answer(200, kProxyPage));
    model->handleDoGetPassword(db01, true, false);
    ASSERT_TRUE(waitFor([&] { return !picker->errors.empty(); }));
    EXPECT_EQ(picker->errors, (std::vector<std::pair<std::string, int64_t>>{kGenericFailure}));
    EXPECT_TRUE(picker->passwords.empty());
}

TEST_F(LockwellSearchTest, LogOutDropsTheRecordAndTheTokens) {
    // The stored record is removed after the main queue runs. The email and base URL are gone, and
    // a later load sends nothing.
    model->handleLockwellLogout();
    main->drain();
    EXPECT_FALSE(storedRecord().first);
    EXPECT_EQ(model->accountEmail(), "");
    EXPECT_FALSE(model->baseUrl().has_value());
    const size_t before = service.requests().size();
    model->loadData();
    settle();
    EXPECT_EQ(service.requests().size(), before);
}

}  // namespace
}  // namespace lockwelltest

namespace lockwelltest {
namespace {

// The development peer's account: what a newcomer meets in `make run`.
TEST_F(LockwellCredSelectModelTest, DevelopmentAccountLoadsInThreePagesWithNestedFolders) {
    // This account has two top-level clients and 250 passwords, which takes three pages.
    service.setContents(devpeer::PeerLockwellAccount::contents());
    const auto model = makeModel();
    model->loadData();
    ASSERT_TRUE(loaded());
    ASSERT_EQ(picker->trees.size(), 1u);
    const auto& root = *picker->trees[0].first;
    ASSERT_EQ(root.childNodes.size(), 2u);
    EXPECT_EQ(countSecrets(root), 250u);
    EXPECT_EQ(pageRequests().size(), 3u);
    size_t deepest = 0;
    // Records the greatest depth() met over the whole tree.
    std::function<void(const LockwellTreeNode&)> walk = [&](const LockwellTreeNode& node) {
        deepest = std::max(deepest, node.depth());
        for (const auto& child : node.childNodes) walk(*child);
    };
    walk(root);
    EXPECT_GE(deepest, 4u);  // client, three folders, password
}

}  // namespace
}  // namespace lockwelltest
