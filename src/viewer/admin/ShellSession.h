#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "noxautils/Bytes.h"
#include "viewer/feature/PacketSender.h"

namespace viewer {

// Who hears what the agent's shell reports: the command-line tab. Called on
// "system_shell_queue", in the order the replies arrived.
class ShellSessionListener {
public:
    virtual ~ShellSessionListener() = default;
    virtual void clearSystemShellOutput() = 0;
    // "normal", "powershell", or whatever the agent named.
    virtual void setShellType(const std::string& type) = 0;
    // Output to append, as the agent sent it (already decoded).
    virtual void HandleCmdOutputData(const std::string& text) = 0;
    virtual void setPowerShellInstalled(bool installed) = 0;
    virtual void setIsPowerShell5(bool isPowerShell5) = 0;
};

// What the welcome lines name: the launch flavour and whether the session
// is a background session.
struct ShellWelcomeFacts {
    int64_t flavour = 0;
    bool isQUIL = false;
};

// The session's side of the remote command line: opening and closing a
// shell on the agent, sending command lines, Ctrl+Break and scripts, asking
// whether PowerShell is installed, and reading the agent's replies. Every
// message is a short text tagged with the magic id of the shell opened
// last; replies are read as Windows-1252. One per connection.
//
// Outgoing messages are sent as they stand: a command line is not escaped
// (the agent runs exactly what was typed), a script is.
//
// A started message or output counts only under a magic id this session
// issued: anything else (no id, or one it never sent) is dropped, so that
// a stray start cannot mark a shell started that was never opened here.
// Output of an older shell of this session still shows.
//
// Threads: requests come from the main thread, replies on
// "system_shell_queue". The magic ids and the listener are guarded by
// `mutex_`; the started flag is atomic. The listener is called without the
// lock.
class ShellSession {
public:
    static constexpr uint32_t kOpen = 272;
    static constexpr uint32_t kCommand = 274;
    static constexpr uint32_t kClose = 275;
    static constexpr uint32_t kPowerShell = 276;

    static constexpr std::string_view kNormalShell = "normal";
    static constexpr std::string_view kPowerShellShell = "powershell";

    ShellSession(std::weak_ptr<PacketSender> session, std::function<ShellWelcomeFacts()> facts,
                 std::function<std::string(const std::string&)> text);

    void setListener(std::weak_ptr<ShellSessionListener> listener);

    // Requests; each goes out at once, none waits for an answer.
    void initializeRmtSysShellCmd(const std::string& shellType);
    void closeRmtSysShellCmd();
    void sendCommandLine(const std::string& text);
    void sendShellCtrlBreak();
    // The extension is accepted for the caller's sake and not used.
    void sendScript(const std::string& text, const std::string& extension);
    void sendQueryPowerShellInstalled();

    bool isShellStarted() const { return shellStarted_.load(); }
    void setIsShellStarted(bool started) { shellStarted_.store(started); }
    std::string latestMagicId() const;

    // One reply of the agent (272, 274 or 276).
    void HandleNewSystemShellPacket(uint32_t type, noxa::ByteView data);

    // The product the welcome line names.
    static std::string productName(const ShellWelcomeFacts& facts);
    // Whether a reported PowerShell version is 5 or later: its first
    // dot-separated part read as an integer is above 4.
    static bool isPowerShell5Version(const std::optional<std::string>& version);
    // The value of an element of a reply, unescaped; nothing when the
    // element is absent. The element is found in the reply as sent, so an
    // escaped closing tag inside the value stays part of it.
    static std::optional<std::string> element(std::string_view reply, std::string_view name);

private:
    void send(uint32_t type, std::string_view text) const;
    void addEvent(uint32_t event, const std::string& text) const;
    std::shared_ptr<ShellSessionListener> listener() const;
    // Whether the reply carries a magic id that this session issued.
    bool isOwnShell(std::string_view reply) const;
    void handleStarted(std::string_view reply, ShellSessionListener* to);

    const std::weak_ptr<PacketSender> session_;
    const std::function<ShellWelcomeFacts()> facts_;
    const std::function<std::string(const std::string&)> text_;
    mutable std::mutex mutex_;
    std::string latestMagicId_;
    // Every id opened so far; one per open the technician asked for.
    std::vector<std::string> issuedMagicIds_;
    std::weak_ptr<ShellSessionListener> listener_;
    std::atomic<bool> shellStarted_{false};
};

}  // namespace viewer
