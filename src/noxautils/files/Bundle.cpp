/*
 * Answers the version texts compiled in through FARLINK_VERSION and FARLINK_BUILD_NUMBER, and
 * joins them as one display text.
 */
#include "noxautils/files/Bundle.h"

#include <fmt/format.h>

namespace noxa {

std::string Bundle::appVersion() { return FARLINK_VERSION; }

std::string Bundle::appBuildNumber() { return FARLINK_BUILD_NUMBER; }

std::string Bundle::appFullVersion() { return fmt::format("{} ({})", appVersion(), appBuildNumber()); }

}  // namespace noxa
