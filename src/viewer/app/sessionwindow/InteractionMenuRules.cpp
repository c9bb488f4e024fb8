/*
 * Pure decisions behind the interactions menu: the layout from the applet flag, the record title
 * keys, and the marks for each showing, which the window applies field by field.
 */
#include "viewer/app/sessionwindow/InteractionMenuRules.h"

#include "viewer/app/sessionwindow/SessionWindowRules.h"
#include "viewer/clipboard/ClipboardManager.h"

namespace viewer::InteractionMenuRules {

std::string nibName(bool appletSession) { return appletSession ? kWithShareScreenNib : kWithoutShareScreenNib; }

bool hasShareScreenEntries(const std::string& nibName) { return nibName == kWithShareScreenNib; }

std::string recordTitleKey(bool recording) { return recording ? "stop_recording" : "start_recording"; }

// Keyboard mapping and remote printing follow their inputs directly. The other fields are set only
// when mapping is supported. An empty setting counts as off. copyPasteEnabled is then always set:
// with no clipboard status, or a status equal to kStatusOff, it is false rather than left empty.
ShowState showState(const ShowInputs& in) {
    ShowState state;
    state.keyboardMappingEnabled = in.keyboardMappingSupported;
    state.remotePrintingEnabled = in.supportsRemotePrinting;
    // Without keyboard mapping the agent translates nothing: the keyboard
    // and the copy-and-paste entry are left as they are.
    if (!in.keyboardMappingSupported) return state;
    const bool on = !in.unicodeKeyTranslationSetting.empty() &&
                    SessionWindowRules::settingIsTrue(in.unicodeKeyTranslationSetting);
    state.keyboardMappingSelected = on;
    state.reinitKeyboardWithUnicode = on;
    state.copyPasteEnabled = in.clipboardStatus && *in.clipboardStatus != ClipboardManager::kStatusOff;
    return state;
}

// If a recording was running, the title goes back to start. A failed start returns nullopt so the
// caller keeps the old title.
std::optional<std::string> recordTitleAfterClick(bool wasRecording, bool startSucceeded) {
    if (wasRecording) return recordTitleKey(false);
    if (!startSucceeded) return std::nullopt;
    return recordTitleKey(true);
}

}  // namespace viewer::InteractionMenuRules
