#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "viewer/session/Published.h"
#include "viewer/session/SessionRecords.h"

namespace viewer {

// What the launch gave: the link's or the direct session's values.
struct LaunchValues {
    OptionalText serverUID;
    OptionalText RequestKey;
    OptionalText RequestID;
    OptionalText Timestamp;
    OptionalText RequestSignature;
    OptionalText ExternalSessionID;
    OptionalText ExternalTaskID;
    OptionalText TechName;
    OptionalText DeviceName;
    OptionalText Username;
    OptionalText LoginKey;
    OptionalText ExternalBoxIP;
    OptionalText TVScURL;
    OptionalText P2PIpAddress;
    OptionalText P2PPort;
    // A background session of the monitoring product.
    bool IsQUIL = false;
    // When `RequestKey` and `RequestID` were set (`ServerSessionData::nextStamp`).
    uint64_t requestStamp = 0;
    // The whole permission set as the launch's permission words left it.
    SessionPermissions permissions;
    uint64_t permissionsStamp = 0;
};

// What the back end's lookup answer gave.
struct LookupValues {
    // Device-management TLS checks are bypassed.
    bool disableHFTLSCheck = false;
    // The identifier used with the gateway: the launch's `serverUID` unless
    // the answer names one.
    OptionalText ServerID;
    // The launch's request key and ID as the answer left them.
    OptionalText RequestKey;
    OptionalText RequestID;
    uint64_t requestStamp = 0;
    OptionalText SessionUniqueIdentifier;
    OptionalText ViewerOnlineHelpURL;
    // The whole permission set as the answer left it.
    SessionPermissions permissions;
    uint64_t permissionsStamp = 0;
    CustomerRequestInfo customerRequest;
    std::vector<ServerInfo> servers;
    // Cleared when shown.
    std::optional<SessionSurveyData> sessionSurveyData;
};

// What the login learnt of the agent: its capabilities and state, and the
// permissions its session information sets.
struct AgentValues {
    bool ClientSupportsChatPeerXMLMsgs = false;
    bool ClientSupportsKeyboardMapping = false;
    bool RequestedPrivileges = false;
    bool RequestAdminPrivilegeDone = false;
    bool PrivilegeElevation = false;
    bool isService = false;
    bool UserHasAdmin = false;
    bool UACEnabled = false;
    bool SupportsRemotePrinting = false;
    bool RemoteSupportsClipboardPacketSplit = false;
    bool serverSupportsServiceAutoDelayedStart = false;
    bool sessionCipherAuth = false;
    bool serverSupportsDiffieHellmanKeyExchange = false;
    bool sessionECDHEKX = false;
    bool serverHasEncryptedDisk = false;
    // The agent sends pictures of its monitors, which the monitors button
    // needs.
    bool SupportsMonitorPreview = false;
    OptionalText ServerVersion;
    OptionalText ProtocolVersion;
    OptionalText InternalVersion;
    // The remote platform: 0 Windows, 1 macOS, 2 Linux.
    int64_t sessionType = 0;
    OptionalText ComputerName;
    OptionalText serverSupportedDiffieHellmanCurves{std::string()};
    // The whole permission set as the session information left it.
    SessionPermissions permissions;
    uint64_t permissionsStamp = 0;
};

// Durations in milliseconds of the lookup, the gateway and the login
// stages, and the starts they are measured from.
struct SessionTimings {
    int32_t ServerByIdWebQueryTime = 0;
    int32_t queryTime = 0;
    int32_t tcpConnectionTime = 0;
    int32_t connectionToAgentTime = 0;
    int32_t helloTime = 0;
    int32_t stage1Time = 0;
    int32_t stage2Time = 0;
    int32_t sessionStartTime = 0;
    int32_t clientReadyTime = 0;

    using Date = std::optional<platform::WallTime>;
    Date queryTimeStartDate;
    Date tcpConnectionTimeStartDate;
    Date connectionToAgentStartDate;
    Date helloStartDate;
    Date stage1StartDate;
    Date stage2StartDate;
    Date sessionStartDate;
    Date clientReadyStartDate;
};

// The inactivity timeout: from the launch, then the lookup answer, then the
// stored preference when the session becomes ready without one.
struct InactivitySettings {
    // Seconds; 0 = no inactivity timeout.
    int32_t sessionInactivityTimeout = 0;
    // Seconds of the inactivity warning's countdown.
    int32_t sessionInactivityAutoPauseTimeout = 60;
    bool sessionInactivityTimeoutChangeEnabled = false;
};

// The facts of one remote session, as immutable records that are replaced
// whole: readers take a snapshot (`launch()`, `lookup()`, ...) and read it
// at leisure; a writer copies the record, changes the copy and publishes it
// (`updateLaunch(...)`, ...).
//
// Threads: each record has its owner.
// - `launch`: the viewer on the main thread, at the launch.
// - `lookup`: the viewer on the main thread, at each lookup answer (the
//   session window clears the survey when it shows it).
// - `agent`: the login, on the connection's queues.
// - `timings`: written in turn by the viewer (lookup answer, gateway events
//   on the network thread), the login and the session start-up; its updates
//   are serialised, so each writer's change survives the others'.
// - `inactivity`: written in turn by the launch, the lookup answer and the
//   viewer when the session becomes ready; updates serialised alike.
// A fact that two owners write (the request key and ID, the permissions) is
// kept in each owner's record with the stamp of its writing; the combining
// readers below return the later writing, as a single shared field would.
// `totalSessionDuration`, `connectionTime` and `FirstImageTime` are plain
// atomic counters of no record: the window, the session start-up and the
// screen each update them alone, at any time.
class ServerSessionData {
public:
    std::shared_ptr<const LaunchValues> launch() const { return launch_.get(); }
    std::shared_ptr<const LookupValues> lookup() const { return lookup_.get(); }
    std::shared_ptr<const AgentValues> agent() const { return agent_.get(); }
    std::shared_ptr<const SessionTimings> timings() const { return timings_.get(); }
    std::shared_ptr<const InactivitySettings> inactivity() const { return inactivity_.get(); }

    void publishLaunch(LaunchValues values) { launch_.publish(std::move(values)); }
    void publishLookup(LookupValues values) { lookup_.publish(std::move(values)); }
    template <typename Change>
    void updateLaunch(Change&& change) { launch_.update(std::forward<Change>(change)); }
    template <typename Change>
    void updateLookup(Change&& change) { lookup_.update(std::forward<Change>(change)); }
    template <typename Change>
    void updateAgent(Change&& change) { agent_.update(std::forward<Change>(change)); }
    template <typename Change>
    void updateTimings(Change&& change) { timings_.update(std::forward<Change>(change)); }
    template <typename Change>
    void updateInactivity(Change&& change) { inactivity_.update(std::forward<Change>(change)); }

    // Orders the writings of facts that two owners write; never 0.
    uint64_t nextStamp() { return ++stamps_; }

    // The request key and ID: the launch's, or the lookup answer's when it
    // was written later.
    OptionalText RequestKey() const;
    OptionalText RequestID() const;
    // The session's permissions: the latest of the launch's, the lookup
    // answer's and the agent's sets (each starts from the one before it),
    // with the launch's `IsQUIL`.
    SessionPermissions permissions() const;
    // `ServerPasswd` of the first server entry; "" without entries.
    std::string GetServerPasswd() const;
    // The request details of the customer request.
    RequestDetailsModel requestDetailsModel() const;

    // Seconds over all the session's connections.
    std::atomic<uint64_t> totalSessionDuration{0};
    // Milliseconds of the current connection's effective connecting time.
    std::atomic<int64_t> connectionTime{0};
    // Milliseconds from the ready answer to the first screen image.
    std::atomic<double> FirstImageTime{0};

private:
    Published<LaunchValues> launch_;
    Published<LookupValues> lookup_;
    Published<AgentValues> agent_;
    Published<SessionTimings> timings_;
    Published<InactivitySettings> inactivity_;
    std::atomic<uint64_t> stamps_{0};
};

}  // namespace viewer
