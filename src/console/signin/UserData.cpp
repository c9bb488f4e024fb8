/*
 * Fills and copies the technician's session record. Filling reads one successful login answer
 * through the XML reader and builds a fresh permissions object; copying makes a new record sharing
 * that object; the access checks turn page addresses into tab switches. A record that was never
 * filled has no addresses and no permissions, so every check answers false.
 */
#include "console/signin/UserData.h"

#include "noxautils/strings/TextUtils.h"
#include "noxautils/xml/NoxaXMLReader.h"

namespace console {

namespace {

// The element's text with XML entities decoded, so "&amp;" in an address becomes "&"; missing
// gives "".
std::string unescapedValue(const noxa::NoxaXMLReader& reader, std::string_view tag) {
    return noxa::xmlSimpleUnescape(reader.stringValueForTag(tag, ""));
}

}  // namespace

void UserData::fillFromLoginAnswer(const noxa::NoxaXMLReader& reader) {
    LoginKey = reader.stringValueForTag("loginkey", "");
    // Only the keep-alive interval has a non-zero default; the other numbers fall back to 0.
    KeepAliveInterval = reader.intValueForTag("keepalivetimer", 30);
    SecondsToExpireSession = reader.intValueForTag("secondstoexpire", 0);
    // Each fill installs a new permissions object, so copies made before keep the previous one.
    Permissions = std::make_shared<TechPermission>(TechPermission::initWithXML(reader));
    SessionHistoryURL = unescapedValue(reader, "history_url");
    // The replacement runs after decoding, so it also catches the text when the answer held it
    // entity-encoded.
    noxa::replaceAll(SessionHistoryURL, "3099099", "5000000");
    onlineTechnitiansURL = unescapedValue(reader, "online_techs_url");
    // The admin-area, app-switcher and deferred-tickets addresses are kept as raw text, entities
    // not decoded.
    AdminAreaURL = reader.stringValueForTag("admin_area_link", "");
    AppSwitchURL = reader.stringValueForTag("app_switcher_url", "");
    SubscriptionKey = reader.stringValueForTag("msg_subscription_key", "");
    Channel = reader.stringValueForTag("channel", "");
    TechMessageChannel = reader.stringValueForTag("techmessagechannel", "");
    TechEmail = reader.stringValueForTag("tech_email", "");
    HelpDeskEmail = reader.stringValueForTag("hc_email", "");
    TechID = reader.stringValueForTag("techid", "");
    TechName = reader.stringValueForTag("techname", "");
    IsEndUser = reader.boolValueForTag("isEndUser", false);
    TicketInboxURL = unescapedValue(reader, "ticket_inbox_url");
    NumberOfTickets = reader.intValueForTag("ntickets", 0);
    DeferredSupportTicketsURL = reader.stringValueForTag("deferred_support_tickets_url", "");
    HasSupportPower = reader.boolValueForTag("has_supportpower", false);
    SupportPowerChatStatus = reader.intValueForTag("supportpower_chat_status", 0);
    HasIntranetWebchat = reader.boolValueForTag("has_intraweb_chat_status", false);
    IntraWebchatStatus = reader.intValueForTag("intraweb_chat_status", 0);
    LiveChatSupportURL = reader.stringValueForTag("chat_bot_url", "");
    // Defaults here mean the time settings always hold a value after a fill, though the fields are
    // optional.
    timeFormat = reader.stringValueForTag("time_format", "Y/m/d H:i:s");
    timeZone = reader.stringValueForTag("time_zone", "UTC");
    timeOffset = reader.intValueForTag("time_offset", 0);
}

std::shared_ptr<UserData> UserData::copy() const {
    // Built field by field because the record's copy constructor is deleted; the password is never
    // copied, so the secret lives in one record only.
    auto copy = std::make_shared<UserData>();
    copy->Username = Username;
    copy->LoginKey = LoginKey;
    copy->KeepAliveInterval = KeepAliveInterval;
    copy->IsEndUser = IsEndUser;
    copy->SecondsToExpireSession = SecondsToExpireSession;
    copy->CanAccessMyComputers = CanAccessMyComputers;
    copy->TechName = TechName;
    copy->TechID = TechID;
    copy->TechEmail = TechEmail;
    copy->HelpDeskEmail = HelpDeskEmail;
    // Pointer copy: both records see the same permissions object.
    copy->Permissions = Permissions;
    copy->TicketInboxURL = TicketInboxURL;
    copy->NumberOfTickets = NumberOfTickets;
    copy->DeferredSupportTicketsURL = DeferredSupportTicketsURL;
    copy->AdminAreaURL = AdminAreaURL;
    copy->AppSwitchURL = AppSwitchURL;
    copy->SessionHistoryURL = SessionHistoryURL;
    copy->HasIntranetWebchat = HasIntranetWebchat;
    copy->IntraWebchatStatus = IntraWebchatStatus;
    copy->HasSupportPower = HasSupportPower;
    copy->SupportPowerChatStatus = SupportPowerChatStatus;
    copy->Channel = Channel;
    copy->SubscriptionKey = SubscriptionKey;
    copy->TechMessageChannel = TechMessageChannel;
    copy->CanStartLiveSupportChat = CanStartLiveSupportChat;
    copy->SupportLiveChatStatus = SupportLiveChatStatus;
    copy->changePasswdURL = changePasswdURL;
    return copy;
}

// All three read the stored, already decoded addresses, so an empty answer element turns its tab
// off.
bool UserData::CanAccessTicketBox() const { return noxa::hasContent(TicketInboxURL); }
bool UserData::CanAccessSessionHistory() const { return noxa::hasContent(SessionHistoryURL); }
bool UserData::canAccessOnlineTechnitians() const { return noxa::hasContent(onlineTechnitiansURL); }

}  // namespace console
