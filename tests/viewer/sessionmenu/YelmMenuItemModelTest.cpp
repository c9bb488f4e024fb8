/*
 * Tests the base menu item model and the YelmMenuItem built from it. It covers how a code maps to
 * title and hint keys, key equivalents and modifier masks rendered as shortcut text, enabled and
 * hidden rules, the JSON round trip, and a subclass whose title depends on the connection. keyText
 * wraps keys in angle brackets, so each expectation shows which key was looked up, and an empty
 * string means no text at all. The last test ties every key the models use to the language files
 * on disk.
 */
#include "viewer/sessionmenu/YelmMenuItemModel.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include <nlohmann/json.hpp>

#include "viewer/session/ServerSessionData.h"
#include "viewer/sessionmenu/YelmMenuItem.h"

namespace viewer {
namespace {

// Shows which key was looked up.
std::string keyText(const std::string& key) { return "<" + key + ">"; }

struct TextCase {
    int64_t type;
    std::string title;  // "" for no title
    std::string hint;
};

TEST(YelmMenuItemModelTest, TitlesAndHintsComeFromTheCodesKeys) {
    // Most codes use the same key for title and hint. The commented rows show codes whose hint key
    // differs or is missing.
    const std::vector<TextCase> cases = {
        {1, "<menu-main.menu-remote-desktop>", "<menu-main.menu-remote-desktop>"},
        {7, "<menu-main.menu-remote-registry>", "<menu-main.menu-remote-registry>"},
        // Code 5 is both the file-transfer tab and the upload button.
        {5, "<menu-main.menu-file-transfer>", "<viewer.topbar.button.upload_files>"},
        // 20 and 21 title menu items and give the hints of two buttons.
        {20, "<menu-main.menu-remote-desktop.lock-remote-system>", "<viewer.topbar.button.toggle_fullscreen>"},
        {21, "<menu-main.menu-remote-desktop.send-ctrl-alt-del>", "<viewer.topbar.button.lockwell>"},
        {17, "<menu-main.menu-remote-desktop.menu-view>", "<viewer.topbar.button.system-info>"},
        {18, "<menu-main.menu-remote-desktop.menu-commands>", "<network.statistics.popover.show>"},
        {19, "<menu-main.menu-remote-desktop.menu-interactions>", "<viewer.topbar.button.video_recording>"},
        {4360, "<menu-main.menu-remote-desktop.menu-view.menu-size.always-fit>",
         "<menu-main.menu-remote-desktop.menu-view.menu-size.always-fit>"},
        {4373, "<menu-main.menu-remote-desktop.menu-view.menu-color.advanced>",
         "<menu-main.menu-remote-desktop.menu-view.menu-color.advanced>"},
        {309, "<menu-main.menu-remote-desktop.menu-interactions.menu-clear-cliboard>",
         "<menu-main.menu-remote-desktop.menu-interactions.menu-clear-cliboard>"},
        {4914, "<menu-main.menu-remote-desktop.menu-interactions.menu-copy-paste.insert-clipboard>",
         "<menu-main.menu-remote-desktop.menu-interactions.menu-copy-paste.insert-clipboard>"},
        {4931, "<menu-main.menu-remote-desktop.menu-interactions.menu-shared-clipboard.bidirectional>",
         "<menu-main.menu-remote-desktop.menu-interactions.menu-shared-clipboard.bidirectional>"},
        {4947, "<menu-main.menu-remote-desktop.menu-interactions.menu-clear-cliboard.localremote>",
         "<menu-main.menu-remote-desktop.menu-interactions.menu-clear-cliboard.localremote>"},
        {627, "<menu-main.menu-session-options.title.session-disconnect>",
         "<menu-main.menu-session-options.title.session-disconnect>"},
        {64, "<menu-main.menu-more.title.submit-feedback>", "<menu-main.menu-more.title.submit-feedback>"},
        {804, "<menu-main.menu-more.title.start-session.remote-registry>",
         "<menu-main.menu-more.title.start-session.remote-registry>"},
        {833, "<menu-main.menu-more.title.video-storage-location.custom>",
         "<menu-main.menu-more.title.video-storage-location.custom>"},
        {856, "<menu-main.menu-more.title.session-inactivity-timeout.save>",
         "<menu-main.menu-more.title.session-inactivity-timeout.save>"},
        {313, "<mapping_keyboard_button>", "<mapping_keyboard_button>"},
        {5009, "<win_mapping_button>", "<win_mapping_button>"},
        // Tool buttons shown by image: a hint but no title.
        {2, "", "<viewer.topbar.button.session-options>"},
        {3, "", "<viewer.topbar.button.options>"},
        {8, "", "<menu-main.button-chat.hint>"},
        {9, "", "<viewer.topbar.button.vault>"},
        {16, "", "<viewer.topbar.button.monitors>"},
        {22, "", "<viewer.topbar.button.controlmode>"},
        // No entry at all.
        {0, "", ""},
        {290, "", ""},
        {-1, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        // A base model, so the member title must equal the static helper's result.
        const YelmMenuItemModel model(c.type);
        EXPECT_EQ(YelmMenuItemModel::localizedTitleForModel(model, keyText), c.title);
        EXPECT_EQ(YelmMenuItemModel::localizedHintForModel(model, keyText), c.hint);
        EXPECT_EQ(model.localizedTitle(keyText), c.title);
    }
}

TEST(YelmMenuItemModelTest, KeyEquivalentsAndShortcuts) {
    struct Case {
        int64_t type;
        std::string key;
        uint32_t mask;
        std::string shortcut;
    };
    // Masks are bit flags combined with OR.
    const uint32_t cmd = kYelmKeyCommand;
    const uint32_t cmdShift = kYelmKeyCommand | kYelmKeyShift;
    const uint32_t cmdOption = kYelmKeyCommand | kYelmKeyOption;
    // Command renders as "Ctrl+Alt", Shift adds "Shift" and Option adds "Meta", and the key is
    // upper-cased. 37 has mask cmdShift and key "S", yet it shows Shift only once. "\b" renders as
    // "Backspace".
    const std::vector<Case> cases = {
        {1, "1", cmd, "Ctrl+Alt+1"},
        {7, "5", cmd, "Ctrl+Alt+5"},
        {800, "1", cmdShift, "Ctrl+Alt+Shift+1"},
        {801, "2", cmdShift, "Ctrl+Alt+Shift+2"},
        {802, "3", cmdShift, "Ctrl+Alt+Shift+3"},
        {803, "4", cmdShift, "Ctrl+Alt+Shift+4"},
        {804, "5", cmdShift, "Ctrl+Alt+Shift+5"},
        {21, "\b", cmdOption, "Ctrl+Alt+Meta+Backspace"},
        {37, "S", cmdShift, "Ctrl+Alt+Shift+S"},
        {306, "S", cmd, "Ctrl+Alt+Shift+S"},
        // An upper-case key implies Shift.
        {20, "L", cmd, "Ctrl+Alt+Shift+L"},
        {288, "n", cmd, "Ctrl+Alt+N"},
        {289, "b", cmdOption, "Ctrl+Alt+Meta+B"},
        {305, "p", cmdOption, "Ctrl+Alt+Meta+P"},
        {4360, "W", cmd, "Ctrl+Alt+Shift+W"},
        {4912, "c", cmdOption, "Ctrl+Alt+Meta+C"},
        {4931, "j", cmdOption, "Ctrl+Alt+Meta+J"},
        // A modifier mask without a key gives no shortcut.
        {49, "", cmdShift, ""},
        {4368, "", cmd, ""},
        {999, "", cmd, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        auto model = std::make_shared<YelmMenuItemModel>(c.type);
        // The key comes from the model and the mask from the item's type table. The built item
        // carries both.
        EXPECT_EQ(YelmMenuItemModel::keyEquivalentForModel(*model), c.key);
        EXPECT_EQ(YelmMenuItem::keyEquivalentModifierMaskForType(c.type), c.mask);
        const auto item = YelmMenuItem::itemWithModel(model, keyText);
        EXPECT_EQ(item.keyEquivalent(), c.key);
        EXPECT_EQ(item.modifierMask(), c.mask);
        EXPECT_EQ(item.shortcut(), c.shortcut);
    }
}

TEST(YelmMenuItemModelTest, EnabledOnlyWhileConnectedAndNeverHidden) {
    // A plain model is unselected and disabled until connected, and it is never hidden.
    YelmMenuItemModel model(305);
    EXPECT_FALSE(model.isEnabled());
    EXPECT_FALSE(model.selected());
    model.setConnected(true);
    EXPECT_TRUE(model.isEnabled());
    EXPECT_FALSE(model.isHidden());

    // The context model is enabled without a connection.
    const YelmContextMenuItemModel context(56);
    EXPECT_TRUE(context.isEnabled());
    EXPECT_FALSE(context.isHidden());

    auto data = std::make_shared<const ServerSessionData>();
    // The session model is also enabled without a connection. It does not keep the data alive:
    // after reset, sessionData returns nullptr.
    const YelmSessionMenuItemModel session(608, data);
    EXPECT_TRUE(session.isEnabled());
    EXPECT_EQ(session.sessionData(), data);
    data.reset();
    EXPECT_EQ(session.sessionData(), nullptr);
}

TEST(YelmMenuItemModelTest, StoredFormKeepsTypeAndSelectionOnly) {
    YelmMenuItemModel model(4931);
    model.setSelected(true);
    model.setConnected(true);
    const auto json = nlohmann::json::parse(model.encode());
    // Only type and selected are written. The connected flag is not stored.
    EXPECT_EQ(json, (nlohmann::json{{"type", 4931}, {"selected", true}}));

    const auto back = YelmMenuItemModel::decode(model.encode());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->type(), 4931);
    EXPECT_TRUE(back->selected());
    // A decoded model starts disconnected whatever the encoded one was.
    EXPECT_FALSE(back->connected());

    // The flag as a number.
    const auto numeric = YelmMenuItemModel::decode(R"({"type": 800, "selected": 1})");
    ASSERT_NE(numeric, nullptr);
    EXPECT_TRUE(numeric->selected());
    const auto unselected = YelmMenuItemModel::decode(R"({"type": 800})");
    ASSERT_NE(unselected, nullptr);
    EXPECT_FALSE(unselected->selected());

    // An empty string, malformed text, a non-object, a missing type, or a type given as a string
    // or a fraction all make decode return nullptr.
    for (const char* bad : {"", "{", "[]", "5", R"({"selected": true})", R"({"type": "800"})", R"({"type": 1.5})"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(YelmMenuItemModel::decode(bad), nullptr);
    }
}

class FakeMenuConnection : public YelmMenuConnection {
public:
    // Overrides only this query. The other connection queries keep the base defaults.
    bool videoChatIsRunning() const override { return video; }
    bool video = false;
};

TEST(YelmMenuItemModelTest, VideoChatTitleFollowsTheRunningChat) {
    auto connection = std::make_shared<FakeMenuConnection>();
    auto model = std::make_shared<YelmVideoChatMenuItemModel>(65, connection);
    // The item takes its title from the subclass, which switches between start and end keys with
    // the chat state.
    EXPECT_EQ(YelmMenuItem::itemWithModel(model, keyText).title(),
              "<menu-main.menu-session-options.title.start-video>");
    connection->video = true;
    EXPECT_EQ(YelmMenuItem::itemWithModel(model, keyText).title(),
              "<menu-main.menu-session-options.title.end-video>");
    // The buttons ask the base class, which knows only the start title.
    EXPECT_EQ(YelmMenuItemModel::localizedTitleForModel(*model, keyText),
              "<menu-main.menu-session-options.title.start-video>");
    // Hints and keys stay the base class's.
    EXPECT_EQ(model->localizedHint(keyText), "<menu-main.menu-session-options.title.start-video>");

    // Another code of this class has no title.
    EXPECT_EQ(YelmVideoChatMenuItemModel(34, connection).localizedTitle(keyText), "");
    // A gone connection reads as no chat.
    connection.reset();
    // A released connection reads as no chat and leaves the model disabled.
    EXPECT_EQ(model->localizedTitle(keyText), "<menu-main.menu-session-options.title.start-video>");
    EXPECT_FALSE(model->isEnabled());
}

TEST(YelmMenuItemTest, ItemFollowsModelAndConnection) {
    auto model = std::make_shared<YelmMenuItemModel>(288);
    model->setSelected(true);
    // The item takes its title from the code's key, its tag from the code and its check mark from
    // selected. It holds the same model object and is disabled while unconnected.
    auto item = YelmMenuItem::itemWithModel(model, keyText);
    EXPECT_EQ(item.title(), "<menu-main.menu-remote-desktop.menu-commands.blank>");
    EXPECT_EQ(item.tag(), 288);
    EXPECT_TRUE(item.isChecked());
    EXPECT_EQ(item.model(), model);
    EXPECT_FALSE(item.isEnabled());

    // Connecting the item passes the flag on to its model.
    item.setConnected(true);
    EXPECT_TRUE(model->connected());
    EXPECT_TRUE(item.isEnabled());

    // A disabled model keeps a connected item disabled.
    auto other = std::make_shared<YelmMenuItemModel>(289);
    // The new model is not connected, so the item stays disabled even though its own flag is on.
    item.setModel(other);
    EXPECT_FALSE(item.isEnabled());
    // The flag reaches a model only on a change of the item's flag.
    item.setConnected(true);
    EXPECT_FALSE(other->connected());
    item.setConnected(false);
    item.setConnected(true);
    EXPECT_TRUE(other->connected());
    EXPECT_TRUE(item.isEnabled());

    // An always-enabled model still needs a connected item.
    item.setModel(std::make_shared<YelmContextMenuItemModel>(56));
    item.setConnected(false);
    EXPECT_FALSE(item.isEnabled());

    // A code with no title key gives an empty title and no check mark.
    const auto unselected = YelmMenuItem::itemWithModel(std::make_shared<YelmMenuItemModel>(290), keyText);
    EXPECT_FALSE(unselected.isChecked());
    EXPECT_EQ(unselected.title(), "");
}

// Every key the models look up has a text in every language table.
TEST(YelmMenuItemModelTest, LanguageTablesHoldEveryMenuKey) {
    // Keys looked up outside the per-code tables: the end titles and the connection-state words.
    std::set<std::string> keys = {
        "menu-main.menu-session-options.title.end-video",
        "menu-main.menu-session-options.title.end-voip",
        "connecting",
        "disconnected",
        "connected",
    };
    // Collects every title and tooltip key from the codes that have texts. Checking for more than
    // 100 keys guards against an empty type list passing for free.
    for (const int64_t type : YelmMenuItemModel::typesWithTexts()) {
        if (auto key = YelmMenuItemModel::titleKeyForType(type)) keys.insert(*key);
        if (auto key = YelmMenuItemModel::tooltipKeyForType(type)) keys.insert(*key);
    }
    EXPECT_GT(keys.size(), 100u);
    // The folder path is built from the FARLINK_SOURCE_DIR macro, so the test reads the files from
    // the source tree.
    const std::filesystem::path folder = std::filesystem::path(FARLINK_SOURCE_DIR) / "resources" / "languages";
    for (const char* language : {"de", "en", "es", "fr", "it", "pt"}) {
        std::ifstream file(folder / (std::string(language) + ".json"));
        ASSERT_TRUE(file) << language;
        const auto table = nlohmann::json::parse(file);
        for (const auto& key : keys) {
            const auto found = table.find(key);
            // A key counts only if it is present as a non-empty string in that language.
            EXPECT_TRUE(found != table.end() && found->is_string() && !found->get<std::string>().empty())
                << language << " lacks " << key;
        }
    }
}

}  // namespace
}  // namespace viewer
