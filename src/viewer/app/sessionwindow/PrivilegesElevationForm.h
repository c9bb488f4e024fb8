#pragma once

#include <string>

namespace viewer {

// The open form in which the technician asks for administrator rights on
// the remote computer, as the session window drives it: shown as a sheet,
// and filled with credentials the technician picks from a password store
// while it is open. The form sends its own request and reports the request
// sent or cancelled through the callbacks it was made with.
//
// Threads: main thread only.
class PrivilegesElevationForm {
public:
    virtual ~PrivilegesElevationForm() = default;
    virtual void showView() = 0;
    // Fills the user-name and password fields; sends nothing.
    virtual void setUsername(const std::string& username, const std::string& password) = 0;
};

}  // namespace viewer
