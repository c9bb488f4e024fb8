#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "console/backend/VuComServerComm.h"
#include "console/signin/TechPermission.h"
#include "noxautils/security/SecretBytes.h"

namespace noxa {
class NoxaXMLReader;
}

namespace console {

// The signed-in technician's session data, filled from the login answer
// and kept by the application controller for the whole sign-in. Every
// back-end call carries its user name and login key. A plain record: texts
// start empty, flags false, integers 0, the permissions absent.
//
// The login key, device token, channel and subscribe key are credentials:
// never logged. The classic sign-in's password is held as secret bytes,
// wiped when the record (the session) ends and never copied.
//
// Threads: main thread only (every back-end answer arrives there).
struct UserData : VuComServerCommUserDataProtocol {
    UserData() = default;
    UserData(const UserData&) = delete;
    UserData& operator=(const UserData&) = delete;

    std::string username() const override { return Username; }
    void setUsername(std::string username) override { Username = std::move(username); }
    std::string loginKey() const override { return LoginKey; }
    void setLoginKey(std::string loginKey) override { LoginKey = std::move(loginKey); }

    // Fills the session fields of a successful login answer, in the order
    // each may rely on: login key and timers, permissions, the pages, the
    // channels, the technician, the chats and the account's time settings.
    // The change-password page and device token are the caller's, since
    // every answer carries them.
    void fillFromLoginAnswer(const noxa::NoxaXMLReader& reader);

    // A new record with the same session values and the same permissions
    // object; the password, the device token, the online-technicians page,
    // the live-chat page and the time settings are left at their defaults.
    std::shared_ptr<UserData> copy() const;

    // The tabs and buttons that a page's address turns on: the address
    // holds more than blanks.
    bool CanAccessTicketBox() const;
    bool CanAccessSessionHistory() const;
    bool canAccessOnlineTechnitians() const;

    // The sign-in name, set before the login request is sent.
    std::string Username;
    // Only the classic sign-in sets it.
    noxa::SecretBytes password;
    // "loginkey", the session key every call sends.
    std::string LoginKey;
    int32_t KeepAliveInterval = 0;  // "keepalivetimer", 30 when missing
    bool IsEndUser = false;         // "isEndUser"
    int32_t SecondsToExpireSession = 0;  // "secondstoexpire"
    bool CanAccessMyComputers = false;   // never sent
    std::string TechName;       // "techname", the display name
    std::string TechID;         // "techid"
    std::string TechEmail;      // "tech_email"
    std::string HelpDeskEmail;  // "hc_email"
    std::shared_ptr<TechPermission> Permissions;
    std::string TicketInboxURL;  // "ticket_inbox_url", entities decoded
    int32_t NumberOfTickets = 0;  // "ntickets"
    std::string DeferredSupportTicketsURL;  // "deferred_support_tickets_url"
    std::string LiveChatSupportURL;         // "chat_bot_url"
    std::string AdminAreaURL;               // "admin_area_link"
    std::string AppSwitchURL;               // "app_switcher_url"
    // "history_url", entities decoded and its period "3099099" shown as
    // "5000000".
    std::string SessionHistoryURL;
    std::string onlineTechnitiansURL;  // "online_techs_url", entities decoded
    bool HasIntranetWebchat = false;     // "has_intraweb_chat_status"
    int32_t IntraWebchatStatus = 0;      // "intraweb_chat_status"
    bool HasSupportPower = false;        // "has_supportpower"
    int32_t SupportPowerChatStatus = 0;  // "supportpower_chat_status"
    // "channel": the real-time channel of the request queue.
    std::string Channel;
    // "msg_subscription_key": the real-time service's subscribe key.
    std::string SubscriptionKey;
    // "techmessagechannel": the technician's own message channel.
    std::string TechMessageChannel;
    // Never sent by the back end.
    bool CanStartLiveSupportChat = false;
    int32_t SupportLiveChatStatus = 0;
    std::string changePasswdURL;  // "changepasswdurl", from every answer
    // "new_login_token", from every answer: the token the back end issued
    // for this user on this computer.
    std::optional<std::string> deviceToken;
    // "time_format" (PHP date notation, "Y/m/d H:i:s" when missing),
    // "time_zone" ("UTC" when missing; kept, not used) and "time_offset"
    // (seconds east of GMT).
    std::optional<std::string> timeFormat;
    std::optional<std::string> timeZone;
    int32_t timeOffset = 0;
};

}  // namespace console
