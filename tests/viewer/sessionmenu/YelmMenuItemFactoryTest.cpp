/*
 * Tests the factory that turns a menu code into a model object wired to four shared sources: the
 * connection, the session data, stored preferences and the window's data source. Each fake exposes
 * plain public fields that tests change between queries. Models already created read the sources
 * when asked, so a change shows up without building the model again. The fixture names the
 * computer "SRV-1", the only UID for which the fake preferences return saved values. The models do
 * not keep the sources alive, and a released source reads as absent.
 */
#include "viewer/sessionmenu/YelmMenuItemFactory.h"

#include <gtest/gtest.h>

#include <set>
#include <typeindex>

#include "viewer/session/ServerSessionData.h"

namespace viewer {
namespace {

class FakePreferences : public YelmMenuPreferences {
public:
    // A switch reads as on exactly when its code is in switches.
    bool readPreferencesWithMainMenuItemType(int64_t type) const override { return switches.count(type) > 0; }
    bool unicodeKeyTranslation() const override { return unicode; }
    int64_t keyboardMappingMode() const override { return mappingMode; }
    std::optional<int64_t> readStartSessionTabForUID(const std::string& uid) const override {
        return forUID(uid, startTab);
    }
    std::optional<int64_t> readSizeForUID(const std::string& uid) const override { return forUID(uid, size); }
    std::optional<int32_t> readColorModeForUID(const std::string& uid) const override {
        return forUID(uid, colorMode);
    }
    std::optional<int64_t> readClipboardStatusForUID(const std::string& uid) const override {
        return forUID(uid, clipboardStatus);
    }
    std::optional<int64_t> readClearClipboardOnEndModeForUID(const std::string& uid) const override {
        return forUID(uid, clearOnEnd);
    }

    // Values are saved for this computer only.
    template <typename T>
    static std::optional<T> forUID(const std::string& uid, std::optional<T> value) {
        // Any other UID reads as nothing saved, so changing the session's serverUID hides every
        // stored value at once.
        return uid == "SRV-1" ? value : std::nullopt;
    }

    // Everything starts off, zero or unset, which is the "nothing saved" state most tests start
    // from.
    std::set<int64_t> switches;
    bool unicode = false;
    int64_t mappingMode = 0;
    std::optional<int64_t> startTab;
    std::optional<int64_t> size;
    std::optional<int32_t> colorMode;
    std::optional<int64_t> clipboardStatus;
    std::optional<int64_t> clearOnEnd;
};

class FakeDataSource : public NoxaMainMenuViewControllerDataSource {
public:
    bool isBlankScreenEnabled() const override { return blank; }
    bool isRemoteMouseAndKeyboardBlocked() const override { return blocked; }
    bool isRemotePrintingEnabled() const override { return printing; }
    bool isRemoteShowCursor() const override { return cursor; }
    bool isViewOnly() const override { return viewOnly; }
    // Each flag backs one getter, so tests can turn window state on per case.
    bool blank = false, blocked = false, printing = false, cursor = false, viewOnly = false;
};

class FakeConnection : public YelmMenuConnection {
public:
    bool voipCallIsRunning() const override { return voip; }
    bool remoteAudioIsRunning() const override { return audio; }
    bool isAgentSupportsRegEdit() const override { return regEdit; }
    // regEdit feeds the registry's connection part. voip and audio feed the call and audio
    // entries.
    bool voip = false, audio = false, regEdit = false;
};

// Returns the key unchanged, so expected titles in this file are raw keys.
std::string keyText(const std::string& key) { return key; }

class YelmMenuItemFactoryTest : public testing::Test {
protected:
    YelmMenuItemFactoryTest() {
        // Preferences are read under launch.serverUID, not the lookup ServerID set next. A later
        // test changes this to "SRV-2".
        session->updateLaunch([](LaunchValues& launch) { launch.serverUID = "SRV-1"; });
        // The gateway's name for the computer is not the key of its settings.
        session->updateLookup([](LookupValues& lookup) { lookup.ServerID = "GW-1"; });
    }

    // Builds a fresh factory from the current pointers on each call. After a test resets a
    // pointer, a new factory sees it as gone.
    YelmMenuItemFactory factory() const { return YelmMenuItemFactory(connection, session, preferences, dataSource); }
    std::shared_ptr<YelmMenuItemModel> model(int64_t type) const { return factory().modelForType(type); }
    // Changes the permissions through the session's agent values and takes a new stamp from the
    // session in the same update, as the tab test does by hand.
    void permit(void (*change)(SessionPermissions&)) {
        session->updateAgent([&](AgentValues& agent) {
            change(agent.permissions);
            agent.permissionsStamp = session->nextStamp();
        });
    }
    // The codes of `from`..`to` whose models are selected.
    std::vector<int64_t> selected(int64_t from, int64_t to) const {
        std::vector<int64_t> codes;
        // The range is inclusive and each code gets a new model, so selected(848, 855) checks
        // eight models.
        for (int64_t type = from; type <= to; ++type) {
            if (model(type)->selected()) codes.push_back(type);
        }
        return codes;
    }

    std::shared_ptr<FakeConnection> connection = std::make_shared<FakeConnection>();
    std::shared_ptr<ServerSessionData> session = std::make_shared<ServerSessionData>();
    std::shared_ptr<FakePreferences> preferences = std::make_shared<FakePreferences>();
    std::shared_ptr<FakeDataSource> dataSource = std::make_shared<FakeDataSource>();
};

using Codes = std::vector<int64_t>;

TEST_F(YelmMenuItemFactoryTest, EitherTheAccessOrTheTabFlagRefusesATab) {
    struct Tab {
        int64_t type;
        // Pointers to bool members let one loop set whichever tab's three flags.
        bool SessionPermissions::*disable;
        bool SessionPermissions::*deny;
        bool SessionPermissions::*hide;
    };
    const std::vector<Tab> tabs = {
        {1, &SessionPermissions::DisableRemoteDesktopAccess, &SessionPermissions::DenyRemoteDesktopTab,
         &SessionPermissions::HideRemoteDesktopTab},
        {800, &SessionPermissions::DisableRemoteDesktopAccess, &SessionPermissions::DenyRemoteDesktopTab,
         &SessionPermissions::HideRemoteDesktopTab},
        {4, &SessionPermissions::DisableSystemShellAccess, &SessionPermissions::DenySystemShellTab,
         &SessionPermissions::HideSystemShellTab},
        {6, &SessionPermissions::DisableSystemInfoAccess, &SessionPermissions::DenySystemInfoTab,
         &SessionPermissions::HideSystemInfoTab},
    };
    for (const auto& tab : tabs) {
        // Bit 1 sets the access flag and bit 2 the tab flag. Hide is set only when both are, for
        // flags 3.
        for (const int flags : {0, 1, 2, 3}) {
            SCOPED_TRACE(testing::Message() << tab.type << " flags " << flags);
            session->updateAgent([&](AgentValues& agent) {
                // Clearing all permissions first stops flags from an earlier iteration or tab from
                // carrying over.
                agent.permissions = {};
                agent.permissions.*tab.disable = flags & 1;
                agent.permissions.*tab.deny = flags & 2;
                agent.permissions.*tab.hide = flags == 3;
                agent.permissionsStamp = session->nextStamp();
            });
            const auto m = model(tab.type);
            // Enabled even before the connection, unless either flag refuses.
            EXPECT_EQ(m->isEnabled(), flags == 0);
            EXPECT_EQ(m->isHidden(), flags == 3);
        }
    }
    // The registry's permission part follows the same rule.
    for (const int flags : {0, 1, 2, 3}) {
        session->updateAgent([&](AgentValues& agent) {
            agent.permissions = {};
            agent.permissions.DisableRegEditAccess = flags & 1;
            agent.permissions.DenyRegEditTab = flags & 2;
            agent.permissionsStamp = session->nextStamp();
        });
        // Built directly with code 7 and the session to check that this part follows the same
        // refusal rule.
        const YelmRemoteRegisterPermissionsModel part(7, session);
        EXPECT_EQ(part.isEnabled(), flags == 0) << flags;
    }
}

TEST_F(YelmMenuItemFactoryTest, ModelClassByCode) {
    // Each list pairs codes with the dynamic class the factory must return. A tab code and its
    // start code share a class.
    const std::vector<std::pair<std::vector<int64_t>, std::type_index>> classes = {
        {{1, 800}, typeid(YelmRemoteDesktopModel)},
        {{4, 801}, typeid(YelmSystemShellModel)},
        {{5, 802}, typeid(YelmFileTransferModel)},
        {{6, 803}, typeid(YelmSystemInfoModel)},
        {{7, 804}, typeid(YelmRemoteRegisterModel)},
        {{3, 20}, typeid(YelmAlwaysEnabledMenuModel)},
        {{34}, typeid(YelmVoipCallMenuItemModel)},
        {{65}, typeid(YelmVideoChatMenuItemModel)},
        {{66, 67}, typeid(YelmRemoteAudioMenuItemModel)},
        {{48, 49, 54, 55, 56, 64, 848, 855, 4352, 4360, 4368, 4372, 4928, 4931, 4944, 4947},
         typeid(YelmContextMenuItemModel)},
        {{310}, typeid(YelmRemotePrintingModel)},
        {{311}, typeid(YelmKeyboardMappingModel)},
        {{2, 8, 9, 16, 17, 18, 19, 21, 22, 275, 276, 288, 289, 305, 856, 4373, 4932, 5008, 5009},
         typeid(YelmMenuItemModel)},
    };
    for (const auto& [codes, expected] : classes) {
        for (const int64_t code : codes) {
            const auto m = model(code);
            // typeid on the dereferenced polymorphic model gives its dynamic class, not the static
            // base.
            EXPECT_EQ(std::type_index(typeid(*m)), expected) << code;
            EXPECT_EQ(m->type(), code);
            // A new model for every request.
            EXPECT_NE(model(code), m) << code;
        }
    }
    // The registry's parts, in order, all of the same type.
    const auto registry = std::dynamic_pointer_cast<YelmCompoundMenuItemModel>(model(804));
    ASSERT_NE(registry, nullptr);
    ASSERT_EQ(registry->models().size(), 3u);
    const std::vector<std::type_index> parts = {typeid(YelmRemoteRegisterConnectionModel),
                                                typeid(YelmRemoteRegisterPermissionsModel),
                                                typeid(YelmRemoteRegisterSessionModel)};
    for (size_t i = 0; i < parts.size(); ++i) {
        EXPECT_EQ(std::type_index(typeid(*registry->models()[i])), parts[i]) << i;
    }
    for (const auto& part : registry->models()) EXPECT_EQ(part->type(), 804);
}

TEST_F(YelmMenuItemFactoryTest, FileTransferNeedsTheConnectionWhateverThePermissions) {
    // The file-transfer tab starts disabled and needs a connection, unlike the tabs tested above.
    auto m = model(5);
    EXPECT_FALSE(m->isEnabled());
    m->setConnected(true);
    EXPECT_TRUE(m->isEnabled());
    permit([](SessionPermissions& p) {
        p.DisableFileTransferAccess = true;
        p.DenyFTPTab = true;
        p.HideFTPTab = true;
    });
    // The permissions are read again on this query, so the same model turns disabled. The hide
    // flag makes 802 hidden.
    EXPECT_FALSE(m->isEnabled());
    EXPECT_TRUE(model(802)->isHidden());
}

TEST_F(YelmMenuItemFactoryTest, RegistryNeedsAWindowsComputerWithRegistryEditing) {
    const auto registry = std::dynamic_pointer_cast<YelmCompoundMenuItemModel>(model(7));
    ASSERT_NE(registry, nullptr);
    ASSERT_EQ(registry->models().size(), 3u);
    // The registry is visible but disabled until the agent supports editing and the connection is
    // up.
    EXPECT_FALSE(registry->isHidden());
    EXPECT_FALSE(registry->isEnabled());

    const auto& connectionPart = registry->models()[0];
    EXPECT_FALSE(connectionPart->isEnabled());
    connection->regEdit = true;
    EXPECT_TRUE(connectionPart->isEnabled());
    // The session part needs the connection, which the compound passes on.
    EXPECT_FALSE(registry->isEnabled());
    // Setting the compound's connection state passes it on to every part.
    registry->setConnected(true);
    for (const auto& part : registry->models()) EXPECT_TRUE(part->connected());
    EXPECT_TRUE(registry->isEnabled());
    registry->setConnected(false);
    EXPECT_FALSE(registry->isEnabled());
    // Parts given later take the compound's state.
    registry->setConnected(true);
    // The replacement is a plain model, enabled only when connected. It reads as enabled, so
    // setModels hands the new part the compound's connected state.
    registry->setModels({std::make_shared<YelmMenuItemModel>(7)});
    EXPECT_TRUE(registry->isEnabled());

    for (const int64_t platform : {1, 2}) {
        session->updateAgent([&](AgentValues& agent) { agent.sessionType = platform; });
        // Session types 1 and 2 hide the registry start entry.
        EXPECT_TRUE(model(804)->isHidden()) << platform;
    }
}

TEST_F(YelmMenuItemFactoryTest, CompoundAsksItsPartsInOrder) {
    // A compound with no parts is enabled and visible.
    EXPECT_TRUE(YelmCompoundMenuItemModel(7, {}).isEnabled());
    EXPECT_FALSE(YelmCompoundMenuItemModel(7, {}).isHidden());
    auto on = std::make_shared<YelmAlwaysEnabledMenuModel>(7);
    auto off = std::make_shared<YelmMenuItemModel>(7);
    // Enabled only if every part is: off is a plain model that is not connected, so it fails the
    // compound.
    EXPECT_FALSE(YelmCompoundMenuItemModel(7, {on, off}).isEnabled());
    EXPECT_TRUE(YelmCompoundMenuItemModel(7, {on, on}).isEnabled());
}

TEST_F(YelmMenuItemFactoryTest, StartTabIsTheSavedOneOrTheFirstAvailable) {
    auto f = factory();
    // With no saved start tab, the first-available code decides, and only that start code is
    // selected, not the tab code 5.
    f.setFirstAvailableTabType(802);
    EXPECT_TRUE(f.modelForType(802)->selected());
    EXPECT_FALSE(f.modelForType(800)->selected());
    EXPECT_FALSE(f.modelForType(5)->selected());

    // A saved start tab overrides the first-available code on the same factory.
    preferences->startTab = 801;
    EXPECT_TRUE(f.modelForType(801)->selected());
    EXPECT_FALSE(f.modelForType(802)->selected());
}

TEST_F(YelmMenuItemFactoryTest, InactivityEntriesByTimeout) {
    // Seconds are cut to whole minutes, and only 5, 10, 15, 20, 30, 45 or 60 pick an entry
    // (849–855). 1859 s is 30 min and gives 853. 299, 3599 and 3660 s give 4, 59 and 61 min and
    // fall back to 848, as do zero and negative values.
    const std::vector<std::pair<int64_t, int64_t>> byTimeout = {
        {0, 848},    {299, 848},  {300, 849},  {600, 850},  {900, 851},  {1200, 852}, {1800, 853},
        {1859, 853}, {2700, 854}, {3600, 855}, {3599, 848}, {3660, 848}, {-300, 848},
    };
    for (const auto& [seconds, type] : byTimeout) {
        EXPECT_EQ(YelmMenuItemFactory::menuItemTypeByTimeout(seconds), type) << seconds;
    }
    // The inverse gives minutes for 849–855 and 0 for any other code, including 848 and 856.
    const std::vector<std::pair<int64_t, int64_t>> byEntry = {
        {847, 0}, {848, 0}, {849, 5}, {850, 10}, {851, 15}, {852, 20}, {853, 30}, {854, 45}, {855, 60}, {856, 0},
    };
    for (const auto& [type, minutes] : byEntry) EXPECT_EQ(YelmMenuItemFactory::timeoutByMenuItem(type), minutes) << type;

    // With the default timeout, only 848 is selected.
    EXPECT_EQ(selected(848, 855), (Codes{848}));
    session->updateInactivity([](InactivitySettings& s) { s.sessionInactivityTimeout = 1800; });
    EXPECT_EQ(selected(848, 855), (Codes{853}));
    session->updateInactivity([](InactivitySettings& s) { s.sessionInactivityTimeout = 3599; });
    EXPECT_EQ(selected(848, 855), (Codes{848}));
    // Timeout entries are enabled without a connection.
    EXPECT_TRUE(model(853)->isEnabled());
}

TEST_F(YelmMenuItemFactoryTest, SavedViewChoicesSelectTheirEntries) {
    // Size: always fit when nothing is saved.
    EXPECT_EQ(selected(4352, 4360), (Codes{4360}));
    preferences->size = 4355;
    EXPECT_EQ(selected(4352, 4360), (Codes{4355}));

    // Several colour modes share each entry from 4368 to 4372. Mode 5 selects nothing, and no
    // saved mode selects 4369.
    const std::vector<std::pair<std::optional<int32_t>, Codes>> colours = {
        {std::nullopt, {4369}}, {13, {4368}}, {4, {4368}},  {6, {4369}},  {14, {4369}}, {15, {4370}},
        {2, {4370}},            {8, {4371}},  {12, {4371}}, {16, {4372}}, {18, {4372}}, {5, {}},
    };
    for (const auto& [mode, codes] : colours) {
        preferences->colorMode = mode;
        EXPECT_EQ(selected(4368, 4373), codes) << mode.value_or(-1);
    }

    // Statuses 0–3 select 4928–4931 in order. No status selects 4931, and 7 selects nothing.
    const std::vector<std::pair<std::optional<int64_t>, Codes>> clipboard = {
        {std::nullopt, {4931}}, {0, {4928}}, {1, {4929}}, {2, {4930}}, {3, {4931}}, {7, {}},
    };
    for (const auto& [status, codes] : clipboard) {
        preferences->clipboardStatus = status;
        EXPECT_EQ(selected(4928, 4932), codes) << status.value_or(-1);
    }

    EXPECT_EQ(selected(4944, 4947), Codes{});
    // The clear-on-end preference is stored as the entry code itself.
    preferences->clearOnEnd = 4946;
    EXPECT_EQ(selected(4944, 4947), (Codes{4946}));

    // Values saved for another computer do not count.
    session->updateLaunch([](LaunchValues& launch) { launch.serverUID = "SRV-2"; });
    // Once the UID no longer matches, both choices read as unsaved again.
    EXPECT_EQ(selected(4352, 4360), (Codes{4360}));
    EXPECT_EQ(selected(4944, 4947), Codes{});
}

TEST_F(YelmMenuItemFactoryTest, SwitchesAndWindowStateSelectTheirEntries) {
    // Mapping mode 0 selects 5008, and mode 2 selects 5009.
    EXPECT_EQ(selected(5008, 5009), (Codes{5008}));
    preferences->mappingMode = 2;
    EXPECT_EQ(selected(5008, 5009), (Codes{5009}));

    for (const int64_t type : {48, 49, 54, 55, 275, 276, 288, 289, 310, 311}) {
        EXPECT_FALSE(model(type)->selected()) << type;
    }
    preferences->switches = {49, 55};
    preferences->unicode = true;
    // The cursor, blank and printing flags together with unicode select 275, 288, 310 and 311. The
    // switches select 49 and 55.
    dataSource->cursor = dataSource->blank = dataSource->printing = true;
    for (const int64_t type : {49, 55, 275, 288, 310, 311}) EXPECT_TRUE(model(type)->selected()) << type;
    for (const int64_t type : {48, 54, 276, 289}) EXPECT_FALSE(model(type)->selected()) << type;
    // The viewOnly and blocked flags then select 276 and 289.
    dataSource->viewOnly = dataSource->blocked = true;
    EXPECT_TRUE(model(276)->selected());
    EXPECT_TRUE(model(289)->selected());
}

TEST_F(YelmMenuItemFactoryTest, AvailabilityByCode) {
    // Always available, connected or not.
    for (const int64_t type : {3, 20, 48, 56, 64, 853, 4355, 4369, 4930, 4946}) {
        EXPECT_TRUE(model(type)->isEnabled()) << type;
    }
    // Available once connected.
    for (const int64_t type : {2, 8, 19, 21, 34, 65, 275, 305, 608, 5008}) {
        auto m = model(type);
        EXPECT_FALSE(m->isEnabled()) << type;
        m->setConnected(true);
        EXPECT_TRUE(m->isEnabled()) << type;
    }
    // The agent's capabilities.
    EXPECT_FALSE(model(310)->isEnabled());
    EXPECT_FALSE(model(311)->isEnabled());
    session->updateAgent([](AgentValues& agent) {
        agent.SupportsRemotePrinting = true;
        agent.ClientSupportsKeyboardMapping = true;
    });
    EXPECT_TRUE(model(310)->isEnabled());
    EXPECT_TRUE(model(311)->isEnabled());
}

TEST_F(YelmMenuItemFactoryTest, CallAndAudioEntriesFollowTheRunningFeatures) {
    // 34's title follows the voip state, 66 is selected while audio runs, and 67 is enabled only
    // while audio runs but is never selected.
    EXPECT_EQ(model(34)->localizedTitle(keyText), "menu-main.menu-session-options.title.start-voip");
    EXPECT_EQ(model(66)->localizedTitle(keyText), "menu-main.menu-session-options.title.remote-audio-playback");
    EXPECT_EQ(model(67)->localizedTitle(keyText), "menu-main.menu-session-options.title.remote-audio-endpoint");
    EXPECT_TRUE(model(66)->isEnabled());
    EXPECT_FALSE(model(66)->selected());
    EXPECT_FALSE(model(67)->isEnabled());

    connection->voip = connection->audio = true;
    EXPECT_EQ(model(34)->localizedTitle(keyText), "menu-main.menu-session-options.title.end-voip");
    EXPECT_TRUE(model(66)->selected());
    EXPECT_TRUE(model(67)->isEnabled());
    EXPECT_FALSE(model(67)->selected());
    // Hints stay the base class's.
    EXPECT_EQ(model(34)->localizedHint(keyText), "menu-main.menu-session-options.title.start-voip");
}

TEST_F(YelmMenuItemFactoryTest, WhatIsGoneReadsAsNo) {
    // Sets every source so that entries would be selected or enabled, then releases all of them.
    preferences->mappingMode = 2;
    preferences->size = 4352;
    preferences->switches = {48};
    connection->audio = true;
    dataSource->blank = true;
    session->updateAgent([](AgentValues& agent) {
        agent.SupportsRemotePrinting = true;
        agent.sessionType = 1;
    });
    const auto f = factory();
    const auto printing = f.modelForType(310);
    // The factory and the earlier printing model hold no strong references, so after these resets
    // every source reads as absent.
    connection.reset();
    session.reset();
    preferences.reset();
    dataSource.reset();

    EXPECT_FALSE(printing->isEnabled());
    EXPECT_FALSE(f.modelForType(67)->isEnabled());
    EXPECT_FALSE(f.modelForType(66)->selected());
    EXPECT_FALSE(f.modelForType(48)->selected());
    EXPECT_FALSE(f.modelForType(288)->selected());
    // Missing preferences read as mapping mode 0, no size and the default timeout, so 5008, 4360
    // and 848 are selected.
    EXPECT_TRUE(f.modelForType(5008)->selected());
    EXPECT_FALSE(f.modelForType(5009)->selected());
    EXPECT_TRUE(f.modelForType(4360)->selected());
    EXPECT_TRUE(f.modelForType(848)->selected());
    // Without session data, nothing refuses tab 1, and the registry is not hidden.
    EXPECT_TRUE(f.modelForType(1)->isEnabled());
    EXPECT_FALSE(f.modelForType(7)->isHidden());
}

}  // namespace
}  // namespace viewer
