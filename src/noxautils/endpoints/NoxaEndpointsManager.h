#pragma once

#include <mutex>
#include <optional>
#include <string>

#include "noxautils/config/Configuration.h"

namespace noxa {

// Where the back-end web services live. Three switches (the customer's
// region, staging, and the device-management flavour) choose the hosts; the
// host names themselves come from the configuration ("endpoints.*" keys),
// the regional ones with "{region}" standing for the region's label.
//
// The comserver, technician-web-service and legacy comserver bases are
// recomputed whenever a switch changes; every other URL is computed from the
// current switches when asked for. All URLs are absolute "https://" texts.
//
// The region comes from launch values and becomes part of a host name that
// later receives login keys, so only a single DNS label is accepted.
//
// Thread safety: every member may be called from any thread (one mutex).
class NoxaEndpointsManager {
public:
    // The process's instance, with the process's configuration.
    static NoxaEndpointsManager& sharedInstance();

    // No region, not staging, not device-management.
    explicit NoxaEndpointsManager(Configuration configuration = Configuration::shared());

    // Stores the region lower-cased. "legacy" (in any case) and no region
    // mean the legacy hosts; a text that is not a DNS label (letters,
    // digits and inner hyphens, at most 63) is logged and means no region.
    void setRegion(const std::optional<std::string>& region);
    void setIsStaging(bool isStaging);
    void setIsHubfold(bool isHubfold);
    // A bare host or address goes into "https://%s/dmapi/services/DeviceServer";
    // a text holding "://" is kept as it is.
    void setHubfoldUrlString(const std::string& text);

    std::optional<std::string> region() const;
    bool isStaging() const;
    bool isHubfold() const;
    std::string hubfoldUrl() const;

    std::string comserverBaseURL() const;
    // None in the device-management flavour.
    std::optional<std::string> techwsBaseURL() const;
    std::string legacyComserverBaseURL() const;

    std::string vaultsBaseURL() const;
    std::string checkRegionBaseURL() const;
    std::string stPreloginURL() const;
    std::string jwPreloginURL() const;
    std::string stForgotPasswordURL() const;
    std::string jwForgotPasswordURL() const;
    // Texts ending with "/", to which the sign-on page names are appended.
    std::string stGetBaseCommUrlString() const;
    std::string jwGetBaseCommUrlString() const;
    std::string stGetSsoLoginUrlURL() const;
    std::string jwGetSsoLoginUrlURL() const;
    std::string stGetSsoLoginTokenStatusURL() const;
    std::string jwGetSsoLoginTokenStatusURL() const;
    std::string stCancelLoginTokenURL() const;
    std::string jwCancelLoginTokenURL() const;

    std::string checkPinRegionURL() const;
    std::string checkCallingCardRegionURL() const;
    std::optional<std::string> consoleWSURL() const;
    std::string serverByIdURL() const;
    std::string verifyURL() const;
    std::string updateIpURL() const;
    std::string resumeServerURL() const;
    std::string serverSettingsURL() const;
    std::string departmentsTechURL() const;
    std::string logoutURL() const;

    // A page or path below each base, joined with one "/".
    std::string relativeURLToComserverBaseURLWithPath(const std::string& path) const;
    std::optional<std::string> relativeURLToTechwsBaseURLWithPath(const std::string& path) const;
    std::string relativeURLToCheckRegionBaseURLWithPath(const std::string& path) const;
    std::string relativeURLToLegacyComserverBaseURLWithPath(const std::string& path) const;

private:
    enum class Line { st, jw };

    void setupBaseURLs();
    // Host of a kind: the staging variant when asked and configured, the
    // region put in place of "{region}".
    std::string host(const char* key, bool staging, const std::string& region = {}) const;
    bool hasRegionLocked() const;
    std::string signInHost(Line line) const;
    std::string accountHost(Line line) const;
    std::string baseCommUrlString(Line line) const;

    const Configuration configuration_;
    mutable std::mutex mutex_;
    bool isStaging_ = false;
    bool isHubfold_ = false;
    std::optional<std::string> region_;
    std::string hubfoldUrl_;
    std::string comserverBaseURL_;
    std::optional<std::string> techwsBaseURL_;
    std::string legacyComserverBaseURL_;
};

}  // namespace noxa
