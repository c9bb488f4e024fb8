/*
 * Checks how NoxaEndpointsManager builds service URLs from a Configuration of host texts and three
 * switches: region, staging and hubfold. Each test builds a manager from testConfiguration(), sets
 * switches, and compares the strings its getters return. Each expected URL can be traced back to a
 * host text below through the "{region}" placeholder and the ".staging" variants. The tests also
 * pin which texts are taken as a region, how a hubfold URL is completed, and that an empty
 * Configuration still yields example hosts.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "noxautils/endpoints/NoxaEndpointsManager.h"

using noxa::Configuration;
using noxa::NoxaEndpointsManager;

namespace {

// Short, distinct host names, so that every expectation shows which host
// kind and variant was chosen.
Configuration testConfiguration() {
    return Configuration::fromText(
        "endpoints.comserver_host = cs.{region}.test\n"
        "endpoints.comserver_host.staging = cs.{region}.stage.test\n"
        "endpoints.techws_host = ws.{region}.test\n"
        "endpoints.techws_host.staging = ws.{region}.stage.test\n"
        "endpoints.legacy_comserver_host = cs.test\n"
        "endpoints.legacy_techws_host = ws.test\n"
        "endpoints.hubfold_comserver_host = dm.{region}.test\n"
        "endpoints.hubfold_comserver_host.staging = dm.{region}.stage.test\n"
        "endpoints.hubfold_global_comserver_host = dm.test\n"
        "endpoints.vault_host = vault.{region}.test\n"
        "endpoints.vault_host.staging = vault.{region}.stage.test\n"
        "endpoints.legacy_vault_host = vault.test\n"
        "endpoints.region_check_host = rc.test\n"
        "endpoints.region_check_host.staging = rc.stage.test\n"
        "endpoints.st_signin_host = st.test\n"
        "endpoints.st_signin_host.staging = st.stage.test\n"
        "endpoints.jw_signin_host = jw.test\n"
        "endpoints.jw_signin_host.staging = jw.stage.test\n"
        "endpoints.st_account_host = acct-st.test\n"
        "endpoints.st_account_host.staging = acct-st.stage.test\n"
        "endpoints.jw_account_host = acct-jw.test\n"
        "endpoints.jw_account_host.staging = acct-jw.stage.test\n");
}

// One row of the table: the three switches, then the base URLs expected from comserverBaseURL,
// legacyComserverBaseURL, techwsBaseURL and vaultsBaseURL; techws is empty where the flavour has
// no technician web service.
struct BaseCase {
    bool hubfold;
    bool staging;
    std::optional<std::string> region;
    std::string comserver;
    std::string legacy;
    std::optional<std::string> techws;
    std::string vaults;
};

}  // namespace

TEST(NoxaEndpointsManager, BaseURLsForEveryFlavourStagingAndRegion) {
    const std::string rsLegacy = "https://cs.test/comserver";
    const std::string rsLegacyWs = "https://ws.test/comserver/consolews";
    const std::string legacyVault = "https://vault.test/comserver";
    const std::string dmGlobal = "https://dm.test/comserver";
    // Staging without a usable region fills "us10" into the staging hubfold host instead of using
    // the global one.
    const std::string dmStagingGlobal = "https://dm.us10.stage.test/comserver";
    const BaseCase cases[] = {
        // Remote-support flavour: no region, or "legacy" in any case, gives
        // the legacy hosts also when staging.
        {false, false, std::nullopt, rsLegacy, rsLegacy, rsLegacyWs, legacyVault},
        {false, true, std::nullopt, rsLegacy, rsLegacy, rsLegacyWs, legacyVault},
        {false, false, "legacy", rsLegacy, rsLegacy, rsLegacyWs, legacyVault},
        {false, true, "LeGaCy", rsLegacy, rsLegacy, rsLegacyWs, legacyVault},
        {false, false, "EU1", "https://cs.eu1.test/comserver", rsLegacy, "https://ws.eu1.test/comserver/consolews",
         "https://vault.eu1.test/comserver"},
        {false, true, "EU1", "https://cs.eu1.stage.test/comserver", rsLegacy,
         "https://ws.eu1.stage.test/comserver/consolews", "https://vault.eu1.stage.test/comserver"},
        // Device-management flavour: no technician web service; staging
        // without a region uses the regional staging host of "us10".
        {true, false, std::nullopt, dmGlobal, dmGlobal, std::nullopt, legacyVault},
        {true, true, std::nullopt, dmStagingGlobal, dmStagingGlobal, std::nullopt, legacyVault},
        {true, false, "LEGACY", dmGlobal, dmGlobal, std::nullopt, legacyVault},
        {true, true, "legacy", dmStagingGlobal, dmStagingGlobal, std::nullopt, legacyVault},
        {true, false, "eu1", "https://dm.eu1.test/comserver", dmGlobal, std::nullopt,
         "https://vault.eu1.test/comserver"},
        {true, true, "Eu1", "https://dm.eu1.stage.test/comserver", dmStagingGlobal, std::nullopt,
         "https://vault.eu1.stage.test/comserver"},
    };
    for (const auto& c : cases) {
        // All twelve rows share one test, so the trace prints the row's switches next to any
        // failed expectation.
        SCOPED_TRACE(testing::Message() << "hubfold " << c.hubfold << " staging " << c.staging << " region "
                                        << c.region.value_or("(none)"));
        // Each order of setting the switches must end in the same URLs.
        NoxaEndpointsManager regionFirst(testConfiguration());
        // regionFirst and regionLast set the same switches in opposite orders; equal results show
        // that no setter keeps a URL worked out from the switches set before it.
        regionFirst.setRegion(c.region);
        regionFirst.setIsStaging(c.staging);
        regionFirst.setIsHubfold(c.hubfold);
        NoxaEndpointsManager regionLast(testConfiguration());
        regionLast.setIsHubfold(c.hubfold);
        regionLast.setIsStaging(c.staging);
        regionLast.setRegion(c.region);
        for (const NoxaEndpointsManager* manager : {&regionFirst, &regionLast}) {
            EXPECT_EQ(manager->comserverBaseURL(), c.comserver);
            EXPECT_EQ(manager->legacyComserverBaseURL(), c.legacy);
            EXPECT_EQ(manager->techwsBaseURL(), c.techws);
            EXPECT_EQ(manager->vaultsBaseURL(), c.vaults);
            // serverByIdURL follows the current comserver base, while the relative path is joined
            // to the legacy base, so in the EU1 rows getserverbyid.php goes to cs.eu1.test and
            // update.php stays on cs.test.
            EXPECT_EQ(manager->serverByIdURL(), c.comserver + "/getserverbyid.php");
            EXPECT_EQ(manager->relativeURLToLegacyComserverBaseURLWithPath("update.php"), c.legacy + "/update.php");
            // consoleWSURL is absent exactly when the technician web service base is absent, which
            // is every hubfold row.
            EXPECT_EQ(manager->consoleWSURL(),
                      c.techws ? std::optional<std::string>(*c.techws + "/techws.php") : std::nullopt);
        }
    }
}

// With no switch set, the manager reports no region, staging and hubfold off, and every comserver
// page hangs off the legacy host.
TEST(NoxaEndpointsManager, FreshInstanceUsesTheLegacyRemoteSupportHosts) {
    NoxaEndpointsManager manager(testConfiguration());
    EXPECT_EQ(manager.region(), std::nullopt);
    EXPECT_FALSE(manager.isStaging());
    EXPECT_FALSE(manager.isHubfold());
    EXPECT_EQ(manager.comserverBaseURL(), "https://cs.test/comserver");
    EXPECT_EQ(manager.techwsBaseURL(), "https://ws.test/comserver/consolews");
    EXPECT_EQ(manager.verifyURL(), "https://cs.test/comserver/verifyserver.php");
    EXPECT_EQ(manager.updateIpURL(), "https://cs.test/comserver/updateip.php");
    EXPECT_EQ(manager.resumeServerURL(), "https://cs.test/comserver/resumeserver.php");
    EXPECT_EQ(manager.serverSettingsURL(), "https://cs.test/comserver/getserversettings.php");
    EXPECT_EQ(manager.departmentsTechURL(), "https://cs.test/comserver/getdepartments_techs.php");
    EXPECT_EQ(manager.logoutURL(), "https://cs.test/comserver/logout.php");
}

TEST(NoxaEndpointsManager, SignInAndRegionCheckURLsFollowTheStagingSwitchOnly) {
    NoxaEndpointsManager manager(testConfiguration());
    manager.setRegion("eu1");
    for (bool staging : {false, true}) {
        manager.setIsStaging(staging);
        const std::string stage = staging ? ".stage" : "";
        EXPECT_EQ(manager.checkRegionBaseURL(), "https://rc" + stage + ".test/comserver");
        EXPECT_EQ(manager.checkPinRegionURL(), "https://rc" + stage + ".test/comserver/check_pin_region.php");
        EXPECT_EQ(manager.checkCallingCardRegionURL(),
                  "https://rc" + stage + ".test/comserver/check_calling_card_region.php");
        EXPECT_EQ(manager.stPreloginURL(), "https://st" + stage + ".test/v2/console/login");
        EXPECT_EQ(manager.jwPreloginURL(), "https://jw" + stage + ".test/v2/console/login");
        EXPECT_EQ(manager.stForgotPasswordURL(), "https://acct-st" + stage + ".test/sso/recover_password.php");
        EXPECT_EQ(manager.jwForgotPasswordURL(), "https://acct-jw" + stage + ".test/sso/recover_password.php");
        // The base communication string ends in a slash; the named pages below are the same base
        // with the page name appended.
        EXPECT_EQ(manager.stGetBaseCommUrlString(), "https://st" + stage + ".test/v2/console/");
        EXPECT_EQ(manager.jwGetBaseCommUrlString(), "https://jw" + stage + ".test/v2/console/");
        EXPECT_EQ(manager.stGetSsoLoginUrlURL(), "https://st" + stage + ".test/v2/console/getSsoLoginUrl");
        EXPECT_EQ(manager.jwGetSsoLoginUrlURL(), "https://jw" + stage + ".test/v2/console/getSsoLoginUrl");
        EXPECT_EQ(manager.stGetSsoLoginTokenStatusURL(),
                  "https://st" + stage + ".test/v2/console/getSsoLoginTokenStatus");
        EXPECT_EQ(manager.jwGetSsoLoginTokenStatusURL(),
                  "https://jw" + stage + ".test/v2/console/getSsoLoginTokenStatus");
        EXPECT_EQ(manager.stCancelLoginTokenURL(), "https://st" + stage + ".test/v2/console/cancelLoginToken");
        EXPECT_EQ(manager.jwCancelLoginTokenURL(), "https://jw" + stage + ".test/v2/console/cancelLoginToken");
    }
}

TEST(NoxaEndpointsManager, OnlyAHostNameLabelIsTakenAsRegion) {
    NoxaEndpointsManager manager(testConfiguration());
    manager.setRegion("US-East-2");
    // The region is lower-cased before it is stored and filled into the host.
    EXPECT_EQ(manager.region(), "us-east-2");
    EXPECT_EQ(manager.comserverBaseURL(), "https://cs.us-east-2.test/comserver");

    // Texts that would move the login keys to a host of someone else's
    // choosing fall back to the legacy hosts.
    for (const std::string& bad : std::initializer_list<std::string>{"eu1.attacker.example", "eu1/x", "eu1@attacker.example", "eu 1", "", "-eu1",
                                  "eu1-", "\xC3\xA9u1", std::string(64, 'a')}) {
        // The rejected texts hold a dot, slash, "@", space, nothing, a leading or trailing hyphen,
        // bytes outside ASCII, or 64 characters; with 63 accepted below, this matches the rules
        // for one DNS label.
        SCOPED_TRACE(bad);
        // Setting "eu1" first shows that a rejected text clears the earlier region rather than
        // being ignored.
        manager.setRegion("eu1");
        manager.setRegion(bad);
        EXPECT_EQ(manager.region(), std::nullopt);
        EXPECT_EQ(manager.comserverBaseURL(), "https://cs.test/comserver");
    }
    manager.setRegion(std::string(63, 'a'));
    EXPECT_EQ(manager.region(), std::string(63, 'a'));
}

TEST(NoxaEndpointsManager, HubfoldUrlTakesABareHostOrAWholeUrl) {
    NoxaEndpointsManager manager(testConfiguration());
    // A bare host gets the https scheme and the DeviceServer path; a text that already has a
    // scheme is kept whole, port and path included.
    manager.setHubfoldUrlString("10.0.0.5");
    EXPECT_EQ(manager.hubfoldUrl(), "https://10.0.0.5/dmapi/services/DeviceServer");
    manager.setHubfoldUrlString("https://dm.example.org:8443/custom");
    EXPECT_EQ(manager.hubfoldUrl(), "https://dm.example.org:8443/custom");
}

TEST(NoxaEndpointsManager, DefaultConfigurationNamesNoRealHost) {
    // An empty Configuration falls back to example.com hosts, and the region is still filled in.
    NoxaEndpointsManager manager(Configuration{});
    manager.setRegion("eu1");
    EXPECT_EQ(manager.comserverBaseURL(), "https://comserver.eu1.example.com/comserver");
    // sharedInstance gives the same object on every call.
    EXPECT_EQ(&NoxaEndpointsManager::sharedInstance(), &NoxaEndpointsManager::sharedInstance());
}
