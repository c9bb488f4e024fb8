#pragma once

#include "console/common/DesktopOpening.h"

class QWidget;

namespace console {

// Tells the technician, in a warning alert over `over`'s window (over no
// window once that is gone), what the desktop did not open and why.
TellUnopened unopenedAlertOver(QWidget* over);

}  // namespace console
