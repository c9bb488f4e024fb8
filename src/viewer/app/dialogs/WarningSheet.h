#pragma once

#include <QMessageBox>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace viewer {

// A sheet of the plain warning style (the program's icon) on `window` in
// the session window's alert colours: the message, the informative text
// (left out when empty) and the buttons first to last; `onEnd` gets 1000
// for the first button, 1001 for the second, and so on. The sheet deletes
// itself when it ends.
//
// Threads: main thread only.
QMessageBox* showWarningSheet(QWidget* window, const std::string& message, const std::string& informativeText,
                              const std::vector<std::string>& buttons, std::function<void(int64_t)> onEnd);

}  // namespace viewer
