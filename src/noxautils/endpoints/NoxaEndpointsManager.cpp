/*
 * Computes the back-end service URLs from three switches (region, staging and the
 * device-management flavour) guarded by one mutex. Each setter changes its switch under the lock
 * and calls setupBaseURLs, which rebuilds the three cached bases from host names in the
 * configuration. The public getters copy those bases out under the lock, and the page URLs append
 * a path to such a copy. host, hasRegionLocked and setupBaseURLs take no lock and expect mutex_ to
 * be held; a method that already holds the non-recursive std::mutex must call only these.
 */
#include "noxautils/endpoints/NoxaEndpointsManager.h"

#include <algorithm>
#include <cctype>

#include "noxautils/log/Log.h"

namespace noxa {

namespace {

// The region the device-management staging hosts use for the flavour's
// global comserver.
constexpr const char* kHubfoldStagingGlobalRegion = "us10";
// Compared after lower-casing, so "Legacy" and "LEGACY" also select the legacy hosts.
constexpr const char* kLegacyRegion = "legacy";
// The DNS limit on the length of one label.
constexpr size_t kMaxLabelLength = 63;

// Dots are rejected too, so a region cannot add a level to a host name. For example, "eu-1"
// passes, while "-eu", "a.b" and "" fail.
bool isDnsLabel(const std::string& text) {
    if (text.empty() || text.size() > kMaxLabelLength || text.front() == '-' || text.back() == '-') return false;
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-'; });
}

std::string https(const std::string& host) { return "https://" + host; }

// Joins with one slash whether or not base ends in one. For example, "x/comserver" with "a.php"
// and "x/comserver/" with "a.php" both give "x/comserver/a.php".
std::string appendPath(const std::string& base, const std::string& path) {
    return !base.empty() && base.back() == '/' ? base + path : base + "/" + path;
}

}  // namespace

// A function-local static is built on the first call, exactly once even when several threads make
// that first call.
NoxaEndpointsManager& NoxaEndpointsManager::sharedInstance() {
    static NoxaEndpointsManager instance;
    return instance;
}

// Locked even though no other thread can see the object yet, because setupBaseURLs expects mutex_
// to be held.
NoxaEndpointsManager::NoxaEndpointsManager(Configuration configuration) : configuration_(std::move(configuration)) {
    std::lock_guard lock(mutex_);
    setupBaseURLs();
}

void NoxaEndpointsManager::setRegion(const std::optional<std::string>& region) {
    // Validation and its warning happen before the lock is taken. An invalid region replaces any
    // stored one with none rather than keeping the old value.
    std::optional<std::string> stored;
    if (region) {
        std::string lower = *region;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        // For example, "US10" is stored as "us10", while "us 10" logs a warning and stores no
        // region.
        if (isDnsLabel(lower)) {
            stored = std::move(lower);
        } else {
            // Only the length of the rejected text is logged, not the text itself.
            noxa::log::warning(
                "NoxaEndpointsManager::setRegion - a region of {} characters is not a host name label; "
                "using no region",
                region->size());
        }
    }
    std::lock_guard lock(mutex_);
    region_ = std::move(stored);
    setupBaseURLs();
}

void NoxaEndpointsManager::setIsStaging(bool isStaging) {
    std::lock_guard lock(mutex_);
    isStaging_ = isStaging;
    setupBaseURLs();
}

void NoxaEndpointsManager::setIsHubfold(bool isHubfold) {
    std::lock_guard lock(mutex_);
    isHubfold_ = isHubfold;
    setupBaseURLs();
}

void NoxaEndpointsManager::setHubfoldUrlString(const std::string& text) {
    std::lock_guard lock(mutex_);
    hubfoldUrl_ = text.find("://") != std::string::npos ? text : "https://" + text + "/dmapi/services/DeviceServer";
}

std::optional<std::string> NoxaEndpointsManager::region() const {
    std::lock_guard lock(mutex_);
    return region_;
}

bool NoxaEndpointsManager::isStaging() const {
    std::lock_guard lock(mutex_);
    return isStaging_;
}

bool NoxaEndpointsManager::isHubfold() const {
    std::lock_guard lock(mutex_);
    return isHubfold_;
}

std::string NoxaEndpointsManager::hubfoldUrl() const {
    std::lock_guard lock(mutex_);
    return hubfoldUrl_;
}

// For example, key "endpoints.comserver_host" with staging and region "us10" reads
// "endpoints.comserver_host.staging" and puts "us10" in place of each "{region}". The search
// resumes after the inserted text, so the region itself is never rescanned. With the default empty
// region, each placeholder is simply removed.
std::string NoxaEndpointsManager::host(const char* key, bool staging, const std::string& region) const {
    std::string name = configuration_.get(std::string(key) + (staging ? ".staging" : ""));
    constexpr std::string_view kPlaceholder = "{region}";
    for (auto at = name.find(kPlaceholder); at != std::string::npos; at = name.find(kPlaceholder, at + region.size())) {
        name.replace(at, kPlaceholder.size(), region);
    }
    return name;
}

// A stored "legacy" counts as no region. mutex_ must be held.
bool NoxaEndpointsManager::hasRegionLocked() const { return region_ && *region_ != kLegacyRegion; }

// Rebuilds all three cached bases in one pass so they stay consistent with the switches; the
// caller holds mutex_. In the device-management flavour, the legacy base comes from the global
// host, or in staging from the regional host filled with the fixed staging region. That flavour
// has no technician web-service base.
void NoxaEndpointsManager::setupBaseURLs() {
    if (isHubfold_) {
        legacyComserverBaseURL_ =
            isStaging_ ? https(host("endpoints.hubfold_comserver_host", true, kHubfoldStagingGlobalRegion)) + "/comserver"
                       : https(host("endpoints.hubfold_global_comserver_host", false)) + "/comserver";
        // Without a usable region, the current comserver base is the legacy one.
        comserverBaseURL_ = hasRegionLocked()
                                ? https(host("endpoints.hubfold_comserver_host", isStaging_, *region_)) + "/comserver"
                                : legacyComserverBaseURL_;
        techwsBaseURL_.reset();
        return;
    }
    // Outside the flavour, the legacy comserver host is looked up with staging false, so staging
    // never changes it.
    legacyComserverBaseURL_ = https(host("endpoints.legacy_comserver_host", false)) + "/comserver";
    if (hasRegionLocked()) {
        comserverBaseURL_ = https(host("endpoints.comserver_host", isStaging_, *region_)) + "/comserver";
        techwsBaseURL_ = https(host("endpoints.techws_host", isStaging_, *region_)) + "/comserver/consolews";
    } else {
        comserverBaseURL_ = legacyComserverBaseURL_;
        techwsBaseURL_ = https(host("endpoints.legacy_techws_host", false)) + "/comserver/consolews";
    }
}

std::string NoxaEndpointsManager::comserverBaseURL() const {
    std::lock_guard lock(mutex_);
    return comserverBaseURL_;
}

std::optional<std::string> NoxaEndpointsManager::techwsBaseURL() const {
    std::lock_guard lock(mutex_);
    return techwsBaseURL_;
}

std::string NoxaEndpointsManager::legacyComserverBaseURL() const {
    std::lock_guard lock(mutex_);
    return legacyComserverBaseURL_;
}

// Computed on each call rather than cached, using the same region rule as the comserver base.
std::string NoxaEndpointsManager::vaultsBaseURL() const {
    std::lock_guard lock(mutex_);
    return hasRegionLocked() ? https(host("endpoints.vault_host", isStaging_, *region_)) + "/comserver"
                             : https(host("endpoints.legacy_vault_host", false)) + "/comserver";
}

std::string NoxaEndpointsManager::checkRegionBaseURL() const {
    std::lock_guard lock(mutex_);
    // No region is passed, so any "{region}" in this host's text is removed.
    return https(host("endpoints.region_check_host", isStaging_)) + "/comserver";
}

// Line::st picks the "st" keys; the other line picks the "jw" ones.
std::string NoxaEndpointsManager::signInHost(Line line) const {
    std::lock_guard lock(mutex_);
    return host(line == Line::st ? "endpoints.st_signin_host" : "endpoints.jw_signin_host", isStaging_);
}

std::string NoxaEndpointsManager::accountHost(Line line) const {
    std::lock_guard lock(mutex_);
    return host(line == Line::st ? "endpoints.st_account_host" : "endpoints.jw_account_host", isStaging_);
}

// The lock is taken only inside signInHost. The trailing "/" lets callers append page names such
// as "getSsoLoginUrl" directly.
std::string NoxaEndpointsManager::baseCommUrlString(Line line) const { return https(signInHost(line)) + "/v2/console/"; }

std::string NoxaEndpointsManager::stPreloginURL() const { return https(signInHost(Line::st)) + "/v2/console/login"; }
std::string NoxaEndpointsManager::jwPreloginURL() const { return https(signInHost(Line::jw)) + "/v2/console/login"; }

std::string NoxaEndpointsManager::stForgotPasswordURL() const {
    return https(accountHost(Line::st)) + "/sso/recover_password.php";
}
std::string NoxaEndpointsManager::jwForgotPasswordURL() const {
    return https(accountHost(Line::jw)) + "/sso/recover_password.php";
}

std::string NoxaEndpointsManager::stGetBaseCommUrlString() const { return baseCommUrlString(Line::st); }
std::string NoxaEndpointsManager::jwGetBaseCommUrlString() const { return baseCommUrlString(Line::jw); }

std::string NoxaEndpointsManager::stGetSsoLoginUrlURL() const { return baseCommUrlString(Line::st) + "getSsoLoginUrl"; }
std::string NoxaEndpointsManager::jwGetSsoLoginUrlURL() const { return baseCommUrlString(Line::jw) + "getSsoLoginUrl"; }
std::string NoxaEndpointsManager::stGetSsoLoginTokenStatusURL() const {
    return baseCommUrlString(Line::st) + "getSsoLoginTokenStatus";
}
std::string NoxaEndpointsManager::jwGetSsoLoginTokenStatusURL() const {
    return baseCommUrlString(Line::jw) + "getSsoLoginTokenStatus";
}
std::string NoxaEndpointsManager::stCancelLoginTokenURL() const {
    return baseCommUrlString(Line::st) + "cancelLoginToken";
}
std::string NoxaEndpointsManager::jwCancelLoginTokenURL() const {
    return baseCommUrlString(Line::jw) + "cancelLoginToken";
}

std::string NoxaEndpointsManager::checkPinRegionURL() const {
    return relativeURLToCheckRegionBaseURLWithPath("check_pin_region.php");
}
std::string NoxaEndpointsManager::checkCallingCardRegionURL() const {
    return relativeURLToCheckRegionBaseURLWithPath("check_calling_card_region.php");
}
// Empty in the device-management flavour, because techwsBaseURL_ is reset there.
std::optional<std::string> NoxaEndpointsManager::consoleWSURL() const {
    return relativeURLToTechwsBaseURLWithPath("techws.php");
}
std::string NoxaEndpointsManager::serverByIdURL() const {
    return relativeURLToComserverBaseURLWithPath("getserverbyid.php");
}
std::string NoxaEndpointsManager::verifyURL() const { return relativeURLToComserverBaseURLWithPath("verifyserver.php"); }
std::string NoxaEndpointsManager::updateIpURL() const { return relativeURLToComserverBaseURLWithPath("updateip.php"); }
std::string NoxaEndpointsManager::resumeServerURL() const {
    return relativeURLToComserverBaseURLWithPath("resumeserver.php");
}
std::string NoxaEndpointsManager::serverSettingsURL() const {
    return relativeURLToComserverBaseURLWithPath("getserversettings.php");
}
std::string NoxaEndpointsManager::departmentsTechURL() const {
    return relativeURLToComserverBaseURLWithPath("getdepartments_techs.php");
}
std::string NoxaEndpointsManager::logoutURL() const { return relativeURLToComserverBaseURLWithPath("logout.php"); }

// The base is read through the locking getter and joined outside the lock, so two URLs built one
// after another may reflect different switch states if a setter runs between them.
std::string NoxaEndpointsManager::relativeURLToComserverBaseURLWithPath(const std::string& path) const {
    return appendPath(comserverBaseURL(), path);
}

std::optional<std::string> NoxaEndpointsManager::relativeURLToTechwsBaseURLWithPath(const std::string& path) const {
    const auto base = techwsBaseURL();
    if (!base) return std::nullopt;
    return appendPath(*base, path);
}

std::string NoxaEndpointsManager::relativeURLToCheckRegionBaseURLWithPath(const std::string& path) const {
    return appendPath(checkRegionBaseURL(), path);
}

std::string NoxaEndpointsManager::relativeURLToLegacyComserverBaseURLWithPath(const std::string& path) const {
    return appendPath(legacyComserverBaseURL(), path);
}

}  // namespace noxa
