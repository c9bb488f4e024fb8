/*
 * Builds the session-report SOAP messages by hand. Each field becomes an escaped element with the
 * ii2 prefix, and envelope wraps those elements in one operation element inside a SOAP 1.1 body.
 * The ii2 prefix is bound to a namespace read from configuration on every call, so a changed
 * setting shows up in the next message. Times come from startOrEndTimeText as local time plus a
 * numeric offset from GMT.
 */
#include "noxautils/hubfold/HubfoldMessages.h"

#include <ctime>

#include <fmt/format.h>

#include "noxautils/config/Configuration.h"
#include "noxautils/dates/DateFormatter.h"
#include "noxautils/strings/TextUtils.h"

namespace noxa {

namespace {

constexpr std::string_view kSoapEnvelopeNamespace = "http://schemas.xmlsoap.org/soap/envelope/";

// Only the value is escaped; element names come from the string literals in this file and are
// written as they are.
void appendElement(std::string& xml, std::string_view name, std::string_view value) {
    xml.append("<ii2:").append(name).append(">");
    xml.append(xmlSimpleEscape(value));
    xml.append("</ii2:").append(name).append(">");
}

// The envelope around one operation element of the service.
std::string envelope(std::string_view operation, const std::string& children) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";
    xml.append("<soapenv:Envelope xmlns:soapenv=\"").append(kSoapEnvelopeNamespace).append("\" xmlns:ii2=\"");
    // The configured namespace sits inside a quoted attribute, so it goes through the same
    // escaping as the element values.
    xml.append(xmlSimpleEscape(Configuration::shared().get("hubfold.service_namespace"))).append("\">");
    xml.append("<soapenv:Header /><soapenv:Body>");
    xml.append("<ii2:").append(operation).append(">").append(children).append("</ii2:").append(operation).append(">");
    xml.append("</soapenv:Body></soapenv:Envelope>");
    return xml;
}

}  // namespace

std::string startEndTimeMessage(std::string_view sessionID, std::string_view taskID, bool isStart,
                                std::chrono::system_clock::time_point time) {
    std::string children;
    appendElement(children, "noxaSessionID", sessionID);
    appendElement(children, "remoteControlTaskId", taskID);
    appendElement(children, "isStart", isStart ? "true" : "false");
    appendElement(children, "startOrEndTime", startOrEndTimeText(time));
    return envelope("remoteControlNoxaStartEndTimeSubmit", children);
}

std::string remoteUserNameMessage(std::string_view sessionID, std::string_view remoteUserName) {
    std::string children;
    appendElement(children, "noxaSessionID", sessionID);
    appendElement(children, "remoteUserName", remoteUserName);
    return envelope("recordRemoteUserName", children);
}

std::string startOrEndTimeText(std::chrono::system_clock::time_point time) {
    static const DateFormatter formatter("yyyy-MM-ddTHH:mm:ss", DateFormatter::Zone::Local);
    const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    std::tm fields{};
    localtime_r(&seconds, &fields);
    // tm_gmtoff is the offset in seconds east of GMT for this instant, daylight saving included;
    // 3600 gives 60 minutes and -16200 gives -270.
    const long offsetMinutes = fields.tm_gmtoff / 60;
    const long magnitude = offsetMinutes < 0 ? -offsetMinutes : offsetMinutes;
    // The offset as sign and four digits, then ":" before its last two.
    std::string offset = fmt::format("{}{:02}{:02}", offsetMinutes < 0 ? '-' : '+', magnitude / 60, magnitude % 60);
    // Worked through: -270 minutes has magnitude 270, which is 4 hours and 30 minutes, giving
    // "-0430", and the colon before the last two characters makes it "-04:30"; 60 minutes ends as
    // "+01:00".
    offset.insert(offset.size() - 2, ":");
    return formatter.format(time) + offset;
}

}  // namespace noxa
