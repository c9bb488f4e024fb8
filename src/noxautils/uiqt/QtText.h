#pragma once

#include <QString>

#include <string>

namespace noxa::ui {

// A UTF-8 text of the model code as a Qt string for a widget.
inline QString toQString(const std::string& utf8) { return QString::fromStdString(utf8); }

}  // namespace noxa::ui
