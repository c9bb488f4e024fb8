#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "viewer/session/Locked.h"
#include "viewer/session/SessionRecords.h"

namespace viewer {

// The facts of one remote session: launch values, the back end's lookup
// answer, the agent's capabilities, stage timings and inactivity settings.
// Filled on the main thread (lookup answers) and on the connection's queues
// (login); read from every queue.
//
// Thread safety: every field may be read and written from any thread.
// Numbers and flags are atomic; texts, dates, lists and the records are
// `Locked` and copied whole in and out, so a reader sees either the old or
// the new value of a field.
class ServerSessionData {
public:
    using Text = Locked<OptionalText>;
    using Date = Locked<std::optional<platform::WallTime>>;

    // `ServerPasswd` of the first server entry; "" without entries.
    std::string GetServerPasswd() const;
    // The request details of the customer request.
    RequestDetailsModel requestDetailsModel() const;

    // Device-management TLS checks are bypassed (lookup answer).
    std::atomic<bool> disableHFTLSCheck{false};
    // Agent capabilities and state from the login.
    std::atomic<bool> ClientSupportsChatPeerXMLMsgs{false};
    std::atomic<bool> ClientSupportsKeyboardMapping{false};
    std::atomic<bool> RequestedPrivileges{false};
    std::atomic<bool> RequestAdminPrivilegeDone{false};
    std::atomic<bool> PrivilegeElevation{false};
    std::atomic<bool> isService{false};
    std::atomic<bool> UserHasAdmin{false};
    std::atomic<bool> UACEnabled{false};
    std::atomic<bool> SupportsRemotePrinting{false};
    std::atomic<bool> RemoteSupportsClipboardPacketSplit{false};
    std::atomic<bool> serverSupportsServiceAutoDelayedStart{false};
    std::atomic<bool> sessionCipherAuth{false};
    std::atomic<bool> serverSupportsDiffieHellmanKeyExchange{false};
    std::atomic<bool> sessionECDHEKX{false};
    std::atomic<bool> serverHasEncryptedDisk{false};
    std::atomic<bool> sessionInactivityTimeoutChangeEnabled{false};

    // Durations in milliseconds.
    std::atomic<int32_t> ServerByIdWebQueryTime{0};
    std::atomic<int32_t> queryTime{0};
    std::atomic<int32_t> tcpConnectionTime{0};
    std::atomic<int32_t> connectionToAgentTime{0};
    std::atomic<int32_t> helloTime{0};
    std::atomic<int32_t> stage1Time{0};
    std::atomic<int32_t> stage2Time{0};
    std::atomic<int32_t> sessionStartTime{0};
    std::atomic<int32_t> clientReadyTime{0};
    // Seconds; 0 = no inactivity timeout.
    std::atomic<int32_t> sessionInactivityTimeout{0};
    // Seconds of the inactivity warning's countdown.
    std::atomic<int32_t> sessionInactivityAutoPauseTimeout{60};

    Text serverUID;
    // The identifier used with the gateway: `serverUID` until the lookup
    // answer names one.
    Text ServerID;
    Text RequestKey;
    Text RequestID;
    Text Timestamp;
    Text RequestSignature;
    Text ExternalSessionID;
    Text ExternalTaskID;
    Text TechName;
    Text DeviceName;
    Text SessionUniqueIdentifier;
    Text Username;
    Text LoginKey;
    Text ExternalBoxIP;
    Text TVScURL;
    Text P2PIpAddress;
    Text P2PPort;
    Text ViewerOnlineHelpURL;

    Locked<SessionPermissions> permissions;
    // Replaced at every lookup answer.
    Locked<CustomerRequestInfo> customerRequest;
    Locked<std::vector<ServerInfo>> servers;
    // The last lookup answer's survey settings; cleared when shown.
    Locked<std::optional<SessionSurveyData>> sessionSurveyData;

    // Starts of the gateway measurements and of the login stages.
    Date queryTimeStartDate;
    Date tcpConnectionTimeStartDate;
    Date connectionToAgentStartDate;
    Date helloStartDate;
    Date stage1StartDate;
    Date stage2StartDate;
    Date sessionStartDate;
    Date clientReadyStartDate;

    // Seconds over all the session's connections.
    std::atomic<uint64_t> totalSessionDuration{0};
    // Milliseconds of the current connection's effective connecting time.
    std::atomic<int64_t> connectionTime{0};
    // Milliseconds from the ready answer to the first screen image.
    std::atomic<double> FirstImageTime{0};

    Text ServerVersion;
    Text ProtocolVersion;
    Text InternalVersion;
    // The remote platform: 0 Windows, 1 macOS, 2 Linux.
    std::atomic<int64_t> sessionType{0};
    Text ComputerName;
    Text serverSupportedDiffieHellmanCurves{std::string()};
};

}  // namespace viewer
