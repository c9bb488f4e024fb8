#pragma once

#include <cerrno>
#include <system_error>

namespace noxa {

// The error of the last failed system call, as the file helpers report it.
inline std::error_code lastErrnoError() { return std::error_code(errno, std::generic_category()); }

}  // namespace noxa
