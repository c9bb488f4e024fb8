/*
 * Handles a remote session's chat channel in both directions. HandleNewChatPacket decodes each
 * incoming packet by its type, forwards the text to the panel, updates the session's agent values
 * or the stored model info, and logs a session event. Hidden messages carry XML-like flags, and
 * every blocking flag present is answered with a hidden message that reports the panel's decision.
 * Outgoing messages are built by ChatMessageBuilder from the peer facts and sent through a weakly
 * held PacketSender. The mutex guards the sender, the model info and the quick dashboard record;
 * customer-detail posts answer through a callback that runs only while the model exists.
 */
#include "viewer/chat/ChatModel.h"

#include <array>

#include "noxautils/log/Log.h"
#include "noxautils/strings/TextEncoding.h"
#include "noxautils/strings/TextUtils.h"
#include "noxautils/xml/TextScan.h"
#include "noxautils/xml/VuSimpleXML.h"
#include "noxautils/xml/XmlElementTags.h"
#include "viewer/chat/ChatRules.h"
#include "viewer/feature/PacketSender.h"
#include "viewer/feature/SessionEventCodes.h"
#include "viewer/session/ServerSessionData.h"

namespace viewer {

namespace log = noxa::log;
using noxa::VuSimpleXML;

namespace {

// Chat packet type codes, matched by HandleNewChatPacket and used as the type of outgoing packets.
constexpr uint32_t kPlainChat = 96;
constexpr uint32_t kTyping = 97;
constexpr uint32_t kStoppedTyping = 98;
constexpr uint32_t kNickname = 99;
constexpr uint32_t kSystemInfo = 101;
constexpr uint32_t kHidden = 102;
constexpr uint32_t kXmlChat = 105;
// Agents from this internal version read the newer message body.
constexpr int64_t kNewerAgentVersion = 45000;

// One blocking element, in the order the message is read, with its events.
struct BlockingElement {
    // The element's name in the hidden message, also used to echo the decision back.
    const char* name;
    const char* defaultValue;
    // The feature code passed to the panel's HandleTabBlock.
    int32_t feature;
    // Logged when the panel reports the feature blocked; unblockedEvent is logged otherwise.
    uint32_t blockedEvent;
    uint32_t unblockedEvent;
};

// applyBlocking reads these in this order, so the events and replies go out in this order too.
constexpr std::array kBlockingElements = {
    BlockingElement{"REMOTE_DESKTOP_BLOCKED", "", ChatModel::kRemoteDesktop, SessionEventCodes::REMOTE_DESKTOP_BLOCKED,
                    SessionEventCodes::REMOTE_DESKTOP_UNBLOCKED},
    BlockingElement{"SYSTEM_SHELL_BLOCKED", "NO", ChatModel::kSystemShell, SessionEventCodes::COMMAND_LINE_BLOCKED,
                    SessionEventCodes::COMMAND_LINE_UNBLOCKED},
    BlockingElement{"FILE_TRANSFER_BLOCKED", "NO", ChatModel::kFileTransfer, SessionEventCodes::FILE_TRANSFER_BLOCKED,
                    SessionEventCodes::FILE_TRANSFER_UNBLOCKED},
    BlockingElement{"SYSTEM_INFO_BLOCKED", "NO", ChatModel::kSystemInformation, SessionEventCodes::SYSTEM_INFO_BLOCKED,
                    SessionEventCodes::SYSTEM_INFO_UNBLOCKED},
    BlockingElement{"VIDEO_RECORDING_BLOCKED", "NO", ChatModel::kVideoRecording, SessionEventCodes::RECORDING_BLOCKED,
                    SessionEventCodes::RECORDING_UNBLOCKED},
    BlockingElement{"REMOTE_REGISTRY_BLOCKED", "NO", ChatModel::kRemoteRegistry, SessionEventCodes::REGISTRY_BLOCKED,
                    SessionEventCodes::REGISTRY_UNBLOCKED},
};

std::string decoded(noxa::ByteView payload, noxa::TextEncoding encoding) {
    // An undecodable payload becomes an empty string instead of an error, so the handlers carry on
    // with empty text.
    return noxa::decodeText(payload, encoding).value_or("");
}

// A text read as a boolean: after leading blanks, true when it begins with
// "Y", "y", "T", "t" or a digit 1 to 9.
bool readsAsTrue(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t");
    // Blank text reads as false; for example " YES" reads as true, and "0" and "NO" read as false.
    if (first == std::string_view::npos) return false;
    const char c = text[first];
    return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

// Text that does not scan as an integer counts as 0.
int64_t integerValue(const std::string& text) { return noxa::scanInteger<int64_t>(text).value_or(0); }

// The element's value when its name occurs anywhere in the text.
std::optional<std::string> byName(const std::string& text, const char* name, const char* defaultValue) {
    // A plain substring check, so the name inside another element's value also counts;
    // FindVariableString's own result is ignored.
    if (text.find(name) == std::string::npos) return std::nullopt;
    std::string value;
    VuSimpleXML::FindVariableString(text, name, value, defaultValue, false);
    return value;
}

// The element's value when the element itself is present.
std::optional<std::string> whenPresent(const std::string& text, const char* name, const char* defaultValue) {
    std::string value;
    // Unlike byName, presence is decided by FindVariableString's result.
    if (!VuSimpleXML::FindVariableString(text, name, value, defaultValue, false)) return std::nullopt;
    return value;
}

quickdash::Text childText(const platform::XmlElement& element, const char* name) {
    const auto children = element.elementsForName(name);
    // A missing child gives nullopt; when there are several, only the first counts.
    if (children.empty()) return std::nullopt;
    return children.front().stringValue();
}

}  // namespace

ChatModel::ChatModel(Services services, ChatModelPanel* panel)
    : services_(std::move(services)), panel_(panel), sender_(services_.sender),
      self_(std::make_shared<ChatModel*>(this)) {}

void ChatModel::SetVuConnection(std::weak_ptr<PacketSender> sender) {
    std::lock_guard lock(mutex_);
    sender_ = std::move(sender);
}

std::shared_ptr<const VornChatModelInfo> ChatModel::modelInfo() const {
    std::lock_guard lock(mutex_);
    return modelInfo_;
}

void ChatModel::setModelInfo(std::shared_ptr<const VornChatModelInfo> info) {
    std::lock_guard lock(mutex_);
    modelInfo_ = std::move(info);
}

void ChatModel::addEvent(uint32_t type, const std::string& text) {
    // The sender is taken under the mutex but used after releasing it, so the call itself runs
    // unlocked; if the sender is gone, the event is dropped without notice.
    std::shared_ptr<PacketSender> sender;
    {
        std::lock_guard lock(mutex_);
        sender = sender_.lock();
    }
    if (sender) sender->addSessionEvent(type, text, 0);
}

// MARK: - Receiving

void ChatModel::HandleNewChatPacket(uint32_t type, noxa::ByteView payload) {
    switch (type) {
    case kPlainChat:
    case kXmlChat: {
        const auto info = modelInfo();
        // UTF-8 is used only for a macOS peer that has the non-legacy encoding flag; every other
        // case, including no model info yet, decodes as Windows-1252.
        const bool unicode = info && info->nonLegacyEncodingVersion && info->connectionOS == VornChatModelInfo::kMacOS;
        const auto encoding = unicode ? noxa::TextEncoding::UTF8 : noxa::TextEncoding::WindowsCP1252;
        const std::string text = decoded(payload, encoding);
        log::info("ChatModel::HandleNewChatPacket - CHAT MESSAGE: {}", text);
        log::info("ChatModel::HandleNewChatPacket - CHAT MESSAGE ENCODING: {}", static_cast<unsigned long>(encoding));
        std::string nickname;
        std::string message = text;
        // For XML chat, the name and msg elements replace the nickname and the shown text; plain
        // chat shows the whole text with no nickname.
        if (type == kXmlChat) {
            VuSimpleXML::FindVariableString(text, "name", nickname, "", false);
            if (nickname == "user_default") nickname = "other tech";
            VuSimpleXML::FindVariableString(text, "msg", message, "", false);
        }
        if (panel_) panel_->HandleNewChatMsg(message, ChatModelPanel::kPeerLine, nickname);
        // The event logs the whole decoded text, XML included, not only the shown message.
        addEvent(type == kPlainChat ? SessionEventCodes::CHAT_MESSAGE_FROM_REMOTE_USER
                                    : SessionEventCodes::CHAT_MESSAGE_FROM_TECHNICIAN,
                 text);
        return;
    }
    case kTyping:
    case kStoppedTyping:
        if (panel_) panel_->HandleRemoteUserIsTypingMsg(type == kTyping);
        return;
    case kNickname: {
        log::info("ChatModel::HandleNewChatPacket - Got nickname....");
        const std::string text = decoded(payload, noxa::TextEncoding::ASCII);
        std::string nickname = text;
        // Only agents that support XML peer messages have a name element read; others use the
        // whole text as the nickname.
        const bool xml = services_.session && services_.session->agent()->ClientSupportsChatPeerXMLMsgs;
        std::string named;
        if (xml && VuSimpleXML::matchTag(text, "name").value) {
            VuSimpleXML::FindVariableString(text, "name", named, "", false);
            nickname = named;
        }
        log::info("ChatModel::HandleNewChatPacket - Nickname: {}", nickname);
        // An empty nickname falls back to the language lookup's unnamed-peer text when a lookup is
        // provided.
        if (nickname.empty() && services_.language) nickname = services_.language(chat_rules::kUnnamedPeerKey);
        if (panel_) panel_->HandleChatPeerNickname(nickname);
        // Each nickname packet counts one more peer; SendMessage reads this count to choose the
        // format, and a connected-tech count in a hidden message overwrites it.
        ++currentPeerCount_;
        return;
    }
    case kSystemInfo: {
        const std::string text = decoded(payload, noxa::TextEncoding::WindowsCP1252);
        std::shared_ptr<const VornChatModelInfo> info = VornChatModelInfo::infoWithNetworkPacket(text);
        {
            std::lock_guard lock(mutex_);
            // A full info packet replaces the stored info. Otherwise an existing info is copied
            // and patched, so readers holding the shared const info see no change. With neither,
            // the info stays null.
            if (info) {
                modelInfo_ = info;
            } else if (modelInfo_) {
                auto updated = std::make_shared<VornChatModelInfo>(*modelInfo_);
                updated->updateWithPacket(text);
                modelInfo_ = updated;
            }
            // Reads back what is now stored, so the log below shows the info after this update.
            info = modelInfo_;
        }
        log::info("ChatModel::HandleNewChatPacket - SYSTEM MODEL INFO: {}", info ? info->description() : "");
        if (panel_) panel_->HandleSysInfoMsg(text);
        log::info("ChatModel::HandleNewChatPacket - PCK_CHAT_SYS_INFO_MESSAGE: {}", text);
        if (panel_) panel_->HandleNewChatMsg(text, ChatModelPanel::kSystemInfoLine, "");
        addEvent(SessionEventCodes::CHAT_SYSTEM_INFO, text);
        return;
    }
    case kHidden:
        handleNewHiddenMessage(decoded(payload, noxa::TextEncoding::WindowsCP1252));
        return;
    default:
        log::info("ChatModel::HandleNewChatPacket - Unknow chat packet type: {}", type);
        return;
    }
}

void ChatModel::handleNewHiddenMessage(const std::string& text) {
    const auto& session = services_.session;
    // Each element is checked on its own, so one hidden message can carry several flags; the order
    // here sets the order of panel calls and events.
    if (const auto value = byName(text, "USER_HAS_ADMIN_PRIVILEGES", "FALSE"); value && session) {
        // Any value other than exactly "FALSE" counts as admin, so the case of the letters
        // matters.
        session->updateAgent([admin = *value != "FALSE"](AgentValues& agent) { agent.UserHasAdmin = admin; });
    }
    if (const auto value = byName(text, "UAC_ENABLED", "FALSE"); value && session) {
        session->updateAgent([uac = *value != "FALSE"](AgentValues& agent) { agent.UACEnabled = uac; });
    }
    if (const auto value = byName(text, "APPLET_CLOSED_BY_CLIENT", "FALSE"); value && *value == "TRUE" && panel_) {
        panel_->HandleAppletClosedMsg();
    }
    if (const auto value = byName(text, "PRIVILEGE_ELEVATION_GRANTED", "FALSE"); value && session) {
        // Granted only on exactly "TRUE"; anything else also clears the admin flag that may have
        // been set above from the same message.
        session->updateAgent([granted = *value == "TRUE"](AgentValues& agent) {
            agent.PrivilegeElevation = granted;
            agent.RequestAdminPrivilegeDone = granted;
            agent.UserHasAdmin = granted;
        });
    }
    if (const auto value = byName(text, "QUICK_DASHBOARD_INFORMATION", "")) {
        log::info("ChatModel::handleNewHiddenMessage - Received QuickDashBoard...");
        // An empty dashboard value is logged but not passed to the panel.
        if (!value->empty() && panel_) panel_->HandleQuickDashXML(*value);
    }
    // This check looks for the opening tag itself, not just the name.
    if (text.find("<CONNECTED_TECH_COUNT>") != std::string::npos) {
        std::string value;
        VuSimpleXML::FindVariableString(text, "CONNECTED_TECH_COUNT", value, "", false);
        if (!value.empty()) {
            // A count that does not scan becomes 0, which also resets currentPeerCount_ to 0.
            const auto count = static_cast<int32_t>(noxa::scanInteger<int32_t>(value).value_or(0));
            if (panel_) panel_->SetTechniciansCount(count);
            currentPeerCount_ = count;
            log::info("ChatModel::handleNewHiddenMessage - Connected tech count: {}", value);
        }
    }
    applyBlocking(text);
    if (const auto value = whenPresent(text, "DOWNLOAD_REMOTE_FILE", ""); value && panel_) {
        panel_->HandleDownloadRemoteFileRequest(*value);
    }
    if (const auto value = whenPresent(text, "PRINT_REMOTE_FILE", ""); value && panel_) {
        panel_->HandlePrintRemoteFileRequest(*value);
    }
    if (const auto value = whenPresent(text, "REMOTE_KEYBOARD_INFO", "")) {
        std::string layout;
        // The layout is read from inside the REMOTE_KEYBOARD_INFO value and handed on only when it
        // is found and the callback exists.
        if (VuSimpleXML::FindVariableString(*value, "layout", layout, "", false) && services_.addRemoteKeyboardLayout) {
            services_.addRemoteKeyboardLayout(layout);
        }
    }
}

void ChatModel::applyBlocking(const std::string& text) {
    for (const auto& element : kBlockingElements) {
        const auto value = whenPresent(text, element.name, element.defaultValue);
        if (!value) continue;
        // Without a panel nothing can be blocked, so every element that is present reports
        // unblocked.
        const bool blocked = panel_ ? panel_->HandleTabBlock(element.feature, readsAsTrue(*value)) : false;
        addEvent(blocked ? element.blockedEvent : element.unblockedEvent, "");
        const std::string name = element.name;
        // Echoes the decision, for example <SYSTEM_SHELL_BLOCKED>1</SYSTEM_SHELL_BLOCKED> when the
        // panel blocked the feature.
        SendHiddenMsg("<" + name + ">" + (blocked ? "1" : "0") + "</" + name + ">");
    }
}

// MARK: - Sending

ChatPeerFacts ChatModel::peerFacts() const {
    ChatPeerFacts facts;
    // Without a session the facts keep their default values.
    if (!services_.session) return facts;
    const auto agent = services_.session->agent();
    facts.protocolVersion = agent->ProtocolVersion.value_or("");
    facts.supportsXmlPeerMessages = agent->ClientSupportsChatPeerXMLMsgs;
    facts.username = services_.session->launch()->Username.value_or("");
    return facts;
}

bool ChatModel::send(int32_t type, const std::string& text, const std::string& nickname) {
    // The facts are read on each send, so a change in the session takes effect with the next
    // message.
    auto packet = ChatMessageBuilder::build(type, text, nickname, peerFacts());
    // No packet is built when the text cannot be encoded; then nothing is sent and false is
    // returned.
    if (!packet) {
        log::error("ChatModel::send - Exception: chat packet {} holds text Windows-1252 cannot carry", type);
        return false;
    }
    std::shared_ptr<PacketSender> sender;
    {
        std::lock_guard lock(mutex_);
        sender = sender_.lock();
    }
    // True only means the packet was handed to a live sender.
    if (!sender) return false;
    sender->sendPacketWithType(packet->type, std::move(packet->payload));
    return true;
}

bool ChatModel::SendMessage(const std::string& text, const std::string& techName) {
    // Empty text sends nothing and logs no event.
    if (text.empty()) return false;
    const int64_t version =
        services_.session ? integerValue(services_.session->agent()->InternalVersion.value_or("")) : 0;
    bool sent = false;
    // There are three formats. Older agents with fewer than two peers get plain text. Older agents
    // with more peers get name and msg elements, for example version 44999 with two peers sends
    // <name>tech</name><msg>hi</msg>. Agents at 45000 or above get id, user, name and msg
    // elements.
    if (version < kNewerAgentVersion && currentPeerCount_ < 2) {
        sent = send(static_cast<int32_t>(kPlainChat), text, techName);
    } else if (version < kNewerAgentVersion) {
        const std::string body = techName.empty() ? "<name>(other tech)</name><msg>" + text + "</msg>"
                                                  : "<name>" + techName + "</name><msg>" + text + "</msg>";
        sent = send(static_cast<int32_t>(kXmlChat), body, techName);
    } else {
        // The newest body takes both names from the launch data; techName only reaches the
        // builder.
        const std::string username =
            services_.session ? services_.session->launch()->Username.value_or("") : std::string();
        const std::string tech = services_.session ? services_.session->launch()->TechName.value_or("") : std::string();
        const std::string body = "<id>" + ChatMessageBuilder::messageIdentifier() + "</id><user>" + username +
                                 "</user><name>" + tech + "</name><msg>" + text + "</msg>";
        sent = send(static_cast<int32_t>(kXmlChat), body, techName);
    }
    // The sent event is logged only after a successful send.
    if (sent) addEvent(SessionEventCodes::CHAT_MESSAGE_SENT, text);
    return sent;
}

bool ChatModel::SendUserIsTyping(bool typing, const std::string& techName) {
    return send(static_cast<int32_t>(typing ? kTyping : kStoppedTyping), "", techName);
}

bool ChatModel::SendChatPeerNickname(const std::string& nickname) {
    // The nickname is used both as the packet text and as the builder's nickname.
    return send(static_cast<int32_t>(kNickname), nickname, nickname);
}

bool ChatModel::SendHiddenMsg(const std::string& text) { return send(static_cast<int32_t>(kHidden), text, ""); }

void ChatModel::SendChatEventStart() { addEvent(SessionEventCodes::CHAT_START, ""); }

void ChatModel::SendQuickDashEvent(const std::string& xml) { addEvent(SessionEventCodes::QUICK_DASHBOARD_INFO, xml); }

// MARK: - Quick dashboard

QuickDashboard ChatModel::readQuickDashboard(const std::string& xml) {
    QuickDashboard record;
    // Oversized documents are refused before parsing and give an empty record.
    if (xml.size() > kMaxQuickDashXml) {
        log::error("ChatModel::ProcessQuickDashXML - Document of {} bytes is over {}", xml.size(), kMaxQuickDashXml);
        return record;
    }
    const auto root = noxa::safe_elementFromXMLString(xml, "ChatModel::ProcessQuickDashXML");
    if (!root) return record;
    // A later os element overwrites an earlier one, while the list sections below append across
    // every container they appear in.
    for (const auto& os : root->elementsForName("os")) {
        record.so = quickdash::SO{childText(os, "n"),   childText(os, "bn"),  childText(os, "csd"),
                                  childText(os, "x64"), childText(os, "cn"),  childText(os, "mjv"),
                                  childText(os, "mnv")};
        // Newer than Windows 7: 6.2 and up, or any later major version.
        const std::string major = record.so.mjv.value_or("");
        const std::string minor = record.so.mnv.value_or("");
        // Both parts must be present, and a part that does not scan counts as 0; for example 6.1
        // stays false, while 6.2 and 10.0 set the flag.
        if (!major.empty() && !minor.empty()) {
            const int64_t mjv = integerValue(major);
            const int64_t mnv = integerValue(minor);
            if (mjv > 6 || (mjv == 6 && mnv >= 2)) record.IsHigherThan7 = true;
        }
    }
    for (const auto& cpus : root->elementsForName("cpus")) {
        for (const auto& cpu : cpus.elementsForName("cpu")) {
            record.cpus.cpus.push_back(quickdash::CPU{childText(cpu, "n"), childText(cpu, "d"), childText(cpu, "mc"),
                                                      childText(cpu, "cc"), childText(cpu, "cl"), childText(cpu, "ar"),
                                                      childText(cpu, "pc"), childText(cpu, "lc")});
        }
    }
    for (const auto& memory : root->elementsForName("memory")) {
        record.ram = quickdash::RAM{childText(memory, "tpm"), childText(memory, "fpm"), childText(memory, "upm"),
                                    childText(memory, "tvm"), childText(memory, "fvm"), childText(memory, "uvm")};
    }
    for (const auto& adapters : root->elementsForName("netadapters")) {
        for (const auto& adapter : adapters.elementsForName("netad")) {
            record.networks.networks.push_back(quickdash::Network{childText(adapter, "n"), childText(adapter, "mac")});
        }
    }
    for (const auto& drives : root->elementsForName("drvs")) {
        for (const auto& drive : drives.elementsForName("drv")) {
            record.drives.drives.push_back(quickdash::Drive{childText(drive, "d"), childText(drive, "t"),
                                                            childText(drive, "ft"), childText(drive, "ts"),
                                                            childText(drive, "fs")});
        }
    }
    return record;
}

std::shared_ptr<const QuickDashboard> ChatModel::ProcessQuickDashXML(const std::string& xml) {
    // Parsing runs outside the lock and only the swap of quickDash_ is guarded; readers keep any
    // record they already hold.
    auto record = std::make_shared<const QuickDashboard>(readQuickDashboard(xml));
    std::lock_guard lock(mutex_);
    quickDash_ = record;
    return record;
}

bool ChatModel::IsHigherThan7() const {
    std::lock_guard lock(mutex_);
    // False until a dashboard has been processed.
    return quickDash_ && quickDash_->IsHigherThan7;
}

// MARK: - Request details

ChatDetailsPoster::Fields ChatModel::detailsFields(const ServerSessionData& session, const std::string& name,
                                                   const std::string& email, const std::string& number,
                                                   const std::string& computerName, const std::string& computerDomain,
                                                   const std::string& problemDescription, const std::string& notes,
                                                   const std::string& loginKey) {
    // The fixed fields come first in this order, followed by each non-empty detail in the order of
    // the table below.
    ChatDetailsPoster::Fields fields = {
        {"username", session.launch()->Username.value_or("")},
        {"loginkey", loginKey},
        {"idrequest", session.RequestID().value_or("")},
        {"action", "save_request"},
    };
    // Pointers into the arguments, valid only during this call.
    const std::pair<const char*, const std::string*> details[] = {
        {"customername", &name},           {"customeremail", &email},           {"customernumber", &number},
        {"computername", &computerName},   {"computerdomain", &computerDomain}, {"requestdescription", &problemDescription},
        {"notes", &notes},
    };
    for (const auto& [key, value] : details) {
        if (!value->empty()) fields.emplace_back(key, *value);
    }
    return fields;
}

void ChatModel::saveCustomerDetails(const std::string& name, const std::string& email, const std::string& number,
                                    const std::string& computerName, const std::string& computerDomain,
                                    const std::string& problemDescription, const std::string& notes,
                                    const std::string& loginKey) {
    // Without a poster or a session nothing is posted, and the panel gets no result.
    if (!services_.poster || !services_.session) return;
    // Save numbers start at 1 and grow by one on each call.
    const uint64_t save = ++currentSave_;
    services_.poster->post(
        services_.comserverURL, kSavePage, preferredComServerPort_,
        detailsFields(*services_.session, name, email, number, computerName, computerDomain, problemDescription, notes,
                      loginKey),
        [weak = std::weak_ptr<ChatModel*>(self_), save](const ChatDetailsPoster::Answer& answer) {
            // Returns at once if the model was destroyed before the answer arrived.
            const auto held = weak.lock();
            if (!held) return;
            ChatModel& model = **held;
            // A preferred port is kept even from a stale answer, and the next post uses it.
            if (answer.preferredPort != 0) model.preferredComServerPort_ = answer.preferredPort;
            // Only the latest save reports; an earlier one's answer came late.
            if (save != model.currentSave_) return;
            if (answer.failed) {
                log::info("ChatModel::VuComServerCommRequestFailed - Failed to save request details: {}",
                          answer.responseCode);
                if (model.panel_) model.panel_->HandleSaveCustomerDetailsResult(false);
                return;
            }
            // An empty answer that did not fail reports nothing to the panel.
            if (answer.text.empty()) return;
            std::string result;
            VuSimpleXML::FindVariableString(answer.text, "result", result, "", false);
            // Only a result element equal to "1" counts as saved; anything else reports failure.
            if (model.panel_) model.panel_->HandleSaveCustomerDetailsResult(result == "1");
        });
}

}  // namespace viewer
