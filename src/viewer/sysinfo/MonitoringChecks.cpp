/*
 * Creates monitoring checks for a named process or service of the remote computer by posting a
 * SOAP request and reporting what came of it. MonitoringChecks picks the address and session id
 * from the session's launch data and makes a QUILServiceChecks for each check. That object
 * rewrites the address when needed, refuses addresses that are not http(s), and posts its body
 * through the transport. Its answer is judged by monitoringCheckAccepted and passed back to
 * MonitoringChecks as delegate. MonitoringChecks then drops the request from its pending list and
 * hands the outcome to the result handler. The pending list is what keeps each request alive,
 * because the transport callback holds only a weak reference.
 */
#include "viewer/sysinfo/MonitoringChecks.h"

#include <algorithm>
#include <cctype>

#include "noxautils/config/Configuration.h"
#include "noxautils/log/Log.h"
#include "noxautils/strings/TextUtils.h"
#include "viewer/session/ServerSessionData.h"

namespace viewer {

namespace {

constexpr std::string_view kSessionPath = "/api/steerwell/session";
constexpr std::string_view kCheckPath = "/api/steerwell/check";

// The size test comes first so `std::equal` never reads past `text`. Each char is cast to uint8_t
// before `tolower`, because a negative char value is not a valid argument to it.
bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(),
                      [](char a, char b) { return std::tolower(uint8_t(a)) == std::tolower(uint8_t(b)); });
}

}  // namespace

bool monitoringCheckAccepted(int64_t status, std::string_view body) {
    // Any status outside 200–299 is refused without looking at the body, including the zero or
    // negative status of a missing answer.
    if (status < 200 || status > 299) return false;
    // A Fault element under any prefix ("soap:Fault", "SOAP-ENV:Fault") or
    // none. Closing tags, comments and declarations are not elements.
    for (size_t at = body.find('<'); at != std::string_view::npos; at = body.find('<', at + 1)) {
        // The element name runs from after '<' up to '>', '/', whitespace or the end of the body.
        // For "<soap:Fault>" the name is "soap:Fault". For "</soap:Fault>" the '/' stops the scan
        // at once, so the name is empty. For "<!-- Fault -->" the name is "!--".
        size_t end = at + 1;
        while (end < body.size() && body[end] != '>' && body[end] != '/' && body[end] != ' ' && body[end] != '\t' &&
               body[end] != '\r' && body[end] != '\n') {
            ++end;
        }
        std::string_view name = body.substr(at + 1, end - at - 1);
        // Only the text after the last colon is kept, so "SOAP-ENV:Fault" becomes "Fault".
        if (const auto colon = name.rfind(':'); colon != std::string_view::npos) name.remove_prefix(colon + 1);
        // The match is exact and case-sensitive: "<Fault/>" is refused, while "FaultDetail" or
        // "fault" are not.
        if (name == "Fault") return false;
    }
    // A 2xx answer whose body holds no Fault element counts as accepted, and so does an empty
    // body.
    return true;
}

std::string monitoringCheckResultText(MonitoringCheckOutcome outcome) {
    switch (outcome) {
        case MonitoringCheckOutcome::Created:
            return "Created Tovan Check...";
        case MonitoringCheckOutcome::NotPosted:
            return "Failed to create Tovan Check... The session names no monitoring service address (http or "
                   "https) to send it to.";
        case MonitoringCheckOutcome::Failed:
            // Failed and any value outside the enum fall through to the generic failure text
            // below.
            break;
    }
    return "Failed to create Tovan Check...";
}

std::shared_ptr<QUILServiceChecks> QUILServiceChecks::initWithDelegate(
    std::weak_ptr<QUILServiceChecksDelegate> delegate, const std::string& url, bool fullURL, int32_t checkType,
    std::string sessionID, std::string serviceName) {
    return std::make_shared<QUILServiceChecks>(std::move(delegate), checkURL(url, fullURL), checkType,
                                               std::move(sessionID), std::move(serviceName));
}

QUILServiceChecks::QUILServiceChecks(std::weak_ptr<QUILServiceChecksDelegate> delegate, std::string url,
                                     int32_t checkType, std::string sessionID, std::string serviceName)
    : delegate_(std::move(delegate)),
      tovanWSUrl_(std::move(url)),
      checkType_(checkType),
      tovanSessionID_(std::move(sessionID)),
      serviceName_(std::move(serviceName)) {}

std::string QUILServiceChecks::checkURL(std::string url, bool fullURL) {
    // A session address such as ".../api/steerwell/session" becomes ".../api/steerwell/check";
    // every occurrence is replaced. A full URL or an empty one is returned unchanged.
    if (!fullURL && !url.empty()) noxa::replaceAll(url, std::string(kSessionPath), std::string(kCheckPath));
    return url;
}

bool QUILServiceChecks::isPostableURL(std::string_view url) {
    return startsWithNoCase(url, "https://") || startsWithNoCase(url, "http://");
}

std::string QUILServiceChecks::buildSOAPBody() const {
    const std::string ns = noxa::Configuration::shared().get("monitoring.check_namespace");
    std::string body =
        "<?xml version=\"1.0\"?>"
        "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
        "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"
        "<SOAP-ENV:Body>";
    body += "<remoteControlNoxaCheckSubmit xmlns=\"" + noxa::xmlSimpleEscape(ns) + "\">";
    body += "<noxaSessionID>" + noxa::xmlSimpleEscape(tovanSessionID_) + "</noxaSessionID>";
    body += "<remoteControlTaskId>0</remoteControlTaskId>";
    body += "<name>" + noxa::xmlSimpleEscape(serviceName_) + "</name>";
    // Any check type other than kProcessCheck gets the service descriptor.
    body += "<descriptorId>" +
            std::to_string(checkType_ == kProcessCheck ? kProcessDescriptor : kServiceDescriptor) +
            "</descriptorId>";
    body += "<action>Add</action></remoteControlNoxaCheckSubmit></SOAP-ENV:Body></SOAP-ENV:Envelope>";
    return body;
}

bool QUILServiceChecks::callTovanSoapAPI(MonitoringCheckTransport& transport) {
    if (tovanWSUrl_.empty() || !isPostableURL(tovanWSUrl_)) {
        noxa::log::error("QUILServiceChecks::callTovanSoapAPI - Error, invalid url...");
        return false;
    }
    noxa::log::info("QUILServiceChecks::callTovanSoapAPI - Calling {} check for name - {} to url: {}",
                    checkType_ == kProcessCheck ? "process" : "service", serviceName_, tovanWSUrl_);
    // The callback holds only a weak reference, so an answer that arrives after the request was
    // dropped is ignored.
    transport.post(tovanWSUrl_, buildSOAPBody(),
                   [weak = weak_from_this()](const MonitoringCheckAnswer& answer) {
                       if (const auto self = weak.lock()) self->answered(answer);
                   });
    // True means only that the body was handed to the transport, not that the service accepted it.
    return true;
}

void QUILServiceChecks::answered(const MonitoringCheckAnswer& answer) {
    const bool success = monitoringCheckAccepted(answer.status, answer.body);
    if (!success) {
        noxa::log::warning("QUILServiceChecks - the monitoring service did not take the check: status {}",
                           answer.status);
    }
    // If the delegate is already gone, the result is logged only.
    if (const auto delegate = delegate_.lock()) delegate->onServiceCheckResponse(*this, success);
}

MonitoringChecks::MonitoringChecks(std::shared_ptr<const ServerSessionData> session,
                                   std::shared_ptr<MonitoringCheckTransport> transport)
    : session_(std::move(session)), transport_(std::move(transport)) {}

void MonitoringChecks::handleTovanProcChecks(const std::string& name) {
    if (name.empty()) {
        noxa::log::error("Viewer::handleTovanProcChecks - Invalid process name...");
        return;
    }
    createTovanCheck(name, QUILServiceChecks::kProcessCheck);
}

void MonitoringChecks::handleTovanSrvChecks(const std::string& name) {
    if (name.empty()) {
        noxa::log::error("Viewer::handleTovanSrvChecks - Invalid service name...");
        return;
    }
    createTovanCheck(name, QUILServiceChecks::kServiceCheck);
}

void MonitoringChecks::createTovanCheck(const std::string& name, int32_t checkType) {
    // With no session or no launch data the address stays empty, so the check is reported as
    // NotPosted.
    const auto launched = session_ ? session_->launch() : nullptr;
    std::string url;
    bool fullURL = false;
    // A non-empty TVScURL is posted to as given. Otherwise ExternalBoxIP is used with fullURL
    // false, so its session path is rewritten to the check path.
    if (launched && launched->TVScURL && !launched->TVScURL->empty()) {
        url = *launched->TVScURL;
        fullURL = true;
    } else if (launched && launched->ExternalBoxIP) {
        url = *launched->ExternalBoxIP;
    }
    // A missing ExternalSessionID is sent as an empty element rather than stopping the check.
    const std::string sessionID = launched ? launched->ExternalSessionID.value_or("") : std::string();
    auto request = QUILServiceChecks::initWithDelegate(weak_from_this(), url, fullURL, checkType, sessionID, name);
    // Kept before it is posted, as a transport may answer at once; a check
    // that cannot be posted would never be answered, so it is not kept, and
    // its sheet says so instead of the technician waiting for it.
    quilChecksRequests_.push_back(request);
    // A missing transport is treated like an address that cannot be posted to. `std::erase`
    // removes the entry by pointer equality.
    if (!transport_ || !request->callTovanSoapAPI(*transport_)) {
        std::erase(quilChecksRequests_, request);
        if (resultHandler_) resultHandler_(MonitoringCheckOutcome::NotPosted);
    }
}

void MonitoringChecks::onServiceCheckResponse(QUILServiceChecks& request, bool success) {
    noxa::log::info("Viewer::onServiceCheckResponse - Created check with code - {}", success ? 1 : 0);
    // Taken from the list first: the handler may start another check.
    const auto found = std::find_if(quilChecksRequests_.begin(), quilChecksRequests_.end(),
                                    [&request](const auto& kept) { return kept.get() == &request; });
    // `keep` holds the request after the erase until this function returns, because that same
    // request's `answered` is still running below on the stack.
    std::shared_ptr<QUILServiceChecks> keep;
    if (found != quilChecksRequests_.end()) {
        keep = *found;
        quilChecksRequests_.erase(found);
    }
    // The handler runs even when the request was not found in the list.
    if (resultHandler_) resultHandler_(success ? MonitoringCheckOutcome::Created : MonitoringCheckOutcome::Failed);
}

}  // namespace viewer
