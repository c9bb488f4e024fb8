// The data types and their tables, the category tree and the rules that hide
// or refuse categories.

#include <gtest/gtest.h>

#include "viewer/sysinfo/NoxaSystemInfoCategory.h"
#include "viewer/sysinfo/NoxaSystemInfoDataTypeConverter.h"

namespace {

using namespace viewer;
using Converter = NoxaSystemInfoDataTypeConverter;
using Category = NoxaSystemInfoCategory;

const SystemInfoTexts kCategoryKeys = [](const std::string& key) { return key; };

// For each type from 0 to 14 the test checks the request name, the export name, the event text and
// the reverse lookup from the request name; request and export names differ for several types,
// such as 14 ("windowsupdatespendingoptional" against "windowsupdatesoptional").
TEST(SystemInfoDataTypes, NamesOfEveryTypeGoBothWays) {
    struct Case {
        int64_t type;
        const char* request;
        const char* exported;
        const char* event;
    };
    const Case cases[] = {
        {0, "applist", "applicationslist", "Applications"},
        {1, "dash", "dashboard", "Dashboard"},
        {2, "proclist", "processeslist", "Processes"},
        {3, "network", "network", "Network"},
        {4, "servlist", "serviceslist", "Services"},
        {5, "driverlist", "driverslist", "Drivers"},
        {6, "startlist", "startlist", "Start List"},
        {7, "userpriv", "userinteractive", "User privileges"},
        {8, "appevents", "applicationevents", "Events - Applications"},
        {9, "sysevents", "systemevents", "Events - System"},
        {10, "secevents", "securityevents", "Events - Security"},
        {11, "systemhealth", "systemhealth", "System health"},
        {12, "windowsupdatesinstalled", "windowsupdatesinstalled", "Windows Updates Installed"},
        {13, "windowsupdatespending", "windowsupdatespending", "Windows Updates Pending"},
        {14, "windowsupdatespendingoptional", "windowsupdatesoptional", "Windows Updates Pending Optional"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Converter::rawValueForDataType(c.type), c.request);
        EXPECT_EQ(Converter::exportRawValueForDataType(c.type), c.exported);
        EXPECT_STREQ(Converter::entryForDataType(c.type)->eventText, c.event);
        EXPECT_EQ(Converter::dataTypeForRawValue(c.request), c.type) << c.request;
    }
    // -1 and 15 sit just outside the valid range of 0 to 14, and both give no name.
    for (const int64_t outside : {-1, 15}) {
        EXPECT_EQ(Converter::rawValueForDataType(outside), std::nullopt);
        EXPECT_EQ(Converter::exportRawValueForDataType(outside), std::nullopt);
    }
    // The reverse lookup is case-sensitive ("Proclist"), and a prefix of a valid name
    // ("windowsupdates") does not match; a failed lookup gives -1.
    for (const char* unknown : {"Proclist", "", "windowsupdates"}) {
        EXPECT_EQ(Converter::dataTypeForRawValue(unknown), -1) << unknown;
    }
}

TEST(SystemInfoCategories, GroupsCompareByContentAndShowTheirFirstIcon) {
    const auto events = Category::eventsAll(kCategoryKeys);
    // Two separately built events groups compare equal, so equality looks at content and not at
    // identity.
    EXPECT_TRUE(events->isEqualToCategory(Category::eventsAll(kCategoryKeys).get()));
    EXPECT_FALSE(Category::updatesAll(kCategoryKeys)->isEqualToCategory(Category::updatesAllNotInstalled(kCategoryKeys).get()));
    EXPECT_FALSE(events->isEqualToCategory(nullptr));
    // Names are not compared, types are.
    EXPECT_TRUE(Category::categoryWithName(2, "a")->isEqualToCategory(Category::processes(kCategoryKeys).get()));
    EXPECT_FALSE(Category::services(kCategoryKeys)->isEqualToCategory(Category::processes(kCategoryKeys).get()));

    // Because kCategoryKeys returns each key unchanged, names come back as raw language keys.
    EXPECT_EQ(events->name(), "system_options_8");
    EXPECT_EQ(Category::updatesAllNotInstalled(kCategoryKeys)->imageName(), "icon-windows_updates");
    EXPECT_EQ(Category::dashboard(kCategoryKeys)->imageName(), "icon-dashboard");
    // A group built with type -1 and no subcategories has no icon to borrow, so it has no image at
    // all.
    EXPECT_EQ(Category::categoryWithName(-1, "empty group")->imageName(), std::nullopt);

    // The lookup reaches into the group's children: type 10 is found there, and type 2 (processes)
    // is not.
    EXPECT_EQ(events->categoryWithDataType(10)->name(), "system_options_10");
    EXPECT_FALSE(events->containsCategoryWithType(2));
    // A leaf has no subcategory list at all, rather than an empty one.
    EXPECT_EQ(Category::processes(kCategoryKeys)->subcategories(), std::nullopt);
    // Adding null is ignored, so the events group keeps its three children.
    events->addSubcategory(nullptr);
    EXPECT_EQ(events->subcategories()->size(), 3u);
}

TEST(SystemInfoCategories, OtherAgentsSeeOnlyTheFiveCommonCategories) {
    const std::vector<Category::Ptr> outline = {
        Category::dashboard(kCategoryKeys),         Category::processes(kCategoryKeys),  Category::network(kCategoryKeys),
        Category::applications(kCategoryKeys),      Category::services(kCategoryKeys),   Category::drivers(kCategoryKeys),
        Category::startList(kCategoryKeys),         Category::userInteractive(kCategoryKeys), Category::eventsAll(kCategoryKeys),
        Category::systemHealth(kCategoryKeys),      Category::updatesAll(kCategoryKeys),
    };
    // shown keeps the types of the outline categories that the platform accepts, in outline order.
    const auto shown = [&](int64_t platform) {
        std::vector<int64_t> types;
        for (const auto& c : outline) {
            if (isSystemInfoCategorySupported(*c, platform)) types.push_back(c->dataType());
        }
        return types;
    };
    // On platforms 1 and 2, only dashboard, processes, network, applications and services (types
    // 1, 2, 3, 0, 4) remain, in outline order; on platform 0, all eleven remain.
    EXPECT_EQ(shown(1), (std::vector<int64_t>{1, 2, 3, 0, 4}));
    EXPECT_EQ(shown(2), (std::vector<int64_t>{1, 2, 3, 0, 4}));
    EXPECT_EQ(shown(0).size(), outline.size());
}

TEST(SystemInfoCategories, PermissionsSwitchOffOnlyTheirOwnTypes) {
    // Default permissions allow each type from 0 to 14 but refuse -1.
    SessionPermissions permissions;
    for (int64_t type = 0; type < 15; ++type) EXPECT_TRUE(isSystemInfoDataTypePermitted(type, permissions)) << type;
    EXPECT_FALSE(isSystemInfoDataTypePermitted(-1, permissions));

    // Each flag disables only its own types: the events flag disables types 8 to 10, and the
    // health flag disables type 11.
    permissions.DisableSystemInfoEvents = true;
    permissions.DisableSystemHealth = true;
    for (int64_t type = 0; type < 15; ++type) {
        const bool off = (type >= 8 && type <= 10) || type == 11;
        EXPECT_EQ(isSystemInfoDataTypePermitted(type, permissions), !off) << type;
    }
}

}  // namespace
