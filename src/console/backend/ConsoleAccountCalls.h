#pragma once

namespace console {

// The technician web service's account calls that both console windows
// make (sign out, quit, support chat, log upload), the version every console
// call states, and the return code of success.
struct ConsoleAccountCalls {
    static constexpr const char* kLogoutAction = "0x00000002";
    static constexpr const char* kChatAction = "0x00000113";
    static constexpr const char* kSendLogAction = "0x0400";
    static constexpr const char* kVersion = "3.99.99";
    static constexpr const char* kSuccess = "0x00000001";
};

}  // namespace console
