// Connecting to a device (a viewer launched for the session the back end
// opens) and chatting with its user.

#include "console/devices/MyComputersModel.h"
#include "noxautils/files/Bundle.h"
#include "noxautils/log/Log.h"
#include "noxautils/xml/NoxaXMLReader.h"
#include "platform/XmlElement.h"

namespace console {

namespace {

constexpr const char* kConnectVersion = "3.99.99";

OptionalText requestChildText(const platform::XmlElement& element, std::string_view name) {
    const auto children = element.elementsForName(name);
    if (children.empty()) return std::nullopt;
    return children.front().stringValue();
}

}  // namespace

std::shared_ptr<NoxaComServerCommInfo> MyComputersModel::sessionRequest(
    const std::string& code, const OptionalText& uid,
    std::function<void(MyComputersModel&, const std::string& answer)> done) {
    const auto info = createBaseComServerWithAction(
        code, [weak = weak_from_this(), done = std::move(done)](const noxa::NoxaXMLReader& reader) {
            if (const auto self = weak.lock()) done(*self, reader.xmlString());
        });
    info->failedBlock = [weak = weak_from_this()](const noxa::NoxaXMLReader& reader) {
        if (const auto self = weak.lock()) self->onPostError(reader);
    };
    info->comm->addParam("version", kConnectVersion);
    info->comm->addParam("server_uniqueid", uid.value_or(""));
    info->comm->addParam("console_type", "mac");
    info->comm->addParam("console_version", noxa::Bundle::appVersion());
    lastServerUID_ = uid;
    return info;
}

void MyComputersModel::connectToPC(const OptionalText& uid) {
    post(sessionRequest(kConnectAction, uid, [uid](MyComputersModel& self, const std::string& answer) {
        self.processConnectToServerResponse(answer, uid);
    }));
}

void MyComputersModel::chatToPC(const OptionalText& uid, const std::string& serverName) {
    post(sessionRequest(kChatAction, uid, [serverName](MyComputersModel& self, const std::string& answer) {
        self.processChatToPCResponse(answer, serverName);
    }));
}

LaunchRequest MyComputersModel::launchRecordFromAnswer(const std::string& answer, const OptionalText& uid) {
    auto request = std::make_shared<ConnectToPcRequest>();
    if (const auto top = platform::XmlElement::parse(answer)) {
        for (const auto& element : top->elementsForName("request")) {
            request->_id = requestChildText(element, "id");
            request->customername = requestChildText(element, "customername");
            request->requeststate = requestChildText(element, "requeststate");
            request->creationdate = requestChildText(element, "creationdate");
            request->customeremail = requestChildText(element, "customeremail");
            request->computername = requestChildText(element, "computername");
            request->computerdomain = requestChildText(element, "computerdomain");
            request->serverid = requestChildText(element, "serverid");
            request->customernumber = requestChildText(element, "customernumber");
            request->requestdescription = requestChildText(element, "requestdescription");
            request->waitingtime = requestChildText(element, "waitingtime");
            request->requestkey = requestChildText(element, "requestkey");
        }
    }
    request->serverUID = uid;
    request->IsApplet = false;
    return request;
}

void MyComputersModel::processConnectToServerResponse(const std::string& answer, const OptionalText& uid) {
    auto request = launchRecordFromAnswer(answer, uid);
    // The launch text carries the technician's login key, so the log gets
    // only what names the session.
    noxa::log::info("MyComputersModel - connect answer for server {} request {}", request->serverid.value_or(""),
                    request->_id.value_or(""));
    if (launcher_) launcher_(request);
    noxa::log::info("Successfull request - Initialized ViewerController");
    request_ = std::move(request);
}

void MyComputersModel::processChatToPCResponse(const std::string& answer, const std::string& serverName) {
    const noxa::NoxaXMLReader reader(answer);
    std::string url;
    if (!reader.internalStringValueForTag("chat_url", &url, "")) {
        noxa::log::error("Chat URL wasn't found: {}", answer);
        return;
    }
    noxa::log::info("Opening chat url");
    const std::string token = reader.stringValueForTag("token", "");
    if (const auto delegate = delegate_.lock()) delegate->newChatRequestForURL(url, serverName, token);
}

}  // namespace console
