#pragma once

#include <cstdint>
#include <string>

#include "console/backend/VuComServerComm.h"

namespace console {

// The technician's permissions that the console reads.
struct TechPermission {
    // The devices list is shown ("show_myComputers").
    bool MyPcsAvailable = false;
    bool ButtonHistoryAvailable = false;
    bool ButtonAdminAreaAvailable = false;
    bool ButtonInboxAvailable = false;
};

// The signed-in technician's session data, filled from the sign-in answer
// and kept by the application controller for the whole sign-in. Every
// back-end call carries its user name and login key.
//
// Threads: main thread only.
struct UserData : VuComServerCommUserDataProtocol {
    std::string username() const override { return Username; }
    void setUsername(std::string username) override { Username = std::move(username); }
    std::string loginKey() const override { return LoginKey; }
    void setLoginKey(std::string loginKey) override { LoginKey = std::move(loginKey); }

    bool CanAccessSessionHistory() const { return !SessionHistoryURL.empty(); }
    bool CanAccessTicketBox() const { return !TicketInboxURL.empty(); }
    bool canAccessOnlineTechnitians() const { return !onlineTechnitiansURL.empty(); }

    // The sign-in name.
    std::string Username;
    // "loginkey": a secret, never logged.
    std::string LoginKey;
    // "techname", the display name.
    std::string TechName;
    std::string TechID;
    // "channel": the push channel of the requests feed; never logged.
    std::string Channel;
    // "msg_subscription_key": the push service's subscribe key; never logged.
    std::string SubscriptionKey;
    TechPermission Permissions;
    // "time_format": the back end's date format; "time_offset": seconds
    // from GMT.
    std::string timeFormat;
    int64_t timeOffset = 0;
    std::string LiveChatSupportURL;    // "chat_bot_url"
    std::string SessionHistoryURL;     // "history_url"
    std::string TicketInboxURL;        // "ticket_inbox_url"
    std::string onlineTechnitiansURL;  // "online_techs_url"
    std::string AppSwitchURL;          // "app_switcher_url"
    std::string changePasswdURL;       // "changepasswdurl"
    std::string AdminAreaURL;          // "admin_area_link"
    // Typed at the older password sign-in; never logged.
    std::string password;
    // The sign-in answer never sets it.
    bool CanStartLiveSupportChat = false;
};

}  // namespace console
