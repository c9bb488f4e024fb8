#pragma once

#include <QString>

#include <string>

#include "noxautils/uiqt/QtText.h"
#include "viewer/app/config/VuLanguage.h"

namespace viewer {

// The text of a language key in the chosen interface language, for a widget.
inline QString languageText(const std::string& key) { return noxa::ui::toQString(VuLanguage::get(key)); }

}  // namespace viewer
