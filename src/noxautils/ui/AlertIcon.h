#pragma once

#include <string_view>

namespace noxa::ui {

// The styles of the desktop's alerts. The warning style is the plain,
// default alert: it carries the program's own icon, no caution sign.
enum class AlertStyle { informational, warning, critical };

// What an alert shows beside its texts.
enum class AlertIcon { application, information, question, error, caution };

// The icon of an alert, decided the same way in both programs:
// - the picture `imageName` names, where it names information, an error or
//   a warning (the caution sign), in either program's spelling, with or
//   without ".png";
// - else the caution sign for the critical style or a message that `warns`;
// - else the question mark where `imageName` names it (the viewer's dialogs
//   name it for every message, so a warning outranks it);
// - else the program's own icon.
AlertIcon alertIcon(AlertStyle style, std::string_view imageName = {}, bool warns = false);

}  // namespace noxa::ui
