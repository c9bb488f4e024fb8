#pragma once

#include <functional>
#include <memory>
#include <string>

class QWidget;

namespace viewer {

class PacketSender;

// What the form is made with: the session it sends on, the window it
// hangs on, the callbacks it reports through, and the pickers its vault
// and password-manager buttons open (a picked credential comes back
// through `setUsername`).
struct PrivilegesElevationSetup {
    std::weak_ptr<PacketSender> connection;
    QWidget* window = nullptr;
    std::function<void()> onRequestSent;
    std::function<void()> onRequestCancelled;
    std::function<void()> openVault;
    std::function<void()> openPasswordManager;
};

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
