#pragma once

#include <QColor>
#include <QIcon>

#include <string>

namespace console {

// The request list's small pictures by their kit names ("flag_16",
// "flagged_16", "domain_16", "status_paused_16", "reveal_options_16",
// "sort_ascending_20", "sort_descending_20"): the desktop theme's icon
// where it has one, else a drawn one in `color` (the flag of an urgent
// request always red).
QIcon requestIcon(const std::string& name, const QColor& color);

}  // namespace console
