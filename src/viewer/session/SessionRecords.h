#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace viewer {

// The small value records of one session. Absent texts are `std::nullopt`.
// They travel inside the session's published records (`ServerSessionData`)
// and are never changed once published.

using OptionalText = std::optional<std::string>;

// One server entry of the back end's lookup answer.
struct ServerInfo {
    OptionalText Name{""};
    OptionalText Port{""};
    // Part of the key that deciphers the entry's server password.
    OptionalText UID{""};
    // What the login answers the agent's challenge with.
    OptionalText ServerPasswd{""};
    OptionalText GatewayIP{""};
    OptionalText GatewayTCPPort{""};
    // Neither is used for connecting.
    OptionalText GatewayHttpPort{""};
    OptionalText GatewayUPPPort{""};
    // The gateway's per-connection bandwidth limit, decimal.
    OptionalText PerConnGWBandwidth;
    OptionalText GatewayCity{""};
    OptionalText GatewayTCPAlternativePort;
    // The agent's local addresses, for the local discovery.
    std::vector<std::string> AvailableIPAddresses;
};

// The customer's support request.
struct CustomerRequestInfo {
    OptionalText techName;
    OptionalText techPhotoURL;
    OptionalText requestID;
    OptionalText customerName;
    OptionalText customerEmail;
    OptionalText customerNumber;
    OptionalText computerName;
    OptionalText computerDomain;
    OptionalText problemDescription;
    OptionalText sessionNotes;
};

// The end-of-session survey settings.
struct SessionSurveyData {
    bool showSessionSurvey = false;
    bool sessionSurveyMandatory = false;
    // Read by the chat's close-session message.
    bool sendMandatoryCustomerSurvey = false;
    // Points.
    double sessionSurveyPopupWidth = 0;
    double sessionSurveyPopupHeight = 0;
    OptionalText sessionSurveyQuestion;
    OptionalText sessionSurveyURL;
    OptionalText mandatoryCustomerSurveyURL;
};

// One connection candidate.
struct RemoteConnectionData {
    static constexpr uint32_t kThroughGateway = 1;
    static constexpr uint32_t kDirectPeer = 2;

    RemoteConnectionData(std::string address, uint32_t portNumber, uint32_t kind)
        : port(portNumber), connectionType(kind), ipAddress(std::move(address)) {}

    uint32_t port;
    uint32_t connectionType;
    std::string ipAddress;
};

// The request details shown by the session window.
struct RequestDetailsModel {
    OptionalText Name;
    OptionalText Email;
    OptionalText CustomerNumber;
    OptionalText ComputerName;
    OptionalText Domain;
    OptionalText ProblemDescription;
    // The technician's notes; the customer request brings none.
    OptionalText Notes;
};

// What the technician may do in this session, as the back end and the agent
// say.
struct SessionPermissions {
    bool AllowRecording = false;
    bool AllowStopRecording = false;
    bool AllowStartRecording = false;
    bool AllowAutoUploadRecording = false;
    int32_t RecordingIdleTimeout = 0;
    bool AllowSessionTransfer = false;
    bool AllowSendCustomerSurveys = false;
    bool AllowServiceRemoteDeployment = false;
    bool AllowSessionReportEmail = false;
    bool DenySystemInfoTab = false;
    bool DenySystemShellTab = false;
    bool DenyRemoteDesktopTab = false;
    bool DenyFTPTab = false;
    bool DenyRDPTunnelAccess = false;
    bool DenyTCPPortForwardAccess = false;
    bool DenyRegEditTab = false;
    bool DisableClientPermissions = false;
    bool DisableChatAcess = false;
    bool DisableRemoteDesktopAccess = false;
    bool DisableFileTransferAccess = false;
    bool DisableSystemShellAccess = false;
    bool DisableSystemInfoAccess = false;
    bool DisableViewOnlyAccess = false;
    bool DisableLaserPointerAccess = false;
    bool DisableBlockRemoteInputAccess = false;
    bool DisableBlankScreen = false;
    bool DisableChangeTSSession = false;
    bool DisableEmergencyReboot = false;
    bool DisableTransferInviteSessionAccess = false;
    bool DisableSessionPauseAccess = false;
    bool DisableSendSurveysAccess = false;
    bool DisableUseRDPAccess = false;
    bool DisablePortFWAccess = false;
    bool DisableRegEditAccess = false;
    OptionalText InitialTab;
    bool DisableShareMyScreen = false;
    bool DisableShareControlMyScreen = false;
    bool DisableRunLocalBash = false;
    bool DisableSystemShellPowerShell = false;
    bool DisableVault = false;
    bool DisableLockwell = false;
    bool EnableLockwellSSOLogin = false;
    // A background session of the monitoring product (launch value; the
    // combined permissions take it from the launch).
    bool IsQUIL = false;
    // Set by the agent's session information at login.
    bool DisableShowRemoteCursor = false;
    bool DisableRestartShutdown = false;
    bool DisablePortForward = false;
    bool DisableFileTranfer = false;
    bool DisableSystemHealth = false;
    bool DisableSystemInfoDrivers = false;
    bool DisableSystemInfoStartup = false;
    bool DisableSystemInfoInteractiveUser = false;
    bool DisableSystemInfoEvents = false;
    bool DisableSystemInfoWindowsUpdates = false;
    bool DisableSafeRestartReconnect = false;
    bool DisableSafeRestartReconnectWithAutologon = false;
    bool DisableVoIP = false;
    bool DisableVideoChat = false;
    bool DisableRemoteAudio = false;
    bool DisableMultiMonitorSupport = false;
    // Set by the launch only: the general (computer) tab, process and
    // service actions, view-only mode, and the system-information checks
    // of the monitoring product.
    bool DenyGeneralTab = false;
    bool DenyProcessesAccess = false;
    bool DenyServicesAccess = false;
    bool ViewOnlyActive = false;
    bool IsProcCheckActive = false;
    bool IsServCheckActive = false;
    // Tabs the launch asks to hide from the top bar.
    bool HideGeneralTab = false;
    bool HideRemoteDesktopTab = false;
    bool HideSystemInfoTab = false;
    bool HideSystemShellTab = false;
    bool HideFTPTab = false;
    bool HideRegEditTab = false;

    bool isVaultDisabled() const { return DisableVault; }
};

}  // namespace viewer
