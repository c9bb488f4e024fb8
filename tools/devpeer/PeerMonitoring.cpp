/*
 * Stands in for the monitoring product during a development run. The constructor always registers
 * a responder that answers check submissions at the checks path with a fixed SOAP success
 * envelope. Only when FARLINK_DEVPEER_MONITORING is set does it also point the product's host
 * entries in the run's configuration at the back end. `viewerArguments` builds the command line
 * the product would use: its argument string, Base64-encoded behind the product's link scheme.
 */
#include "PeerMonitoring.h"

#include <cstdlib>
#include <fstream>
#include <optional>

#include "fixtures/https/HttpsTestServer.h"
#include "noxautils/strings/Base64.h"

namespace devpeer {

namespace {

constexpr const char* kChecksPath = "/tovan/checks.asmx";
// A server UID in the product's regional form: its third part names the
// region.
constexpr const char* kMonitoredUID = "DEVPEER-1-us-0-0-0-0-0";

}  // namespace

PeerMonitoring::PeerMonitoring(fixtures::HttpsTestServer& backEnd, const std::string& host,
                               const std::filesystem::path& configFile)
    : host_(host), enabled_(std::getenv("FARLINK_DEVPEER_MONITORING") != nullptr) {
    backEnd.addResponder([](const fixtures::ReceivedRequest& request) -> std::optional<fixtures::ScriptedAnswer> {
        // An exact match: the same path with a query string goes on to the next responder.
        if (request.target != kChecksPath) return std::nullopt;
        return fixtures::answer(
            200, "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
                 "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"
                 "<remoteControlNoxaCheckSubmitResponse><result>1</result></remoteControlNoxaCheckSubmitResponse>"
                 "</soap:Body></soap:Envelope>");
    });
    // The responder above is registered even when the mode is off; only the host entries depend on
    // it.
    if (!enabled_) return;
    std::ofstream(configFile, std::ios::app) << "endpoints.hubfold_comserver_host = " << host << "\n"
                                             << "endpoints.hubfold_global_comserver_host = " << host << "\n";
}

std::vector<std::string> PeerMonitoring::viewerArguments(const std::string& viewerProgram) const {
    const std::string arguments = std::string("-s ") + kMonitoredUID +
                                  " -ts 1 -rsig devpeer-signature -esid DEVPEER-SESSION -tu64 RGV2ZWxvcGVy"
                                  " -hfurl https://" + host_ + "/api/steerwell/session"
                                  " -tvscurl https://" + host_ + kChecksPath +
                                  " -opt proccheck,srvcheck -l en -c";
    // The scheme prefix is as long as the product's: 14 characters.
    const std::string link =
        "farlinktovan:/" + noxa::base64Encode(noxa::bytesOf(arguments), noxa::Base64Padding::Dash);
    // The viewer gets exactly two arguments after its program path: the flag, then the encoded
    // link.
    return {viewerProgram, "-is_steerwell", link};
}

}  // namespace devpeer
