#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace viewer {

class ServerSessionData;

// Looks a key up in the language table; the session window passes
// `VuLanguage::get`. The models never call it with an empty key.
using LanguageLookup = std::function<std::string(const std::string& key)>;

// The model behind one entry of the session window's top bar: a tab, a tool
// button or a drop-down menu item. The entry stands for one action code
// (`type`), which is also the menu item's tag and the value the top bar
// reports to the session window; the model says whether the entry is
// enabled and hidden, and the class's texts give its title, hint and key
// equivalent.
//
// Subclasses change `isEnabled` and `isHidden` (and a few their title).
// Entries ask the model itself for texts through the virtual members, so a
// subclass's title rule applies; the tab and tool buttons ask the base
// class's static operations directly.
//
// Threads: main thread only, like the top bar that builds and shows it.
class YelmMenuItemModel {
public:
    explicit YelmMenuItemModel(int64_t type) : type_(type) {}
    virtual ~YelmMenuItemModel() = default;

    YelmMenuItemModel(const YelmMenuItemModel&) = delete;
    YelmMenuItemModel& operator=(const YelmMenuItemModel&) = delete;

    virtual bool isEnabled() const { return connected_; }
    virtual bool isHidden() const { return false; }

    bool selected() const { return selected_; }
    void setSelected(bool selected) { selected_ = selected; }
    bool connected() const { return connected_; }
    // Virtual: a model made of parts passes the state on.
    virtual void setConnected(bool connected) { connected_ = connected; }
    int64_t type() const { return type_; }
    void setType(int64_t type) { type_ = type; }

    // The stored form: {"type": code, "selected": flag}. Decoding restores
    // both into a base model that is not connected; text that is not such an
    // object gives nothing.
    std::string encode() const;
    static std::unique_ptr<YelmMenuItemModel> decode(std::string_view json);

    // The texts of this model's entry; subclasses may change the title.
    virtual std::string localizedTitle(const LanguageLookup& lookup) const;
    virtual std::string localizedHint(const LanguageLookup& lookup) const;
    virtual std::string keyEquivalent() const;

    // The base class's texts for a model: the title is the language text of
    // the code's title key ("" for a code without one); the hint is the text
    // of the code's tooltip key, or the title for codes without one; the key
    // equivalent is one character, or "" for codes without one.
    static std::string localizedTitleForModel(const YelmMenuItemModel& model, const LanguageLookup& lookup);
    static std::string localizedHintForModel(const YelmMenuItemModel& model, const LanguageLookup& lookup);
    static std::string keyEquivalentForModel(const YelmMenuItemModel& model);

    // The language keys behind those texts; nothing for a code without one.
    static std::optional<std::string> titleKeyForType(int64_t type);
    static std::optional<std::string> tooltipKeyForType(int64_t type);
    // Every code that has a title or tooltip key, for the check that the
    // language tables hold them.
    static const std::vector<int64_t>& typesWithTexts();

private:
    bool selected_ = false;
    bool connected_ = false;
    int64_t type_;
};

// An entry that is always available, whether or not the session is
// connected (preferences, full screen, lock).
class YelmContextMenuItemModel : public YelmMenuItemModel {
public:
    using YelmMenuItemModel::YelmMenuItemModel;
    bool isEnabled() const override { return true; }
};

// An always-available entry that reads the session's data. The session
// data belongs to the session; the model only looks at it while it exists.
class YelmSessionMenuItemModel : public YelmContextMenuItemModel {
public:
    YelmSessionMenuItemModel(int64_t type, std::weak_ptr<const ServerSessionData> sessionData)
        : YelmContextMenuItemModel(type), sessionData_(std::move(sessionData)) {}

    std::shared_ptr<const ServerSessionData> sessionData() const { return sessionData_.lock(); }

private:
    std::weak_ptr<const ServerSessionData> sessionData_;
};

// What the connection-bound entries ask of the session's connection. The
// session window gives them an adapter over its connection and its voice,
// video and audio features.
class YelmMenuConnection {
public:
    virtual ~YelmMenuConnection() = default;
    virtual bool videoChatIsRunning() const { return false; }
    virtual bool voipCallIsRunning() const { return false; }
    virtual bool remoteAudioIsRunning() const { return false; }
    virtual bool isAgentSupportsRegEdit() const { return false; }
};

// An entry that needs the connection: enabled while connected. The
// connection is looked at, never kept alive, by the model; when it is gone
// the model reads every state of it as "no".
class YelmConnectionMenuItemModel : public YelmMenuItemModel {
public:
    YelmConnectionMenuItemModel(int64_t type, std::weak_ptr<const YelmMenuConnection> connection)
        : YelmMenuItemModel(type), connection_(std::move(connection)) {}

    std::shared_ptr<const YelmMenuConnection> connection() const { return connection_.lock(); }

private:
    std::weak_ptr<const YelmMenuConnection> connection_;
};

// The video-chat entry: its title says "end" while a video chat runs.
class YelmVideoChatMenuItemModel : public YelmConnectionMenuItemModel {
public:
    using YelmConnectionMenuItemModel::YelmConnectionMenuItemModel;
    std::string localizedTitle(const LanguageLookup& lookup) const override;
};

}  // namespace viewer
