// The device-management and monitoring launches: the launch link from the
// process arguments to a started session window, or to the refusal with
// its alert. The started cases run the real session window and session hub
// against the back end on loopback, on a fake clock.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "fixtures/https/HttpsTestServer.h"
#include "noxautils/config/Configuration.h"
#include "noxautils/strings/Base64.h"
#include "platform/Clock.h"
#include "platform/MainQueue.h"
#include "platform/Paths.h"
#include "platform/net/HttpClient.h"
#include "platform/net/NetworkThread.h"
#include "support/FormFields.h"
#include "support/LogCapture.h"
#include "viewer/app/launch/LaunchLink.h"
#include "viewer/app/launch/LinkFlavourDelegate.h"
#include "viewer/app/config/VuLanguage.h"

namespace fs = std::filesystem;
using viewer::CommunicationManager;
using viewer::ConfigFileManager;
using viewer::LinkFlavourDelegate;
using Flavour = LinkFlavourDelegate::Flavour;

namespace {

// The products' link schemes: 13 and 14 characters.
const std::string kHubfoldScheme = "hubfoldvwr://";
const std::string kSteerwellScheme = "steerwellvw://";
// The HTTPS client sends this host to the loopback test server, whose certificate the test
// authority issues for the same name.
const std::string kLinkHost = "backend.example.com";
// Its third dash-separated part, "eu", is the region the started sessions must report.
const std::string kServerUID = "a1-b2-eu-d4-e5-f6-g7-h8";

std::string schemeOf(const Flavour& flavour) {
    // The flavours are static objects, so identity picks the scheme: the monitoring one gets the
    // 14-character scheme, and every other flavour the 13-character one.
    return &flavour == &LinkFlavourDelegate::kMonitoring ? kSteerwellScheme : kHubfoldScheme;
}

std::string linkOf(const Flavour& flavour, const std::string& list) {
    return schemeOf(flavour) + noxa::base64Encode(noxa::bytesOf(list), noxa::Base64Padding::Equals);
}

// A complete, marked argument list as the products build it.
std::string completeList(const std::string& more = "", const std::string& hubfoldURL = "https://" + kLinkHost + "/dm") {
    // The leading "-c" is the mark of a complete list; dropping the first 3 characters removes it
    // and its blank. `more` lands after the device-management URL, so a case can append further
    // flags.
    return "-c -s " + kServerUID + " -ts 1700000000 -rsig c2lnbg== -esid ext-7 -etid task-3 -bk RK+1 -tu64 " +
           noxa::base64Encode(noxa::bytesOf("Tech \xe9"), noxa::Base64Padding::Equals) + " -hfurl " + hubfoldURL +
           more;
}

std::string readFile(const fs::path& path) {
    // A missing file reads as empty, so polling for text the writer has not produced yet simply
    // keeps waiting.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Records what the delegate asks of the application.
struct FakeApplication : LinkFlavourDelegate::Application {
    // No open windows: the refusals' log lines about open windows follow from this count.
    int32_t numberofwindows() const override { return 0; }
    void ShowAlertError(const std::string& button, const std::string& message, const std::string& text) override {
        // Message, text and button are joined into one string, so a case compares the whole alert
        // at once.
        alerts.push_back(message + " | " + text + " | " + button);
    }
    std::vector<std::string> alerts;
};

// Both flavours, for the parameterised suites below.
const Flavour* const kBoth[] = {&LinkFlavourDelegate::kDeviceManagement, &LinkFlavourDelegate::kMonitoring};

}  // namespace

// MARK: - The link's common form

TEST(LaunchLink, FindsTheLinkDecodesItsListAndRedactsIt) {
    using Arguments = std::vector<std::string>;
    // The first occurrence of the flag wins, so "l1" and not "l2"; a flag with nothing after it
    // gives an empty string.
    EXPECT_EQ(viewer::LaunchLink::argumentAfterFlag(Arguments{"-p2p", "-is_hubfold", "l1", "-is_hubfold", "l2"},
                                                    "-is_hubfold"),
              "l1");
    EXPECT_EQ(viewer::LaunchLink::argumentAfterFlag(Arguments{"x", "-is_hubfold"}, "-is_hubfold"), "");

    // Single blanks separate; two in a row give an empty piece.
    const auto pieces = viewer::LaunchLink::argumentsOfLink("abc://" + noxa::base64Encode(noxa::bytesOf("-s  X\xe9"),
                                                                                          noxa::Base64Padding::Dash),
                                                            6);
    EXPECT_EQ(pieces, (std::vector<std::string>{"-s", "", "X\xc3\xa9"}));
    // A character outside base64 gives no list at all, and so does a link shorter than its prefix.
    EXPECT_EQ(viewer::LaunchLink::argumentsOfLink("abc://LXM*U1JW", 6), std::nullopt);
    EXPECT_EQ(viewer::LaunchLink::argumentsOfLink("abc", 6), std::nullopt);

    const std::string link = linkOf(LinkFlavourDelegate::kDeviceManagement, completeList());
    // The scheme stays visible while the count covers the whole link, scheme included.
    EXPECT_EQ(viewer::LaunchLink::redacted(link, 13), kHubfoldScheme + "<" + std::to_string(link.size()) +
                                                          " characters>");
    // A prefix that is not a scheme may be payload: only the length shows.
    EXPECT_EQ(viewer::LaunchLink::redacted("LXMgU1JWLTEgLWMg", 13), "<16 characters>");
}

TEST(LinkFlavourDelegate, TheLinkIsTheArgumentAfterTheFlavoursFlag) {
    using Arguments = std::vector<std::string>;
    // Each flavour reads the argument after its own flag, wherever that flag stands in the list.
    const Arguments arguments{"-is_steerwell", "s-link", "-is_hubfold", "h-link"};
    EXPECT_EQ(viewer::HubfoldDelegate::GetDataFromHubfoldURL(arguments), "h-link");
    EXPECT_EQ(viewer::SteerwellDelegate::GetDataFromSteerwellURL(arguments), "s-link");
    EXPECT_EQ(viewer::HubfoldDelegate::GetDataFromHubfoldURL(Arguments{"-is_hubfold"}), "");
}

TEST(LinkFlavourDelegate, PermissionKeysGoInTheirOrderTheMonitoringProductAddingItsOptions) {
    viewer::CmdLineArgs args = viewer::CmdLineArgs::initWithArgsArray(
        {"-optdeny", "ftp,sysinf,srvact,viewonly,sysshl_hide,rmtreg_hide", "-opt", "quil,srvcheck"});
    // The same 15 keys in a fixed order for both flavours, with values drawn from the -optdeny and
    // -opt lists. The monitoring flavour appends three more, making 18. Here "srvcheck" in -opt
    // turns on "servcheck", and the absent "proccheck" stays false.
    const std::vector<LinkFlavourDelegate::Permission> common = {
        {"deny_gen", true},     {"deny_rdt", true},      {"deny_ftp", true},      {"deny_sysinf", true},
        {"deny_sysshl", false}, {"deny_procact", false}, {"deny_srvact", true},   {"deny_regedit", false},
        {"viewonly", true},     {"gen_hide", true},      {"rdt_hide", true},      {"sysshl_hide", true},
        {"ftp_hide", false},    {"sysinf_hide", false},  {"regedit_hide", true},
    };
    EXPECT_EQ(LinkFlavourDelegate::permissionsOf(args, false), common);
    auto monitoring = common;
    monitoring.insert(monitoring.end(), {{"quil", true}, {"proccheck", false}, {"servcheck", true}});
    EXPECT_EQ(LinkFlavourDelegate::permissionsOf(args, true), monitoring);
}

// MARK: - Refused links

struct Refusal {
    std::string name;
    // The link of the flavour; "" for none.
    std::function<std::string(const Flavour&)> link;
    // The alert's informative text; "" for none.
    std::string alert;
    // Lines that must each appear in the log; other lines may appear as well.
    std::vector<std::string> logged;
    // The session type after the refusal.
    bool typeSet;
};

void PrintTo(const Refusal& refusal, std::ostream* out) { *out << refusal.name; }

class LinkFlavourRefusalTest : public testing::TestWithParam<std::tuple<const Flavour*, Refusal>> {};

TEST_P(LinkFlavourRefusalTest, GivesNoWindowAndShowsItsAlertOrNone) {
    const Flavour& flavour = *std::get<0>(GetParam());
    const Refusal& refusal = std::get<1>(GetParam());
    LogCapture log;
    noxa::NoxaEndpointsManager endpoints;
    auto manager = std::make_shared<CommunicationManager>(endpoints);
    int windowsMade = 0;
    // The window factory only counts, so a window that a refusal asked for would show up as a
    // nonzero count.
    LinkFlavourDelegate delegate(flavour, {.makeWindow = [&](auto) {
                                               ++windowsMade;
                                               return nullptr;
                                           }});
    FakeApplication application;
    const std::string link = refusal.link(flavour);
    EXPECT_EQ(delegate.StartViewerFromURL(link, manager, application), nullptr);

    EXPECT_EQ(windowsMade, 0);
    EXPECT_EQ(application.alerts, refusal.alert.empty()
                                      ? std::vector<std::string>{}
                                      : std::vector<std::string>{"Connection cannot be completed | " + refusal.alert +
                                                                 " | Close"});
    for (const std::string& line : refusal.logged) EXPECT_TRUE(log.contains(line)) << line;
    // A refusal that comes after the list was read leaves the flavour's session type set; one that
    // comes earlier leaves it undecided.
    EXPECT_EQ(manager->SessionType(), refusal.typeSet ? flavour.sessionType : CommunicationManager::kUndecided);
    // The link's payload never reaches the log.
    if (link.size() > flavour.prefixLength) {
        // Lines are checked only for a link longer than its prefix: substr would throw past the
        // end, and an empty payload would be found in every line.
        for (const std::string& line : log.lines()) {
            EXPECT_EQ(line.find(link.substr(flavour.prefixLength)), std::string::npos) << line;
        }
    }
}

// Each refusal runs once per flavour. A link that is too short is turned away on length alone,
// with a log line but no alert or session type. Lists that decode but lack values set the type
// first and then alert with "Missing Parameters", and a plain-http device-management URL counts as
// a missing box IP.
INSTANTIATE_TEST_SUITE_P(
    EachFlavour, LinkFlavourRefusalTest,
    testing::Combine(
        testing::ValuesIn(kBoth),
        testing::Values(
            Refusal{"OneCharacterShort",
                    [](const Flavour& f) { return std::string(f.minLinkLength - 1, 'x'); },
                    "",
                    {"Error, URL is incomplete!!"},
                    false},
            // Long enough, but one character is no base64: an empty list.
            Refusal{"ShortestLength",
                    [](const Flavour& f) { return schemeOf(f) + "A"; },
                    "Invalid Link",
                    {"String is NOT valid, closing viewer", "Number of Windows Open: 0",
                     "Zero open windows, terminating app"},
                    false},
            Refusal{"NotBase64", [](const Flavour& f) { return schemeOf(f) + "LXM*U1JW"; }, "Invalid Link", {}, false},
            Refusal{"CompleteWithoutTheMark",
                    [](const Flavour& f) { return linkOf(f, completeList().substr(3)); },
                    "Invalid Link",
                    {"String is NOT valid, closing viewer"},
                    false},
            Refusal{"EveryValueMissing",
                    [](const Flavour& f) { return linkOf(f, "-c"); },
                    "Missing Parameters",
                    {"Error, missing SUID", "Error, missing timestamp", "Error, missing signature",
                     "Error, missing session id", "Error, missing Tech Name", "Error, missing Box IP",
                     "[1] Request isn't valid...Closing....", "One or less open windows, terminating app"},
                    true},
            Refusal{"PlainHttpDeviceManagementServer",
                    [](const Flavour& f) { return linkOf(f, completeList("", "http://" + kLinkHost + "/dm")); },
                    "Missing Parameters",
                    {"Error, missing Box IP"},
                    true},
            Refusal{"ServerUIDWithoutRegion",
                    [](const Flavour& f) {
                        // A second -s with an empty region part follows the complete list's own;
                        // the missing-region refusal shows that this later value is the one read.
                        return linkOf(f, completeList() + " -s a1-b2--d4-e5-f6-g7-h8");
                    },
                    "Missing Parameters",
                    {"Region not found!!!!"},
                    true})),
    [](const auto& info) {
        // The flavour's class name joined to the refusal's name keeps each instance's result
        // readable.
        return std::string(std::get<0>(info.param)->className) + "_" + std::get<1>(info.param).name;
    });

// MARK: - Started sessions

// The process around one launch: a fake clock for the main queue, the
// network thread and the configuration file's writer; the back end on
// loopback under `kLinkHost`; the flavour's configuration file in the test's
// own Library folder.
class LinkFlavourSessionTest : public testing::TestWithParam<const Flavour*> {
protected:
    // Order matters: the clock and main queue are installed before anything that schedules on
    // them, and the configuration is shared before the endpoints manager reads it. Every host in
    // the configuration is kLinkHost, which the client routes to the loopback server that trusts
    // the authority's CA file.
    void SetUp() override {
        ASSERT_TRUE(authority.valid());
        viewer::VuLanguage::setStrings({});
        platform::Clock::setShared(clock);
        platform::MainQueue::install(main);
        platform::HttpClient::install(std::make_shared<platform::HttpClient>(
            platform::HttpClient::Options{{server.connectTo(kLinkHost, 443)}}));
        noxa::Configuration::setShared(noxa::Configuration::fromText(
            "tls.ca_file = " + authority.caFile().string() + "\nendpoints.hubfold_comserver_host = " + kLinkHost +
            "\nendpoints.hubfold_global_comserver_host = " + kLinkHost + "\nendpoints.legacy_comserver_host = " + kLinkHost));
        endpoints = std::make_unique<noxa::NoxaEndpointsManager>(noxa::Configuration::shared());
        manager = std::make_shared<CommunicationManager>(*endpoints);
        // The back end refuses the lookup: the session goes no further.
        server.setDefaultAnswer({200, {}, "<response><valid>0</valid></response>"});
        // Each case starts without a configuration file left over from an earlier run.
        fs::remove_all(library);
    }

    void TearDown() override {
        // The delegate and window go first. The main queue and network thread are then emptied, so
        // nothing queued runs after the shared services are uninstalled in the reverse order of
        // SetUp.
        delegate.reset();
        window.reset();
        main->drain();
        network->sync([] {});
        platform::HttpClient::install(nullptr);
        platform::MainQueue::install(nullptr);
        platform::Clock::setShared(nullptr);
        noxa::Configuration::setShared(noxa::Configuration());
        fs::remove_all(library);
    }

    std::unique_ptr<LinkFlavourDelegate> makeDelegate(const Flavour& flavour) {
        // The real session window runs on the test's network thread. Permissions are recorded in
        // call order together with the window each was set on, and configuration files open under
        // the test's library folder.
        return std::make_unique<LinkFlavourDelegate>(
            flavour, LinkFlavourDelegate::Services{
                         .makeWindow =
                             [this](std::shared_ptr<CommunicationManager> launchState) {
                                 return viewer::ViewerController::initWithCommunicationManager(
                                     std::move(launchState),
                                     viewer::ViewerController::Services{
                                         .network = *network, .terminateApplication = {}, .viewerSettings = nullptr});
                             },
                         .definePermission =
                             [this](viewer::ViewerController& target, const std::string& key, bool value) {
                                 permissionTargets.push_back(&target);
                                 permissions.emplace_back(key, value);
                             },
                         .openConfigFile =
                             [this](uint32_t type) { return ConfigFileManager::initWithViewerType(type, library); }});
    }

    // The lookup the session posted, as form fields.
    std::vector<std::pair<std::string, std::string>> lookupFields() {
        // The first request to the server-lookup page, with its body read as Windows-1252 form
        // fields. The result stays empty until that request arrives, so it can be polled.
        for (const auto& request : server.requests()) {
            if (request.target.find("getserverbyid.php") == std::string::npos) continue;
            return test::formFields(request.body, noxa::TextEncoding::WindowsCP1252);
        }
        return {};
    }

    // Runs the main queue until done holds, for at most 10 seconds.
    bool until(const std::function<bool()>& done) { return main->runUntil(done, std::chrono::seconds(10)); }

    // Declaration order matters: the server needs the authority, and the main queue and network
    // thread need the clock, so each is built after what it uses.
    fixtures::TestCertificateAuthority authority{{kLinkHost}};
    fixtures::HttpsTestServer server{authority};
    std::shared_ptr<platform::FakeClock> clock = std::make_shared<platform::FakeClock>();
    std::shared_ptr<platform::HeadlessMainQueue> main = std::make_shared<platform::HeadlessMainQueue>(clock);
    std::unique_ptr<platform::NetworkThread> network = std::make_unique<platform::NetworkThread>(clock);
    std::unique_ptr<noxa::NoxaEndpointsManager> endpoints;
    std::shared_ptr<CommunicationManager> manager;
    const fs::path library = platform::Paths::home() / "LinkLibrary";
    std::unique_ptr<LinkFlavourDelegate> delegate;
    std::shared_ptr<viewer::ViewerController> window;
    std::vector<std::pair<std::string, bool>> permissions;
    std::vector<viewer::ViewerController*> permissionTargets;
};

TEST_P(LinkFlavourSessionTest, AValidLinkStartsTheSessionInItsRegionAndRemembersTheComputer) {
    const Flavour& flavour = *GetParam();
    const bool monitoring = flavour.monitoring;
    LogCapture log;
    delegate = makeDelegate(flavour);
    FakeApplication application;
    const std::string link = linkOf(flavour, completeList(" -optdeny ftp -opt quil,proccheck"));
    auto started = delegate->StartViewerFromURL(link, manager, application);
    ASSERT_TRUE(started);
    window = started;
    EXPECT_TRUE(application.alerts.empty());

    // The flavour, its loading label and the region of the server UID.
    EXPECT_EQ(manager->SessionType(), flavour.sessionType);
    // Each flavour sets its own viewer tag, and only the monitoring flavour logs a loading label.
    EXPECT_EQ(manager->ViewerTag(), monitoring ? "Quil" : "farlink-viewer for Hubfold");
    // The region is the server UID's third part, "eu".
    EXPECT_EQ(endpoints->region(), "eu");
    EXPECT_TRUE(log.contains(std::string(flavour.typeLogLine)));
    EXPECT_EQ(log.contains("Setting loading label - Quil"), monitoring);

    // The launch values went to the back end's lookup.
    ASSERT_TRUE(until([&] { return !lookupFields().empty(); }));
    // The lookup is posted asynchronously; this reads the fields once the polling above has seen
    // the request.
    const auto fields = lookupFields();
    // The tech name's bytes from -tu64 are converted before they reach the lookup, as the expected
    // techname shows.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"ServerID", kServerUID}, {"timestamp", "1700000000"}, {"signature", "c2lnbg=="},
        {"externalid", "ext-7"},  {"externaltaskid", "task-3"}, {"techname", "Tech \xc3\xa9"},
    };
    for (const auto& field : expected) {
        EXPECT_NE(std::find(fields.begin(), fields.end(), field), fields.end()) << field.first;
    }
    const auto has = [&fields](const std::string& name) {
        return std::any_of(fields.begin(), fields.end(), [&](const auto& field) { return field.first == name; });
    };
    // Only the device-management flavour sends its URL field.
    EXPECT_EQ(has("hubfold_url"), !monitoring);

    // Every permission, in order, for the window that was started.
    const auto all = LinkFlavourDelegate::permissionsOf(delegate->cmdLineArgs(), monitoring);
    ASSERT_EQ(permissions.size(), all.size());
    for (size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(permissions[i].first, all[i].first);
        EXPECT_EQ(permissions[i].second, all[i].second) << all[i].first;
    }
    // Index 2 is deny_ftp, which the link's "-optdeny ftp" turns on.
    EXPECT_TRUE(permissions[2].second) << "deny_ftp";
    // 15 common keys, plus three for the monitoring flavour.
    EXPECT_EQ(permissions.size(), monitoring ? 18u : 15u);
    // Every permission went to the one window that was returned.
    EXPECT_EQ(permissionTargets, std::vector<viewer::ViewerController*>(all.size(), window.get()));

    // The flavour's file remembers the server UID and the back end's host.
    const fs::path file = library / (monitoring ? "Farlink/ViewerLoader/Steerwell" : "Farlink/ViewerLoader/Hubfold") /
                          ".config";
    // The file is written asynchronously; once lastendpoint appears, the write has landed.
    ASSERT_TRUE(until([&] { return readFile(file).find("<lastendpoint>") != std::string::npos; })) << file;
    const std::string text = readFile(file);
    EXPECT_NE(text.find("<uid>" + kServerUID + "</uid>\n"), std::string::npos) << text;
    EXPECT_NE(text.find("<lastendpoint>" + kLinkHost + "</lastendpoint>\n"), std::string::npos) << text;
    // The link itself is never logged.
    for (const std::string& line : log.lines()) {
        EXPECT_EQ(line.find(link.substr(flavour.prefixLength)), std::string::npos) << line;
    }
}

TEST_P(LinkFlavourSessionTest, TheSavedEndpointIsTheHostOnlyAndTheDoneCallbackGetsTheReadBack) {
    const Flavour& flavour = *GetParam();
    delegate = makeDelegate(flavour);
    FakeApplication application;
    window = delegate->StartViewerFromURL(linkOf(flavour, completeList()), manager, application);
    ASSERT_TRUE(window);

    auto promise = std::make_shared<std::promise<bool>>();
    auto readBack = promise->get_future();
    delegate->saveConnectionInfo("https://Other.Example:8443/comserver/page.php?x=1",
                                 [promise](bool ok) { promise->set_value(ok); });
    // The writer reads the file back a second after the write.
    bool answered = false;
    // Each turn moves the fake clock one second and gives the writer 25 ms of real time to answer;
    // 400 turns bound the wait.
    for (int i = 0; i < 400 && !answered; ++i) {
        clock->advance(std::chrono::seconds(1));
        answered = readBack.wait_for(std::chrono::milliseconds(25)) == std::future_status::ready;
    }
    ASSERT_TRUE(answered);
    EXPECT_TRUE(readBack.get());
    // Reopening through a fresh file manager checks what is on disk, and the server UID saved at
    // launch survives the new endpoint.
    const auto reopened = ConfigFileManager::initWithViewerType(flavour.configFileType, library);
    ASSERT_TRUE(reopened);
    EXPECT_EQ(reopened->lastComserverEndpoint(), "other.example");
    EXPECT_EQ(reopened->lastServerUID(), kServerUID);
}

// Names the instances by the flavour's class name.
INSTANTIATE_TEST_SUITE_P(EachFlavour, LinkFlavourSessionTest, testing::ValuesIn(kBoth),
                         [](const auto& info) { return std::string(info.param->className); });
