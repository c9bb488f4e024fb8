#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "viewer/lockwell/LockwellTreeNode.h"
#include "viewer/vault/CredentialInjection.h"

namespace viewer::LockwellCredSelectRules {

// The picker's search waits this long after the last keystroke; a copy
// hint stays this long.
inline constexpr auto kSearchDelay = std::chrono::milliseconds(200);
inline constexpr auto kCopyHintLifetime = std::chrono::seconds(5);
// The masked password of the details panel.
inline constexpr const char* kMaskedPassword = "**********";
// The hint panel is this much wider than its text.
inline constexpr int kHintPadding = 16;

// What a selection enables and shows.
struct SelectionState {
    bool copyUsername = false;
    bool copyPassword = false;
    bool fill = false;
    bool detailsShown = false;
};
// A secret enables both copies, and the fill when auto-fill is on; any
// other item (or none) enables nothing and hides the details.
SelectionState selectionState(const LockwellTreeNode* node, bool autoFillEnabled);

// The text an outline row shows: a client's name ("Secrets" for the root),
// a folder's, a secret's.
std::string rowText(const LockwellTreeNode& node);

// "st" for the 1st, "nd" for the 2nd, "rd" for the 3rd, "th" for every
// other day (21, 22, 23 and 31 included).
const char* daySuffix(int day);
// A last change as "MMMM, dd<suffix> yyyy 'at' HH:mm" and the zone as
// "GMT" or "GMT+hh:mm", in the time zone `utcOffset` east of UTC.
std::string lastModifiedText(std::chrono::system_clock::time_point when, std::chrono::seconds utcOffset);
// The same in the computer's own time zone at that date.
std::string lastModifiedText(std::chrono::system_clock::time_point when);

// The loading label's text for a failure: the service's text (the generic
// failure text when there is none), then " (code)" when the code is above 0.
std::string errorText(const std::optional<std::string>& text, int64_t code, const std::string& failureText);

// What the password of a fetch is for, by its request's flags.
enum class PasswordUse { Reveal, Copy, Fill };
PasswordUse passwordUse(bool view, bool reveal);

// Where a fill goes: the session window's open form, or the injection.
enum class FillRoute { LoginForm, Injection };
FillRoute fillRoute(bool isLoginContext);
// The language key of the reason a refused injection shows; none when the
// credentials were delivered.
std::optional<std::string> injectionRefusalKey(InjectionStatus status);

// Where the copy hint goes over a button, in the window's top-down
// coordinates: the arrow centred on the button and standing on its top
// edge, the panel centred above the arrow and `kHintPadding` wider than the
// text.
struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const Rect&) const = default;
};
struct HintPlacement {
    Rect arrow;
    Rect panel;
};
HintPlacement hintPlacement(const Rect& button, int arrowWidth, int arrowHeight, int panelHeight, int textWidth);

}  // namespace viewer::LockwellCredSelectRules
