// The development peer: everything a viewer session needs besides the
// viewer, on this computer, so that a newcomer sees a live session with one
// command (`make run`). It runs the simulated back end (HTTPS with a
// certificate authority made for this run), a gateway and a remote agent on
// loopback, points a viewer at them through a configuration file, starts
// the viewer as the console would start a standalone session and serves it
// until the viewer ends. The agent serves one viewer session after another
// (a reconnection, or the console's next launch), one at a time. The same
// back end also answers the console's technician web service (login,
// keep-alive and requests poll) and runs the push service of its requests
// feed, announcing a new request now and then.
//
//   farlink-devpeer <path of farlink-viewer>
//       the viewer alone, started as the console starts a standalone session
//   farlink-devpeer --console <path of farlink-console> <path of farlink-viewer>
//       the console, with settings, key ring and run folder of its own; it
//       launches the viewer when the waiting request is accepted
//
// A development tool only: it is never installed with the products.

#include <signal.h>
#include <strings.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/sha.h>
#include <openssl/x509.h>

#include <QGuiApplication>

#include "fixtures/FakeAgent.h"
#include "fixtures/FakeAgentAdminTools.h"
#include "fixtures/FakeAgentChat.h"
#include "fixtures/FakeAgentLogin.h"
#include "fixtures/FakeAgentSystemInfo.h"
#include "fixtures/admin/SimulatedRegistry.h"
#include "fixtures/gateway/FakeGateway.h"
#include "fixtures/https/HttpsTestServer.h"
#include "fixtures/techws/FakePushService.h"
#include "fixtures/techws/FakeSignOnService.h"
#include "fixtures/techws/FakeTechWebService.h"
#include "fixtures/vault/VaultBackEnd.h"
#include "noxautils/strings/Base64.h"
#include "PeerAgent.h"
#include "PeerRunFolder.h"
#include "PeerDesktop.h"
#include "PeerFolder.h"
#include "PeerChat.h"
#include "PeerDevices.h"
#include "PeerMonitoring.h"
#include "PeerLockwell.h"
#include "PeerPasswordSignIn.h"
#include "PeerIdentities.h"
#include "PeerRequestQueue.h"
#include "PeerSupportSessions.h"
#include "PeerCredentialInjection.h"
#include "PeerSystemCommands.h"
#include "PeerVaultProvider.h"
#include "PeerRemoteAudio.h"
#include "PeerVoice.h"
#include "platform/MainQueue.h"
#include "platform/Paths.h"
#include "platform/net/NetworkThread.h"

extern char** environ;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

const std::string kServerUID = "DEVPEER-1";
// The push service's subscribe key and the technician's channel, which the
// sign-in answer hands the console.
const std::string kSubscribeKey = "devpeer-subscribe-key";
const std::string kChannel = "devpeer-channel";
// How often the push service announces a new request.
constexpr auto kNoticeInterval = std::chrono::seconds(30);

// The answers to the actions on a request that the queue leaves to the
// service: declining it and where it may be transferred (the transfer
// itself is PeerSupportSessions'; details and accepting are the queue's);
// and the technicians online.
std::map<std::string, std::string> requestRoutineAnswers() {
    const std::string ok = "<?xml version=\"1.0\" encoding=\"windows-1252\"?><response><retcode>0x00000001</retcode>";
    const std::string techs = "<techs><tech><name>Developer</name><id>1</id><online>True</online><total>1</total></tech>"
                              "<tech><name>Sam Support</name><id>2</id><online>True</online><total>0</total></tech>"
                              "</techs>";
    return {
        {"0x00000011", ok + "<ntotalsessions>1</ntotalsessions>" + techs + "</response>"},
        {"0x00000043", ok + "</response>"},
        {"0x000000A0", ok + "<global>1</global><departments><department><name>First line</name><id>1</id>"
                            "</department></departments>" + techs + "</response>"},
    };
}

// The values the console hands a standalone viewer, as base64 of the
// blank-separated names and values ("-tu64" holds base64 of "Developer").
std::string launchData() {
    const std::string text = "-s " + kServerUID + " -bu developer -bl devpeer-login-key -bk devpeer-request-key "
                             "-bid 1 -tu64 RGV2ZWxvcGVy -l en";
    return noxa::base64Encode(noxa::bytesOf(text), noxa::Base64Padding::Dash);
}

// The lookup answer's server list: one entry, the gateway on loopback.
std::string lookupServers(uint16_t gatewayPort, const std::string& serverPassword) {
    return "<servers><server><uid>UID-1</uid><gatewayip>127.0.0.1</gatewayip><gatewaytcpport>" +
           std::to_string(gatewayPort) + "</gatewaytcpport><serverpasswd>" + serverPassword +
           "</serverpasswd></server></servers>";
}

// The back end's lookup answer without a customer request (the request
// queue adds the one a lookup names).
std::string lookupAnswer(uint16_t gatewayPort, const std::string& serverPassword) {
    return "<?xml version=\"1.0\" encoding=\"windows-1252\"?><response><valid>1</valid><serverid>" + kServerUID +
           "</serverid>" + lookupServers(gatewayPort, serverPassword) + "</response>";
}

// A vault password made for this run (printed at start), long enough for
// the vault window's minimum of 12 characters.
std::string sampleVaultPassword() {
    static constexpr std::string_view kLetters = "abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    std::array<uint8_t, 16> random{};
    if (RAND_bytes(random.data(), static_cast<int>(random.size())) != 1) return {};
    std::string password;
    for (const uint8_t byte : random) password += kLetters[byte % kLetters.size()];
    return password;
}

// The back end's vault service with one sample vault: an OS credential, a
// secure note and a master password, each field base64 as the vault stores
// it.
void addSampleVault(fixtures::VaultBackEnd& vaults, const std::string& password) {
    const auto b64 = [](std::string_view text) { return noxa::base64Encode(noxa::bytesOf(text), noxa::Base64Padding::Equals); };
    vaults.addVault("sample-vault", "Sample vault", "Made by the development peer", password);
    vaults.addSecret("sample-vault", "sample-credential", 1, "Remote administrator",
                     "<username>" + b64("Administrator") + "</username><passwd>" + b64("Devpeer-Admin-1") +
                         "</passwd>",
                     "2026-01-01 09:30:00");
    vaults.addSecret("sample-vault", "sample-note", 2, "Door code", "<note>" + b64("The door code is 4711.") + "</note>");
    vaults.addSecret("sample-vault", "sample-master", 3, "Master password",
                     "<masterpasswd>" + b64("Devpeer-Master-1") + "</masterpasswd>");
}

// The development technician with its pages on this run's back end.
fixtures::TechAccount consoleTechnician(const std::string& host) {
    fixtures::TechAccount account = fixtures::developmentTechnician(kChannel, kSubscribeKey);
    const std::string loopback = "https://127.0.0.1/";
    for (size_t at = account.sessionElements.find(loopback); at != std::string::npos;
         at = account.sessionElements.find(loopback, at)) {
        account.sessionElements.replace(at, loopback.size(), "https://" + host + "/");
        at += host.size();
    }
    account.sessionElements += "<online_techs_url>https://" + host + "/techs</online_techs_url>"
                               "<app_switcher_url>https://" + host + "/apps?tech=1&amp;</app_switcher_url>";
    return account;
}

// The pages that the console's web tabs and switcher show.
std::optional<fixtures::ScriptedAnswer> consolePage(const fixtures::ReceivedRequest& request) {
    const std::string path = request.target.substr(0, request.target.find('?'));
    const auto page = [](const std::string& title, const std::string& body) {
        return fixtures::ScriptedAnswer{200, {{"Content-Type", "text/html; charset=utf-8"}},
                                        "<!doctype html><html><head><title>" + title + "</title>"
                                        // Links light enough to read on the dark background.
                                        "<style>a{color:#8ab4f8}</style></head>"
                                        "<body style=\"font-family:sans-serif;background:#1f2227;color:#e6e8eb\">"
                                        "<h2>" + title + "</h2>" + body + "</body></html>"};
    };
    if (path == "/history") {
        return page("Session history", std::string("<p>") + devpeer::kAgentComputer.customerName + ", " +
                                           devpeer::kAgentComputer.computerName + ": 12 minutes, yesterday.</p>");
    }
    if (path == "/inbox") return page("Ticket inbox", "<p>No tickets.</p>");
    if (path == "/techs") return page("Online technicians", "<p>Developer, Sam Support.</p>");
    if (path == "/apps") {
        return page("Applications", "<ul><li><a href=\"/history\">Session history</a></li>"
                                    "<li><a href=\"/inbox\">Ticket inbox</a></li>"
                                    "<li><a href=\"/techs\">Online technicians</a></li></ul>");
    }
    return std::nullopt;
}

// The base64 SHA-256 digest of a certificate's public key, as the web
// engine names a key it trusts; empty when the certificate does not read.
std::string publicKeyDigest(const std::string& certificatePem) {
    std::unique_ptr<BIO, decltype(&BIO_free)> input(BIO_new_mem_buf(certificatePem.data(), int(certificatePem.size())),
                                                    &BIO_free);
    std::unique_ptr<X509, decltype(&X509_free)> certificate(
        input ? PEM_read_bio_X509(input.get(), nullptr, nullptr, nullptr) : nullptr, &X509_free);
    if (!certificate) return {};
    unsigned char* der = nullptr;
    const int length = i2d_PUBKEY(X509_get0_pubkey(certificate.get()), &der);
    if (length <= 0) return {};
    std::array<unsigned char, SHA256_DIGEST_LENGTH> digest{};
    SHA256(der, size_t(length), digest.data());
    OPENSSL_free(der);
    std::array<char, 4 * ((SHA256_DIGEST_LENGTH + 2) / 3) + 1> text{};
    EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), digest.data(), int(digest.size()));
    return text.data();
}

// The environment of the console, and of the viewer started alone: the run
// folder's own settings, data, logs, temporary files, Documents and
// Pictures (crash records and recordings go there), and the key ring in a
// file there. Documents and Pictures are named outright: without them the
// programs take the home folder's. The console's web pages come from this
// peer too, whose certificate the browser engine does not know: it is told
// to trust this one key only.
std::vector<std::string> runEnvironment(const fs::path& runFolder, const std::string& serverKeyDigest) {
    std::vector<std::string> environment;
    const std::vector<std::pair<std::string, fs::path>> own{
        {"XDG_CONFIG_HOME", runFolder / "config"},      {"XDG_DATA_HOME", runFolder / "data"},
        {"XDG_STATE_HOME", runFolder / "state"},        {"XDG_CACHE_HOME", runFolder / "cache"},
        {"XDG_DOCUMENTS_DIR", runFolder / "Documents"}, {"XDG_PICTURES_DIR", runFolder / "Pictures"},
        {"TMPDIR", runFolder / "tmp"}};
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        const std::string name = text.substr(0, text.find('='));
        const bool replaced = name == "FARLINK_SECRET_STORE" ||
                              (name == "QTWEBENGINE_CHROMIUM_FLAGS" && !serverKeyDigest.empty()) ||
                              std::any_of(own.begin(), own.end(), [&](const auto& pair) { return pair.first == name; });
        if (!replaced) environment.push_back(text);
    }
    for (const auto& [name, folder] : own) {
        std::error_code ignored;
        fs::create_directories(folder, ignored);
        environment.push_back(name + "=" + folder.string());
    }
    environment.push_back("FARLINK_SECRET_STORE=file");
    // The web engine ends a process run by root that keeps its sandbox;
    // development machines and containers often are root.
    if (geteuid() == 0 && !getenv("QTWEBENGINE_DISABLE_SANDBOX")) {
        environment.push_back("QTWEBENGINE_DISABLE_SANDBOX=1");
    }
    if (!serverKeyDigest.empty()) {
        const char* flags = getenv("QTWEBENGINE_CHROMIUM_FLAGS");
        environment.push_back(std::string("QTWEBENGINE_CHROMIUM_FLAGS=") + (flags ? std::string(flags) + " " : "") +
                              "--ignore-certificate-errors-spki-list=" + serverKeyDigest);
    }
    return environment;
}

// Where the programs started with `runEnvironment` write their logs: the
// system's folder when they run as root.
fs::path runLogs(const fs::path& runFolder) {
    return geteuid() == 0 ? platform::Paths::systemLogs() : runFolder / "state" / "Logs";
}

// The viewer ends with the peer it depends on; the peer then cleans up.
volatile sig_atomic_t gViewer = 0;
volatile sig_atomic_t gStopSignal = 0;

void endViewerToo(int signal) {
    if (gViewer > 0) ::kill(gViewer, SIGTERM);
    gStopSignal = signal;
}

void say(const std::string& line) {
    std::printf("farlink-devpeer: %s\n", line.c_str());
    std::fflush(stdout);
}

}  // namespace

namespace {

// The agent's side of a video chat: it accepts every call, answers the
// helper's start with its own, and sends the helper's media back unchanged.
void answerVideoChat(fixtures::FakeAgent& agent, const viewer::VuPacket& packet) {
    switch (packet.type) {
    case 390: agent.send(391, {}); break;  // the call request: accepted
    case 386: agent.send(387, {}); break;  // the helper is loaded: so is the agent
    case 384:
    case 385:
    case 393:
    case 400:
    case 401: agent.send(packet.type, packet.data); break;
    default: break;
    }
}

// The remote user's side of the chat: a greeting to the technician's
// nickname, and an answer to every message, each after its typing notice,
// as the customer of the session's request at its computer. A late answer
// goes to the session it was meant for only.
void answerChat(fixtures::FakeAgent& agent, platform::MainQueue& main, const viewer::VuPacket& packet,
                const devpeer::PeerRequestQueue& requestQueue) {
    const auto who = requestQueue.agentIdentity();
    std::chrono::milliseconds after{0};
    for (auto& reply : fixtures::FakeAgentChat::answer(packet, {who.customerName, who.computerName})) {
        after += reply.delay;
        main.after(after, [&agent, viewer = agent.viewers(), type = reply.type, body = std::move(reply.body)] {
            agent.sendTo(viewer, type, body);
        });
    }
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc >= 3 && std::string(argv[1]) == devpeer::PeerRunFolder::kJanitorArgument) {
        std::vector<pid_t> programs;
        for (int i = 3; i < argc; ++i) programs.push_back(static_cast<pid_t>(std::strtol(argv[i], nullptr, 10)));
        return devpeer::PeerRunFolder::runJanitor(argv[2], programs);
    }
    const bool consoleMode = argc == 4 && std::string(argv[1]) == "--console";
    if (argc != 2 && !consoleMode) {
        std::fprintf(stderr, "usage: %s <path of farlink-viewer>\n       %s --console <path of farlink-console> "
                     "<path of farlink-viewer>\n", argv[0], argv[0]);
        return 2;
    }
    // The console starts viewers by absolute path only; paths typed
    // relative to the checkout are made absolute here.
    const std::string consoleProgram = consoleMode ? fs::absolute(argv[2]).string() : "";
    const std::string viewerProgram = fs::absolute(consoleMode ? argv[3] : argv[1]).string();
    // The agent draws its desktop with Qt's painter (text included); it
    // shows no window of its own.
    std::array<char*, 3> guiArguments{argv[0], const_cast<char*>("-platform"), const_cast<char*>("offscreen")};
    int guiArgumentCount = int(guiArguments.size());
    QGuiApplication gui(guiArgumentCount, guiArguments.data());

    auto main = std::make_shared<platform::HeadlessMainQueue>();
    platform::MainQueue::install(main);
    auto network = std::make_unique<platform::NetworkThread>();

    fixtures::TestCertificateAuthority authority({"127.0.0.1"});
    if (!authority.valid()) {
        say("could not make the certificate authority");
        return 1;
    }
    fixtures::HttpsTestServer backEnd(authority);
    auto agent = devpeer::listenForViewers(*network, *main);
    fixtures::FakeAgentLogin::Script login =
        devpeer::agentLoginScript(std::getenv("FARLINK_DEVPEER_NO_AUDIO_DRIVER") != nullptr);
    devpeer::PeerRemoteAudio remoteAudio(*agent, *main);
    // The System tab's categories and commands, answered from the test
    // fixtures' replies.
    const fixtures::FakeAgentSystemInfo systemInfo;
    // The remote computer is a Windows one, so that the registry, the
    // command line and every system-information category can be tried; the
    // served folder is its drive C:.
    // The agent's desktop and its files; the folder lives in the run folder.
    const fs::path runFolder = devpeer::PeerRunFolder::make();
    if (runFolder.empty()) {
        say("could not make a run folder");
        return 1;
    }
    devpeer::PeerDesktop desktop(agent);
    devpeer::PeerFolder folder(runFolder / "remote");
    // The registry tab's keys and values: a small registry in memory that
    // keeps the session's edits.
    fixtures::SimulatedRegistry registry;
    // A small command line and three terminal sessions: the list goes out
    // once the session is live, and a switch is confirmed a moment later,
    // so that its notice can be seen.
    fixtures::FakeAgentAdminTools adminTools;
    // The request queue: the polls' list, details, accepting, the urgent
    // mark and the lookup of an accepted request's session, whose customer
    // the agent then speaks as.
    const auto requestQueue = std::make_shared<devpeer::PeerRequestQueue>(std::chrono::system_clock::now, kServerUID);
    // The agent names itself as the computer of the request it serves, as
    // the session window's title and bottom bar show it.
    login.computerName = [requestQueue] { return requestQueue->agentIdentity().computerName; };
    login.otherPackets = [&agent = *agent, &systemInfo, &registry, &adminTools, &desktop, &folder, &main = *main,
                          &remoteAudio, requestQueue](const viewer::VuPacket& packet) {
        for (const auto& [type, body] : systemInfo.answer(packet.type, packet.data)) agent.send(type, body);
        for (const auto& [type, body] : registry.answer(packet.type, packet.data)) agent.send(type, body);
        for (auto& [type, body] : adminTools.answer(packet.type, packet.data)) {
            if (type != 91) {
                agent.send(type, body);
                continue;
            }
            main.async([&main, &agent, viewer = agent.viewers(), body = std::move(body)] {
                main.after(2s, [&agent, viewer, body] { agent.sendTo(viewer, 91, body); });
            });
        }
        answerVideoChat(agent, packet);
        devpeer::PeerVoice::answer(agent, packet);
        if (const auto line = devpeer::PeerCredentialInjection::describe(packet.type, packet.data)) say(*line);
        remoteAudio.answer(packet);
        if (std::string said; const auto answer = devpeer::answerSystemCommand(packet.type, packet.data, &said)) {
            say(said);
            agent.send(packet.type, *answer);
        }
        if (const auto reply = folder.answer(packet.type, packet.data)) agent.send(reply->type, reply->body);
        main.async([&desktop, type = packet.type, data = packet.data] { desktop.receive(type, data); });
        answerChat(agent, main, packet, *requestQueue);
    };
    const std::string serverPassword = login.password;
    fixtures::FakeAgentLogin agentLogin(agent, login);
    fixtures::FakeGateway::Script gatewayScript;
    gatewayScript.openReplies = {"200 CONNECTED " + kServerUID};
    gatewayScript.agentPort = agent->port();
    auto gateway = fixtures::FakeGateway::listen(*network, gatewayScript);
    // Every request gets the lookup answer: the lookup itself, a
    // reconnection's, and the close report, which needs nothing of it.
    backEnd.setDefaultAnswer({200, {}, lookupAnswer(gateway->port(), serverPassword)});
    // The session's event batches are taken, as the back end confirms them.
    backEnd.addResponder([](const fixtures::ReceivedRequest& request) -> std::optional<fixtures::ScriptedAnswer> {
        if (request.target.find("save_session_info") == std::string::npos) return std::nullopt;
        return fixtures::ScriptedAnswer{200, {}, "<response><result>1</result></response>"};
    });
    // The console's technician web service on the same back end, and the
    // push service of its requests feed on a server of its own.
    fixtures::FakeTechWebService techws(backEnd);
    techws.setDefault("0x00000001", fixtures::answer(fixtures::keepAliveAnswer(consoleMode ? "30000" : "60000",
                                                                               "<ntickets>0</ntickets>")));
    requestQueue->setLookupServers(lookupServers(gateway->port(), serverPassword));
    backEnd.addResponder([requestQueue](const fixtures::ReceivedRequest& request) { return requestQueue->respond(request); });
    const auto sessions = std::make_shared<devpeer::PeerSupportSessions>("127.0.0.1:" + std::to_string(backEnd.port()), say);
    backEnd.addResponder([sessions](const fixtures::ReceivedRequest& request) { return sessions->respond(request); });
    // The console signs in as the development technician: every permission,
    // this run's requests feed, and a device token that later sign-ins send
    // back. Any other login token is refused.
    const std::string host = "127.0.0.1:" + std::to_string(backEnd.port());
    const fixtures::TechAccount developer =
        consoleMode ? consoleTechnician(host) : fixtures::developmentTechnician(kChannel, kSubscribeKey);
    techws.addAccount(developer);
    // The device tree of the devices tab, whose connect leads to this
    // peer's agent.
    const auto devices = std::make_shared<devpeer::PeerDevices>(host, kServerUID, "UID-1");
    backEnd.addResponder([devices](const fixtures::ReceivedRequest& request) { return devices->respond(request); });
    backEnd.addResponder([chat = devpeer::PeerChat(say)](const fixtures::ReceivedRequest& request) { return chat.respond(request); });
    // Logout and quit; the web tabs' pages.
    techws.setDefault("0x00000002", fixtures::answer("<?xml version=\"1.0\" encoding=\"windows-1252\"?><response>"
                                                     "<retcode>0x00000001</retcode></response>"));
    backEnd.addResponder(consolePage);
    fixtures::FakeSignOnService signOn(host, developer, say);
    if (consoleMode) signOn.serveOn(backEnd, techws);
    devpeer::PeerPasswordSignIn passwordSignIn(developer, say);
    if (consoleMode) passwordSignIn.serveOn(backEnd, techws);
    for (const auto& [action, body] : requestRoutineAnswers()) techws.setDefault(action, fixtures::answer(body));
    fixtures::HttpsTestServer pushServer(authority);
    fixtures::FakePushService push(pushServer, kSubscribeKey, kChannel);
    push.setHoldTime(std::chrono::seconds(20));
    platform::Timer notices = main->every(kNoticeInterval, [&push, requestQueue] {
        requestQueue->rotate();
        push.publish("<cmd>0x0001</cmd>");
    });
    // The vault pages go to the vault service; everything else to the
    // default answer.
    fixtures::VaultBackEnd vaults("developer", "devpeer-login-key");
    const std::string vaultPassword = sampleVaultPassword();
    addSampleVault(vaults, vaultPassword);
    vaults.serveOn(backEnd);
    // The chat's request-details save is accepted.
    backEnd.addResponder([](const fixtures::ReceivedRequest& request) -> std::optional<fixtures::ScriptedAnswer> {
        if (request.target.find("save_session_info.php") == std::string::npos ||
            request.body.find("action=save_request") == std::string::npos) {
            return std::nullopt;
        }
        return fixtures::answer("<result>1</result>");
    });

    std::ofstream(runFolder / "farlink.conf") << "# The development peer's back end.\n"
                                              << "tls.ca_file = " << authority.caFile().string() << "\n"
                                              << "endpoints.legacy_comserver_host = " << host << "\n"
                                              << "endpoints.comserver_host = " << host << "\n"
                                              << "endpoints.techws_host = " << host << "\n"
                                              << "endpoints.st_signin_host = " << host << "\n"
                                              << "endpoints.st_account_host = " << host << "\n"
                                              << "endpoints.legacy_techws_host = " << host << "\n"
                                              << "realtime.base_url = https://127.0.0.1:" << pushServer.port()
                                              << "/\n"
                                              << "endpoints.legacy_vault_host = " << host << "\n"
                                              << "endpoints.vault_host = " << host << "\n"
                                              << "viewer.video_call_helper = " << FARLINK_VIDEO_CALL_HELPER << "\n";
    if (consoleMode) std::ofstream(runFolder / "farlink.conf", std::ios::app) << "console.viewer_program = "
                                                                              << viewerProgram << "\n"
                                                                              << passwordSignIn.configLines();
    const devpeer::PeerMonitoring monitoring(backEnd, host, runFolder / "farlink.conf");
    const devpeer::PeerLockwell lockwell(backEnd, host, runFolder / "farlink.conf", say);
    setenv("FARLINK_CONFIG", (runFolder / "farlink.conf").c_str(), 1);
    say("back end https://" + host + ", gateway 127.0.0.1:" + std::to_string(gateway->port()) +
        ", agent 127.0.0.1:" + std::to_string(agent->port()));
    say("development accounts: \"" + developer.userName + "\" (Developer, every permission), login token \"" +
        developer.loginToken + "\"");
    say("the back end's vault service holds \"Sample vault\" (a credential, a note and a master password); "
        "its vault password for this run is " + vaultPassword);

    // The viewer alone as a standalone launch, or the console, which
    // launches the viewer itself.
    const std::string program = consoleMode ? consoleProgram : viewerProgram;
    std::vector<std::string> arguments =
        consoleMode ? std::vector<std::string>{consoleProgram}
                    : std::vector<std::string>{viewerProgram, "-is_noxa", "-cd", launchData()};
    if (!consoleMode && monitoring.enabled()) arguments = monitoring.viewerArguments(viewerProgram);
    std::vector<char*> argvPointers;
    for (auto& argument : arguments) argvPointers.push_back(argument.data());
    argvPointers.push_back(nullptr);
    std::vector<std::string> environment = runEnvironment(runFolder, publicKeyDigest(authority.serverCertificatePem()));
    std::vector<char*> environmentPointers;
    for (auto& entry : environment) environmentPointers.push_back(entry.data());
    environmentPointers.push_back(nullptr);
    pid_t viewer = -1;
    if (posix_spawn(&viewer, program.c_str(), nullptr, nullptr, argvPointers.data(), environmentPointers.data()) != 0) {
        say("could not start " + program);
        return 1;
    }
    gViewer = viewer;
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) ::signal(signal, endViewerToo);
    if (consoleMode) {
        say("started the console with settings and key ring of its own in " + runFolder.string() +
            "; \"Sign in\" runs single sign-on against this peer (the browser part is only logged), offering \"" +
            developer.userName + "\" and \"" + signOn.secondTechnician().userName +
            "\" (who sees a web form first); its log is in " + (runLogs(runFolder) / "Farlink" / "YelmConsole").string());
    } else {
        say("started the viewer (standalone launch); its log is in " +
            (runLogs(runFolder) / "Farlink" / "Viewer Noxa Standalone").string());
    }
    if (std::getenv("QT_QPA_PLATFORM") != nullptr && std::string(std::getenv("QT_QPA_PLATFORM")) == "offscreen") {
        say(std::string("no display: the ") + (consoleMode ? "console and the viewer draw" : "viewer draws") +
            " offscreen; Ctrl-C ends it");
    }

    bool lookedUp = false;
    // The agent's viewer whose session is live, and the last one that got
    // ready (see `FakeAgent::viewers`).
    size_t live = 0;
    std::optional<size_t> lastReady;
    size_t logins = 0;
    int status = 0;
    for (;;) {
        pid_t ended = 0;
        const auto news = [&] {
            ended = waitpid(viewer, &status, WNOHANG);
            return ended != 0 || gStopSignal != 0 || (!lookedUp && !backEnd.requests().empty()) ||
                   agentLogin.readyViewer() != lastReady ||
                   (live != 0 && (!agent->viewerConnected() || agent->viewers() != live)) ||
                   techws.calls(fixtures::kLoginAction).size() != logins;
        };
        main->runUntil(news, 1h);
        if (ended == viewer || ended < 0) break;
        if (gStopSignal != 0) {
            // A viewer in a session with the agent is told that the session
            // ended at the remote computer, as when its user closes the
            // session applet, so that it stops reconnecting to a peer that
            // is gone; it is not the peer's own child in console mode.
            if (agent->viewerConnected()) {
                say("ending the agent's session with the viewer");
                agent->endSessionAsAppletClosed();
                main->runUntil([&] { return !agent->viewerConnected(); }, 3s);
            }
            waitpid(viewer, &status, 0);
            break;
        }
        if (!lookedUp && !backEnd.requests().empty()) {
            lookedUp = true;
            say("the viewer asked the back end for the computer");
        }
        if (const auto calls = techws.calls(fixtures::kLoginAction); calls.size() != logins) {
            logins = calls.size();
            bool deviceToken = false;
            for (const auto& [name, value] : calls.back().headers) {
                if (name.size() > 12 && strncasecmp(name.c_str(), "LOGIN-TOKEN-", 12) == 0) deviceToken = true;
            }
            say("a console asked to sign in" + std::string(deviceToken ? ", sending back its device token" : ""));
        }
        if (live != 0 && (!agent->viewerConnected() || agent->viewers() != live)) {
            live = 0;
            desktop.stop();
            say("the viewer's session ended; the agent is ready for the next one");
        }
        if (const auto readyViewer = agentLogin.readyViewer(); readyViewer != lastReady) {
            lastReady = readyViewer;
            // Only while that viewer is still the one connected.
            if (readyViewer && *readyViewer == agent->viewers() && agent->viewerConnected()) {
                live = *readyViewer;
                say("the session is live: the viewer shows the agent's screen; close its window to end it");
                desktop.start(*main);
                say("the agent's desktop draws the pointer, clicks, typed text and its clipboard; the file tab "
                    "serves " + folder.root().string());
                for (const auto& [type, body] : adminTools.sessionList()) agent->sendTo(live, type, body);
                devpeer::PeerVaultProvider::announce(*agent);
            }
        }
    }
    desktop.stop();
    notices.cancel();
    agent->setPacketHandler({});
    network->sync([] {});
    main->drain();
    // A viewer the console started may still be open (its session ended);
    // the folder goes again once it has closed.
    const auto programs = devpeer::PeerRunFolder::programsOfRun(runFolder / "farlink.conf");
    std::error_code noProgram;
    const fs::path self = fs::read_symlink("/proc/self/exe", noProgram);
    if (!programs.empty()) {
        say("removing the run folder now and again once the programs still open in it have ended");
    }
    devpeer::PeerRunFolder::removeWhenEnded(runFolder, programs, self.string());
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 1;
    const std::string ended = consoleMode ? "the console" : "the viewer";
    say(gStopSignal != 0 ? "stopped, and " + ended + " with it" : ended + " ended with status " + std::to_string(code));
    platform::MainQueue::install(nullptr);
    return gStopSignal != 0 ? 128 + gStopSignal : code;
}
