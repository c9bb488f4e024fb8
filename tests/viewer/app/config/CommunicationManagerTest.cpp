/*
 * Checks how CommunicationManager reads a server UID and a session flavour and passes the result
 * to the endpoints manager it is built with, which each test then inspects directly. ProcessUID
 * either records a region from the UID or, when the UID has no region part, picks a
 * device-management flavour based on whether the endpoints are in staging. setSessionType decides
 * the manager's names and which host group the endpoints use. The static group checks and the UID
 * decoder are tested as plain functions.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/LogCapture.h"
#include "viewer/app/config/CommunicationManager.h"

using viewer::CommunicationManager;
using viewer::NoxaServerUIDDecoder;

TEST(CommunicationManager, ARegionalIdentifierSetsTheRegion) {
    LogCapture log;
    noxa::NoxaEndpointsManager endpoints;
    CommunicationManager manager(endpoints);
    EXPECT_EQ(manager.SessionType(), -1);
    // An eight-part UID with a filled third part gives its region to the endpoints and returns
    // true. Finding a region leaves the session type at -1.
    EXPECT_TRUE(manager.ProcessUID("a-b-eu1-d-e-f-g-h"));
    EXPECT_EQ(endpoints.region(), "eu1");
    EXPECT_TRUE(log.contains("CommunicationManager::ProcessUID - Region Found: eu1"));
    EXPECT_EQ(manager.SessionType(), -1);

    // An eight-part UID whose region part is empty fails, with a log line distinct from the one
    // for an empty UID.
    EXPECT_FALSE(manager.ProcessUID("a-b--d-e-f-g-h"));
    EXPECT_TRUE(log.contains("CommunicationManager::ProcessUID - Region not found!!!!"));
    EXPECT_FALSE(manager.ProcessUID(""));
    EXPECT_TRUE(log.contains("CommunicationManager::ProcessUID - Error, unique id is empty or nil!"));
}

TEST(CommunicationManager, AnIdentifierWithoutRegionNamesADeviceManagementFlavour) {
    noxa::NoxaEndpointsManager endpoints;
    CommunicationManager manager(endpoints);
    // Monitoring is set first to show that a UID without a region overrides an earlier flavour.
    manager.setSessionType(CommunicationManager::kMonitoring);
    EXPECT_TRUE(manager.ProcessUID("a-b-c-d-e"));
    EXPECT_EQ(manager.SessionType(), CommunicationManager::kDeviceManagementLegacy);
    EXPECT_EQ(manager.ViewerTag(), "");

    // With staging endpoints, the same kind of UID picks the staging flavour instead, and that
    // also switches the endpoints to the device-management hosts.
    endpoints.setIsStaging(true);
    EXPECT_TRUE(manager.ProcessUID("plainuid"));
    EXPECT_EQ(manager.SessionType(), CommunicationManager::kDeviceManagementStaging);
    EXPECT_EQ(manager.ViewerTag(), "Quenda farlink-viewer for Hubfold");
    EXPECT_TRUE(endpoints.isHubfold());
}

TEST(CommunicationManager, EachFlavourChoosesItsGroupHostsAndNames) {
    struct Case {
        int64_t type;
        bool hubfold;
        bool hubfoldHosts;
        std::string detailedName;
        std::string appName;
    };
    // Flavour 5 uses the device-management hosts while the manager does not report itself as
    // device management. -1 and 8 fall back to the unknown names.
    const Case cases[] = {
        {-1, false, false, "Unknown Viewer (macOS)", "farlink-viewer"},
        {0, true, true, "Hubfold Viewer (macOS)", "farlink-viewer"},
        {1, false, false, "Steerwell Viewer (macOS)", "farlink-viewer"},
        {2, false, false, "End-User Viewer (macOS)", "End-User Viewer"},
        {3, true, true, "Hubfold Viewer (macOS)", "farlink-viewer"},
        {4, false, false, "Steerwell Viewer (macOS)", "farlink-viewer"},
        {5, false, true, "TOVAN Viewer (macOS)", "farlink-viewer"},
        {6, true, true, "Hubfold Viewer (macOS)", "farlink-viewer"},
        {7, false, false, "JW Viewer (macOS)", "JW Viewer"},
        {8, false, false, "Unknown Viewer (macOS)", "farlink-viewer"},
    };
    // One manager serves every row, so each setSessionType also has to undo the host choice of the
    // row before, as when going from 0 to 1.
    noxa::NoxaEndpointsManager endpoints;
    CommunicationManager manager(endpoints);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        manager.setSessionType(c.type);
        EXPECT_EQ(manager.isHubfold(), c.hubfold);
        EXPECT_EQ(endpoints.isHubfold(), c.hubfoldHosts);
        // In every row the comserver URL comes from the endpoints, so it follows the host group
        // that was just chosen.
        EXPECT_EQ(manager.comserverURL(), endpoints.comserverBaseURL());
        EXPECT_EQ(manager.detailedAppName(), c.detailedName);
        EXPECT_EQ(manager.appNameBySession(), c.appName);
    }
}

TEST(CommunicationManager, FlavourGroupsOfTheLaunchingProduct) {
    // Flavour -1 to 7: which report to the launching product, which are listed.
    const std::string reports = "010010110";
    const std::string listed = "010110110";
    for (int64_t flavour = -1; flavour <= 7; ++flavour) {
        const size_t at = size_t(flavour + 1);
        EXPECT_EQ(CommunicationManager::reportsToLaunchingProduct(flavour), reports[at] == '1') << flavour;
        EXPECT_EQ(CommunicationManager::isListedSession(flavour), listed[at] == '1') << flavour;
    }
}

TEST(NoxaServerUIDDecoder, OnlyASixPartIdentifierNamesARegion) {
    // Only exactly six dash-separated parts yield the third part, and an empty third part gives an
    // empty string rather than no value. Five, seven or eight parts, and the empty UID, give no
    // value.
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"a-b-eu-d-e-f", "eu"},
        {"a-b--d-e-f", ""},
        {"a-b-eu-d-e", std::nullopt},
        {"a-b-eu-d-e-f-g", std::nullopt},
        {"a-b-eu-d-e-f-g-h", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [uid, region] : cases) {
        EXPECT_EQ(NoxaServerUIDDecoder::regionFromServerUID(uid), region) << uid;
    }
}
