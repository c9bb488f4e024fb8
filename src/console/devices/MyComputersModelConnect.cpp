// Connecting to a device and chatting with its user: one request each to
// the technician web service; a connect answer becomes a viewer launch, a
// chat answer a page for the delegate to open.

#include "console/backend/ComServerAnswer.h"
#include "console/common/NoxaLanguage.h"
#include "console/devices/MyComputersModel.h"
#include "console/launch/LaunchPayload.h"
#include "console/signin/UserData.h"
#include "noxautils/endpoints/NoxaEndpointsManager.h"
#include "noxautils/files/Bundle.h"
#include "noxautils/log/Log.h"
#include "noxautils/strings/Base64.h"
#include "noxautils/xml/NoxaXMLReader.h"
#include "platform/XmlElement.h"

namespace console {

namespace {

// Sent as the "version" parameter of every device request that deviceRequest builds.
constexpr const char* kDeviceRequestVersion = "3.99.99";
// Replaces the login key and the request key in the session arguments when
// CreateNewSessionArguments is called with hideKeys set.
constexpr const char* kHiddenKey = "<hidden>";

// The children of "request" and the record's fields they fill.
using RecordField = std::optional<std::string> ConnectToPcRequest::*;
// Drives readConnectAnswer: each child tag of a "request" element maps to the ConnectToPcRequest
// member it fills. Each tag is looked up on its own, so the order of entries does not matter, and
// a new field needs only one entry here.
constexpr std::pair<const char*, RecordField> kRequestFields[] = {
    {"id", &ConnectToPcRequest::_id},
    {"customername", &ConnectToPcRequest::customername},
    {"requeststate", &ConnectToPcRequest::requeststate},
    {"creationdate", &ConnectToPcRequest::creationdate},
    {"customeremail", &ConnectToPcRequest::customeremail},
    {"computername", &ConnectToPcRequest::computername},
    {"computerdomain", &ConnectToPcRequest::computerdomain},
    {"serverid", &ConnectToPcRequest::serverid},
    {"customernumber", &ConnectToPcRequest::customernumber},
    {"requestdescription", &ConnectToPcRequest::requestdescription},
    {"waitingtime", &ConnectToPcRequest::waitingtime},
    {"requestkey", &ConnectToPcRequest::requestkey},
};

}  // namespace

// Overwrites lastServerUID_ on every call, so it names only the most recent request. Builds the
// base info for the action code with done as its success block. The info is returned without being
// posted, so callers must pass it to post.
std::shared_ptr<NoxaComServerCommInfo> MyComputersModel::deviceRequest(const std::string& code, const std::string& uid,
                                                                       NoxaComServerCommInfo::Block done) {
    lastServerUID_ = uid;
    auto info = createBaseComServerWithAction(code, std::move(done));
    // The weak capture makes a failure that arrives after the model is destroyed do nothing
    // instead of calling into a dead object.
    info->failedBlock = [weak = weak_from_this()](const noxa::NoxaXMLReader& reader) {
        if (const auto self = weak.lock()) self->onPostError(reader);
    };
    info->comm->addParam("version", kDeviceRequestVersion);
    info->comm->addParam("server_uniqueid", uid);
    info->comm->addParam("console_type", "mac");
    info->comm->addParam("console_version", noxa::Bundle::appVersion());
    return info;
}

void MyComputersModel::connectToPC(const std::string& uid) {
    // Each answer launches with the UID of its own request, however many
    // are in flight.
    post(deviceRequest("0x0000010D", uid, [weak = weak_from_this(), uid](const noxa::NoxaXMLReader& reader) {
        if (const auto self = weak.lock()) self->processConnectToServerResponse(reader.xmlString(), uid);
    }));
}

// severName is captured by value and handed unchanged to the delegate together with the chat URL
// and token.
void MyComputersModel::chatToPC(const std::string& uid, const std::string& severName) {
    post(deviceRequest("0x00000700", uid, [weak = weak_from_this(), severName](const noxa::NoxaXMLReader& reader) {
        if (const auto self = weak.lock()) self->processChatToPCResponse(reader.xmlString(), severName);
    }));
}

// Builds a record from the answer. If the answer does not parse, only serverUID and IsApplet are
// set, and processConnectToServerResponse then rejects the record for its missing id. Example: an
// answer holding a single request element whose only child is an id element with text 42 gives _id
// "42" and leaves every other field empty.
LaunchRequest MyComputersModel::readConnectAnswer(const std::string& answer, const std::string& uid) {
    auto record = std::make_shared<ConnectToPcRequest>();
    // With several "request" elements the last one's texts stand.
    if (const auto top = platform::XmlElement::parse(answer)) {
        for (const auto& element : top->elementsForName("request")) {
            for (const auto& [tag, field] : kRequestFields) {
                const auto children = element.elementsForName(tag);
                // Only the first child with each tag is read. A tag missing from a later "request"
                // element leaves the value from an earlier one in place, so fields from two
                // elements can mix.
                if (!children.empty()) (*record).*field = children.front().stringValue();
            }
        }
    }
    record->serverUID = uid;
    record->IsApplet = false;
    return record;
}

// Returns nothing when the answer does not parse or has no chat_url under the top element. A
// missing token becomes an empty string instead of failing.
std::optional<MyComputersModel::ChatAnswer> MyComputersModel::readChatAnswer(const std::string& answer) {
    const auto top = platform::XmlElement::parse(answer);
    if (!top) return std::nullopt;
    const auto urls = top->elementsForName("chat_url");
    if (urls.empty()) return std::nullopt;
    const auto tokens = top->elementsForName("token");
    return ChatAnswer{urls.front().stringValue(), tokens.empty() ? std::string() : tokens.front().stringValue()};
}

std::string MyComputersModel::sessionNotStartedMessage(const std::string& answer) {
    std::string message = NoxaLocalizedString("session_could_not_be_started");
    const std::string backEnd = responseWithVariableValue(answer, "errormsg");
    // The server's errormsg is appended on its own line only if it has a non-blank character, so
    // an answer whose errormsg is "  \n" gives just the localized sentence.
    if (backEnd.find_first_not_of(" \t\r\n") != std::string::npos) message += "\n" + backEnd;
    return message;
}

void MyComputersModel::processConnectToServerResponse(const std::string& answer, const std::string& uid) {
    auto record = readConnectAnswer(answer, uid);
    // Without a request id the launcher starts nothing (the id names the
    // viewer's session and its key file): say so instead of staying silent.
    if (!record->_id || record->_id->find_first_not_of(" \t\r\n") == std::string::npos) {
        noxa::log::error("MyComputersModel::processConnectToServerResponse - no request id in the answer; "
                         "no viewer started for {}", uid);
        if (const auto delegate = delegate_.lock()) delegate->computersModelError(sessionNotStartedMessage(answer));
        return;
    }
    noxa::log::info("{}", CreateNewSessionArguments(*record));
    // request_ is still replaced below when no launcher is set; the failure is only logged.
    if (launcher_) {
        launcher_(record);
    } else {
        noxa::log::error("MyComputersModel::processConnectToServerResponse - nothing launches viewers");
    }
    noxa::log::info("Successfull request - Initialized ViewerController");
    // Keeps the last record that had an id; each later successful answer replaces it.
    request_ = std::move(record);
}

void MyComputersModel::processChatToPCResponse(const std::string& answer, const std::string& severName) {
    const auto chat = readChatAnswer(answer);
    if (!chat) {
        // The whole answer is logged, and the delegate is told nothing.
        noxa::log::error("Chat URL wasn't found: {}", answer);
        return;
    }
    noxa::log::info("Opening chat url");
    if (const auto delegate = delegate_.lock()) delegate->newChatRequestForURL(chat->url, severName, chat->token);
}

// Fills the context from the signed-in user, leaving those fields at their defaults when userData_
// is null, then adds the web service URL and the current language. The plain argument text is
// Base64-encoded with '=' padding and prefixed with the fixed switches.
std::string MyComputersModel::CreateNewSessionArguments(const ConnectToPcRequest& record, bool hideKeys) const {
    LaunchContext context;
    if (userData_) {
        context.username = userData_->Username;
        context.loginKey = hideKeys ? kHiddenKey : userData_->LoginKey;
        context.techName = userData_->TechName;
    }
    context.consoleWSURL = noxa::NoxaEndpointsManager::sharedInstance().consoleWSURL();
    context.language = NoxaLanguage::getCurrentLanguage();
    // Works on a copy, so hiding the key never changes the caller's record.
    ConnectToPcRequest shown = record;
    // The key is replaced only when present, so an absent request key stays absent instead of
    // showing the placeholder.
    if (hideKeys && shown.requestkey) shown.requestkey = kHiddenKey;
    const std::string plain = applicationLaunchArguments(shown, context);
    return "-is_noxa -cd " + noxa::base64Encode(noxa::bytesOf(plain), noxa::Base64Padding::Equals);
}

}  // namespace console
