#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace viewer {

// Decisions of the session interactions menu that need no window: its
// layout, its titles, what each showing enables and selects, and what a
// click on the record entry leaves on it.
namespace InteractionMenuRules {

// Only an applet session may share the technician's screen, so only its
// layout holds the two share-screen entries.
inline constexpr const char* kWithShareScreenNib = "InteractionMenu";
inline constexpr const char* kWithoutShareScreenNib = "InteractionMenuNoShareScreen";
std::string nibName(bool appletSession);
bool hasShareScreenEntries(const std::string& nibName);

// The record entry's title key: "stop_recording" while a recording runs.
std::string recordTitleKey(bool recording);

// What one showing sets. An empty value leaves that part as it is.
struct ShowInputs {
    bool keyboardMappingSupported = false;
    // The stored "EnableUnicodeKeyTranslation" value.
    std::string unicodeKeyTranslationSetting;
    // The shared clipboard's status; none when the session has no shared
    // clipboard.
    std::optional<uint64_t> clipboardStatus;
    bool supportsRemotePrinting = false;
};
struct ShowState {
    bool keyboardMappingEnabled = false;
    std::optional<bool> keyboardMappingSelected;
    // The flag the remote desktop's keyboard is built again with.
    std::optional<bool> reinitKeyboardWithUnicode;
    std::optional<bool> copyPasteEnabled;
    bool remotePrintingEnabled = false;
};
ShowState showState(const ShowInputs& in);

// The record entry's title after a click: stopping retitles it to start,
// a successful start to stop, a failed start leaves it unchanged.
std::optional<std::string> recordTitleAfterClick(bool wasRecording, bool startSucceeded);

}  // namespace InteractionMenuRules
}  // namespace viewer
