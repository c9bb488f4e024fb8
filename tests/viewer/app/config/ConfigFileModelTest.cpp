/*
 * Checks the viewer's preference model against a JSON-backed store that two processes share. The
 * fixture opens two store objects on one file: one is given to the model, and the other stands for
 * a second viewer process. Tests write through one object and read through the other, so each
 * expectation shows several things: what the model re-reads from the file and what it keeps
 * cached, how per-computer keys are named, and which values it refuses. The last tests check that
 * concurrent writers keep each other's keys and that a failing write is only logged. SetUp and
 * TearDown remove the whole preferences folder, so every test starts without a file.
 */
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/Paths.h"
#include "platform/UserDefaults.h"
#include "support/LogCapture.h"
#include "viewer/app/config/ConfigFileModel.h"

using viewer::ConfigFileModel;
namespace fs = std::filesystem;

namespace {

// The digest of "abc", as the per-computer keys carry it.
constexpr const char* kAbcDigest = "900150983CD24FB0D6963F7D28E17F72";

// Two viewer processes: each has its own store object on the one file.
class ConfigFileModelTest : public testing::Test {
protected:
    // Clearing both before and after means a test that stopped midway leaves no file for the next
    // one.
    void SetUp() override { fs::remove_all(file.parent_path()); }
    void TearDown() override { fs::remove_all(file.parent_path()); }

    // A new store object on the same file, used to see what has actually reached the disk rather
    // than what an existing object holds in memory.
    platform::UserDefaults openStore() { return platform::UserDefaults(file, 0); }

    const fs::path file = platform::Paths::home() / "prefs" / "farlink-viewer.json";
    // Declared after file because members are initialized in declaration order, and both stores
    // need the path.
    platform::UserDefaults store{file, 0};
    // Plays the other viewer process: its writes are what the model must pick up, and its reads
    // show what the model has written.
    platform::UserDefaults otherProcess{file, 0};
};

}  // namespace

TEST_F(ConfigFileModelTest, TheLoadedKeysFollowTheStore) {
    // Every key re-read before an answer, spelled as stored preferences
    // spell them.
    const char* loaded[] = {
        "DisableShowRemoteCursor",
        "EnableUnicodeKeyTranslation",
        "showshortcuthelpinitialmessage",
        "session_inactivity_timeout",
        "window_x",
        "window_y",
        "window_width",
        "window_height",
        "sysshelltheme",
        "windows_keyboard_mapping_dont_show",
        "Disablkeyboard_mapping_modeeShowRemoteCursor",
        "videochat_loglevel",
        "videochat_bitrate",
        "quil_warning_dont_show",
        "option_key_info_show_again_key",
        "control_mode",
        "preferences_always_top",
        "preferences_auto_hide_bars",
        "pref_open_system_details",
        "pref_confirm_session_end",
    };
    ConfigFileModel model(store);
    // Each key is set by the other process just before it is read, so a match shows the model
    // re-read the store instead of answering from an earlier load.
    for (const char* key : loaded) {
        otherProcess.set(key, std::string("v-") + key);
        EXPECT_EQ(model.getValueForKey(key), std::string("v-") + key);
    }
    // Other keys are read only through their own operations.
    otherProcess.set("default_clipboard_status", "1");
    // default_clipboard_status is readable only as a number through readDefaultClipboardStatus.
    // getValueForKey gives an empty string for it, as it does for an unlisted key and for the
    // empty key.
    otherProcess.set("unlisted", "x");
    EXPECT_EQ(model.getValueForKey("default_clipboard_status"), "");
    EXPECT_EQ(model.getValueForKey("unlisted"), "");
    EXPECT_EQ(model.readDefaultClipboardStatus(), 1);
    EXPECT_EQ(model.getValueForKey(""), "");

    // A cached value outlives its removal from the store.
    otherProcess.remove("control_mode");
    // After the removal the model still answers the last value it read, so a key removed elsewhere
    // does not blank a value already loaded.
    EXPECT_EQ(model.getValueForKey("control_mode"), "v-control_mode");
}

TEST_F(ConfigFileModelTest, MenuSwitches) {
    ConfigFileModel model(store);
    const std::pair<int64_t, std::string> switches[] = {
        {48, "preferences_always_top"},
        {49, "preferences_auto_hide_bars"},
        {54, "pref_open_system_details"},
        {55, "pref_confirm_session_end"},
    };
    // Each code maps to one switch key. Before any save the switch reads as nullopt, a save
    // reaches the file at once, and a value set by the other process is what the next read
    // returns.
    for (const auto& [code, key] : switches) {
        EXPECT_EQ(model.readPreferencesWithMainMenuItemType(code), std::nullopt);
        model.savePreferencesWithMainMenuItemType(code, "1");
        EXPECT_EQ(otherProcess.string(key), "1");
        otherProcess.set(key, "0");
        EXPECT_EQ(model.readPreferencesWithMainMenuItemType(code), "0");
    }
    // Code 50 maps to no key: the save writes nothing and the read stays nullopt.
    model.savePreferencesWithMainMenuItemType(50, "1");
    EXPECT_EQ(model.readPreferencesWithMainMenuItemType(50), std::nullopt);
    std::ifstream in(file);
    // Four entries, one per mapped switch, show that the unmapped code added no key to the file.
    EXPECT_EQ(nlohmann::json::parse(in).size(), 4u);
}

TEST_F(ConfigFileModelTest, PerComputerKeysAreTheNameAndTheDigest) {
    ConfigFileModel model(store);
    // Each per-computer save stores its value as text under a fixed name followed by the digest of
    // the id, so the size for id abc sits under "size" plus kAbcDigest.
    model.saveClipboardStatusForUID(1, "abc");
    model.saveClearClipboardOnEndModeForUID(4945, "abc");
    model.saveStartSessionTabForUID(802, "abc");
    model.saveSizeForUID(4355, "abc");
    model.saveColorModeForUID(16, "abc");
    model.saveTunelSettings("[{\"port\":80}]", "abc");
    const std::pair<std::string, std::string> stored[] = {
        {"clipboard_status", "1"}, {"clear_clipboard_on_end", "4945"}, {"start_session_tab", "802"},
        {"size", "4355"},          {"colormode", "16"},                {"tcptunel", "[{\"port\":80}]"},
    };
    // Read through the other process, which shows the composed keys are in the file and not only
    // in the model's memory.
    for (const auto& [name, value] : stored) EXPECT_EQ(otherProcess.string(name + kAbcDigest), value) << name;

    EXPECT_EQ(model.readClipboardStatusForUID("abc"), 1);
    EXPECT_EQ(model.readClearClipboardOnEndModeForUID("abc"), 4945);
    EXPECT_EQ(model.readStartSessionTabForUID("abc"), 802);
    EXPECT_EQ(model.readSizeForUID("abc"), 4355);
    EXPECT_EQ(model.readColorModeForUID("abc"), 16);
    EXPECT_EQ(model.readTunelSettingsForUID("abc"), "[{\"port\":80}]");

    // Another computer, and a blank id, have none of them.
    for (const std::string uid : {"other-uid", "", "  "}) {
        SCOPED_TRACE(uid);
        // An unknown id, an empty one and one of spaces all get each reader's own default: 3 for
        // the clipboard status, LLONG_MAX for the three numeric settings, -1 for the colour mode,
        // and nullopt from readTunelSettingsForUID.
        EXPECT_EQ(model.readClipboardStatusForUID(uid), 3);
        EXPECT_EQ(model.readClearClipboardOnEndModeForUID(uid), LLONG_MAX);
        EXPECT_EQ(model.readStartSessionTabForUID(uid), LLONG_MAX);
        EXPECT_EQ(model.readSizeForUID(uid), LLONG_MAX);
        EXPECT_EQ(model.readColorModeForUID(uid), -1);
        EXPECT_EQ(model.readTunelSettingsForUID(uid), std::nullopt);
    }
    // An empty id composes no key, and saving with one writes nothing, not even the bare name
    // "size".
    EXPECT_EQ(ConfigFileModel::composeSizeKey(""), std::nullopt);
    model.saveSizeForUID(4352, "");
    EXPECT_FALSE(otherProcess.contains("size"));
}

TEST_F(ConfigFileModelTest, TheDefaultClipboardStatusStandsInForComputersWithoutTheirOwn) {
    ConfigFileModel model(store);
    // With nothing stored, the default status reads as 3, the same value an unknown computer gets.
    EXPECT_EQ(model.readDefaultClipboardStatus(), 3);
    model.saveClipboardStatusForUID(2, "abc");
    // The default is saved from the 2 read back for abc. A computer with no status of its own then
    // reads 2 instead of 3, until it saves its own 0, which wins.
    model.saveDefaultClipboardStatus(model.readClipboardStatusForUID("abc"));
    EXPECT_EQ(otherProcess.string("default_clipboard_status"), "2");
    EXPECT_EQ(model.readClipboardStatusForUID("other-uid"), 2);
    model.saveClipboardStatusForUID(0, "other-uid");
    EXPECT_EQ(model.readClipboardStatusForUID("other-uid"), 0);
}

TEST_F(ConfigFileModelTest, BlankValuesAreNeverStored) {
    ConfigFileModel model(store);
    // A real value is stored first so the loop can show that blank values and blank keys,
    // including whitespace-only ones, leave both it and the file unchanged.
    model.setKey("control_mode", "1", true);
    for (const std::string blank : {"", " ", "\t "}) {
        model.setKey("control_mode", blank, true);
        model.setKey(blank, "1", true);
    }
    EXPECT_EQ(otherProcess.string("control_mode"), "1");
    EXPECT_EQ(model.getValueForKey("control_mode"), "1");
    EXPECT_FALSE(otherProcess.contains(""));
    // An empty string given to saveTunelSettings is not stored either, so the read finds nothing
    // rather than an empty text.
    model.saveTunelSettings("", "abc");
    EXPECT_EQ(model.readTunelSettingsForUID("abc"), std::nullopt);
}

TEST_F(ConfigFileModelTest, TheWindowFrameRule) {
    {
        ConfigFileModel model(store);
        EXPECT_EQ(model.readWindowParams(), std::nullopt);
        // Saving nullopt writes none of the four frame keys.
        model.saveWindowParams(std::nullopt);
        EXPECT_FALSE(otherProcess.contains("window_x"));
        // Coordinates are stored as text with six decimals, so 10.5 becomes "10.500000", and they
        // come back as whole numbers: 10.5 gives 10 and 800.75 gives 800.
        model.saveWindowParams(ConfigFileModel::WindowFrame{10.5, 20, 800.75, 600});
        EXPECT_EQ(otherProcess.string("window_x"), "10.500000");
        EXPECT_EQ(otherProcess.string("window_width"), "800.750000");
        const auto frame = model.readWindowParams();
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->x, 10);
        EXPECT_EQ(frame->width, 800);
    }
    struct Case {
        const char* key;
        const char* value;
        bool applied;
    };
    // Each case starts from all four keys at 100 and overrides one. The cases show a frame is
    // returned when x is 0 or height is 1, but not for x -1, y -20, width 0.4 or height 0.
    const Case cases[] = {
        {"window_x", "0.000000", true},      {"window_x", "-1.000000", false},   {"window_y", "-20", false},
        {"window_width", "0.400000", false}, {"window_height", "0", false},      {"window_height", "1", true},
    };
    for (const Case& c : cases) {
        // A fresh store per case, so the model built on it loads exactly these four values.
        platform::UserDefaults fresh = openStore();
        for (const char* key : {"window_x", "window_y", "window_width", "window_height"}) fresh.set(key, "100");
        fresh.set(c.key, c.value);
        ConfigFileModel model(fresh);
        EXPECT_EQ(model.readWindowParams().has_value(), c.applied) << c.key << " " << c.value;
    }
}

TEST_F(ConfigFileModelTest, AWriteNeverPutsBackAnotherProcesssOlderValue) {
    // Written before either model is built, so both load preferences_always_top as 0.
    store.set("preferences_always_top", "0");
    store.set("window_x", "5.000000");
    ConfigFileModel first(store);
    ConfigFileModel second(otherProcess);
    // Both processes have loaded the switch; the second changes it.
    second.savePreferencesWithMainMenuItemType(48, "1");
    // The first writes other keys, immediately and at its end.
    first.saveSizeForUID(4354, "abc");
    first.setKey("control_mode", "1", false);
    first.saveWindowParams(ConfigFileModel::WindowFrame{7, 8, 9, 10});
    // The file still holds the other process's 1 after all of first's writes, and first answers 1
    // too, so none of first's writes carried its older 0 back.
    EXPECT_EQ(openStore().string("preferences_always_top"), "1");
    EXPECT_EQ(first.getValueForKey("preferences_always_top"), "1");
    EXPECT_EQ(openStore().string("control_mode"), "1");
}

TEST_F(ConfigFileModelTest, TwoProcessesWritingAtOnceLoseNoKey) {
    constexpr int kKeys = 40;
    // Each thread opens its own store and model, as two processes would, and mixes writes with
    // reads of a listed key. The flag is true for every third key, so both kinds of write
    // interleave with the other thread's.
    const auto writer = [this](const std::string& prefix) {
        platform::UserDefaults own = openStore();
        ConfigFileModel model(own);
        for (int i = 0; i < kKeys; ++i) {
            model.setKey(prefix + std::to_string(i), std::to_string(i), i % 3 == 0);
            model.getValueForKey("control_mode");
        }
    };
    std::thread a(writer, "a");
    std::thread b(writer, "b");
    a.join();
    b.join();
    // A new store reads the file after both threads have ended, and all 80 keys, 40 per prefix,
    // must be there.
    platform::UserDefaults result = openStore();
    for (int i = 0; i < kKeys; ++i) {
        EXPECT_EQ(result.string("a" + std::to_string(i)), std::to_string(i));
        EXPECT_EQ(result.string("b" + std::to_string(i)), std::to_string(i));
    }
}

TEST_F(ConfigFileModelTest, AValueTheStoreCannotHoldIsLoggedNotThrown) {
    LogCapture log;
    {
        ConfigFileModel model(store);
        // The trailing 0xff byte is not valid UTF-8, so the store cannot hold the value, and the
        // model logs the exception instead of letting it escape.
        model.setKey("videochat_bitrate", "fast\xff", true);
        EXPECT_TRUE(log.contains("ConfigFileModel::writeDefaultValues - Exception"));
        // A later write in the same model still reaches the file, so one failed write does not
        // stop those after it.
        model.setKey("control_mode", "2", true);
    }
    EXPECT_EQ(otherProcess.string("control_mode"), "2");
}
