/*
 * Checks how CommunicationManager reads a session identifier and how its session type drives the
 * endpoints manager it is given. An eight-field dashed identifier with a non-empty third field
 * sets that field as the region and leaves the session type at -1. An empty third field, or an
 * empty string, is refused. Three-field and one-field identifiers are accepted and pick a
 * device-management session type. Setting the session type or the hubfold flag decides the
 * endpoints' hubfold switch and the comserver URLs.
 */
#include <gtest/gtest.h>

#include "support/LogCapture.h"
#include "viewer/app/CommunicationManager.h"

using viewer::CommunicationManager;

TEST(CommunicationManager, ARegionalIdentifierSetsTheRegion) {
    LogCapture log;
    noxa::NoxaEndpointsManager endpoints;
    CommunicationManager manager(endpoints);
    EXPECT_EQ(manager.SessionType(), -1);
    EXPECT_TRUE(manager.ProcessUID("a-b-eu1-d-e-f-g-h"));
    EXPECT_EQ(endpoints.region(), "eu1");
    EXPECT_TRUE(log.contains("CommunicationManager::ProcessUID - Region Found: eu1"));
    EXPECT_EQ(manager.SessionType(), -1);

    // Two dashes with nothing between them count as no region, and the refusal is logged.
    EXPECT_FALSE(manager.ProcessUID("a-b--d-e-f-g-h"));
    EXPECT_TRUE(log.contains("CommunicationManager::ProcessUID - Region not found!!!!"));
    EXPECT_FALSE(manager.ProcessUID(""));
}

TEST(CommunicationManager, AnOlderIdentifierNamesTheDeviceManagementFlavour) {
    noxa::NoxaEndpointsManager endpoints;
    CommunicationManager manager(endpoints);
    EXPECT_TRUE(manager.ProcessUID("a-b-c"));
    // Here staging is off, so the legacy flavour is chosen; the next case turns staging on first.
    EXPECT_EQ(manager.SessionType(), CommunicationManager::kDeviceManagementLegacy);
    endpoints.setIsStaging(true);
    EXPECT_TRUE(manager.ProcessUID("plainuid"));
    EXPECT_EQ(manager.SessionType(), CommunicationManager::kDeviceManagementStaging);
}

TEST(CommunicationManager, TheDeviceManagementSwitchFollowsTheFlavourAndTheLaunchFlag) {
    noxa::NoxaEndpointsManager endpoints;
    CommunicationManager manager(endpoints);
    manager.setSessionType(CommunicationManager::kMonitoring);
    EXPECT_TRUE(endpoints.isHubfold());
    manager.setSessionType(CommunicationManager::kStandalone);
    EXPECT_FALSE(endpoints.isHubfold());
    manager.setIsHubfold(true);
    manager.updateURLS();
    EXPECT_TRUE(endpoints.isHubfold());
    EXPECT_EQ(manager.comserverURL(), endpoints.comserverBaseURL());
    // After updateURLS the comserver URL follows the endpoints' base URL, while the update URL
    // keeps the legacy base even with hubfold on.
    EXPECT_EQ(manager.updateComserverURL(), endpoints.legacyComserverBaseURL());
}
