#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "viewer/session/SessionRecords.h"

namespace viewer {

// The argument list of a device-management or monitoring launch link,
// parsed: the remote computer's server UID, the signed request values that
// the back end verifies, the names, the products' web-service addresses and
// the permission and option words that deny or hide parts of the session
// window. Each text is absent when the list did not give it. The flavour's
// launcher parses the list, validates it and hands the result to the
// session coordinator.
//
// Threads: a plain value; parse it on one thread, copy it freely.
struct CmdLineArgs {
    // Video-recording policies of "-vrec".
    static constexpr int32_t kVideoRecordingAlways = 2;
    static constexpr int32_t kVideoRecordingAllow = 1;
    static constexpr int32_t kVideoRecordingDeny = 0;
    static constexpr int32_t kVideoRecordingNotGiven = -1;

    // Keeps the list as `Arguments` and parses it at once.
    static CmdLineArgs initWithArgsArray(std::vector<std::string> arguments);

    // Parses `Arguments` into the fields. Every position is visited as a
    // token in turn, so a value is also read as a token at the next
    // position; a token's value is the next element, or none after the
    // last. A token that occurs twice takes the later value. "-l" switches
    // the interface language (`VuLanguage`) to "en", "pt", "es" or "de".
    void ProcessCmdLineArgs();
    // One permission word of "-optdeny" / one option word of "-opt"; other
    // words are ignored.
    void ProcessPermissions(std::string_view word);
    void processOpt(std::string_view word);
    // True when the server UID, time stamp, signature, external session id,
    // technician name and device-management URL are all non-empty. Every
    // missing one is logged before the answer.
    bool RequestParamsAreValid() const;

    // Set by "-c": the link carries the validity mark.
    bool ArgumentsValid = false;
    OptionalText ServerUID;
    OptionalText Timestamp;
    // The request signature.
    OptionalText RegSig;
    // No token sets it.
    OptionalText ServerID;
    OptionalText Username;
    // Never logged.
    OptionalText LoginKey;
    OptionalText RequestKey;
    OptionalText RequestID;
    OptionalText TechName;
    OptionalText DeviceName;
    OptionalText ExternalSessionID;
    OptionalText ExternalTaskID;
    // The device-management server's web-service URL; always https.
    OptionalText HubfoldURL;
    bool DenyGen = false;
    bool DenyRDT = false;
    bool DenyFTP = false;
    bool DenySysshl = false;
    bool DenySysInf = false;
    bool DenyRegEdit = false;
    bool DenyProcact = false;
    bool DenySrvact = false;
    bool ViewOnlyIsActive = false;
    // A background session of the monitoring product.
    bool IsQUIL = false;
    bool ProcCheckActive = false;
    bool ServCheckActive = false;
    // The monitoring product's web-service URL.
    OptionalText TVScUrl{""};
    bool GenHide = false;
    bool RDTHide = false;
    bool FTPHide = false;
    bool SysShlHide = false;
    bool SysInfoHide = false;
    bool RegEditHide = false;
    int32_t VideoRecording = kVideoRecordingNotGiven;
    // Seconds; 0 when absent.
    int32_t SessionInactivityTimeout = 0;
    std::vector<std::string> Arguments;
};

}  // namespace viewer
