#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "noxautils/Bytes.h"
#include "viewer/session/ServerSessionData.h"

namespace viewer {

// What the agent's session information says it can do, for the features
// to read once the login is done.
struct AgentCapabilities {
    bool SupportsTrueColor = false;
    bool isPasswordManagerSupported = false;
    bool agentSupportsCopyPaste = false;
    bool SupportsVoIP = false;
    bool SupportsVideoChat = false;
    bool SupportsRemoteAudio = false;
    bool MissingAudioCaptureDriver = false;
    bool SupportsEnhancedFileLists = false;
    bool agentSupportsRegEdit = false;
    // The key for credential injection; nothing when the agent's text is
    // not base64.
    std::optional<noxa::Bytes> passwordManagerSecret;
};

// The agent's session information as the login keeps it: the capabilities
// for the features, and what the login itself still needs (the stream
// cipher offered, the frame signing salts, the key agreement's public keys
// and round counts). The agent's flags and facts and the permissions it
// sets go into the session's agent record.
struct SessionInformation {
    AgentCapabilities capabilities;
    // "true" marks a macOS or a Linux agent; any other text none.
    std::string is_mac;
    std::string is_linux;
    bool SupportsBitmapCache = false;
    bool SupportsImageFlowControl = false;
    bool AESSupported = false;
    // 0 until the agent names a size.
    int32_t AESKeySize = 0;
    bool aes_hmac_supported = false;
    // The signing salts of frames from the agent ("ass") and from the
    // viewer ("vss").
    std::string agentSigningSalt;
    std::string viewerSigningSalt;
    std::string agentEncKeyDHKXAgentPK;
    std::string viewerEncKeyDHKXAgentPK;
    int32_t agentEncKeyDerivRounds = 0;
    int32_t viewerEncKeyDerivRounds = 0;
};

// Reads the opened session information `info` of the agent's stage-1
// answer: publishes its flags, facts and permissions (starting from the
// session's current permissions) as the session's agent record and returns
// the rest. A tag that is absent clears its destination (a
// flag becomes false, a text "", a number 0), except where the table keeps
// the value it had. Credential injection is offered only to the launch
// flavours that use it.
SessionInformation applySessionInformation(std::string_view info, int64_t launchFlavour,
                                           ServerSessionData& session);

}  // namespace viewer
