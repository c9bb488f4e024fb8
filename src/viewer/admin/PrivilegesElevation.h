#pragma once

#include <memory>
#include <string_view>

#include "viewer/feature/PacketSender.h"

namespace viewer {

// Asks the agent to go on with administrator rights: either the remote user
// supplies the credentials (the request carries none) or the technician
// names an administrator account. Each request is one system-command record
// sent as a packet 8; the agent's answer is only logged by the connection,
// and the agent restarts with the new rights.
//
// Threads: any thread; it keeps no state beyond the session it sends on.
class PrivilegesElevation {
public:
    // Held weakly: once the session is gone, nothing is sent.
    explicit PrivilegesElevation(std::weak_ptr<PacketSender> connection) : connection_(std::move(connection)) {}

    // Command 4, the 12-byte record. False when no session takes it.
    bool RequestElevationWithoutCredentials() const;
    // Command 7 with the account's text (UTF-8 in, Windows-1252 on the
    // wire). False, with nothing sent, without a session or when either
    // text holds a character Windows-1252 cannot represent: the agent
    // would read other characters than the technician typed. The password
    // is never logged; the copies made here are wiped after the send.
    bool RequestElevationWithCredentials(std::string_view username, std::string_view password) const;

    // The first of the account's texts that Windows-1252 cannot represent,
    // which the technician is told of before anything is sent.
    enum class AccountField { None, UserName, Password };
    static AccountField unrepresentableField(std::string_view username, std::string_view password);

    // Whether a request can be confirmed: always for the remote user's
    // credentials; with the technician's only when both texts have content
    // (not blank).
    static bool canConfirm(bool technicianProvides, std::string_view username, std::string_view password);

private:
    const std::weak_ptr<PacketSender> connection_;
};

}  // namespace viewer
