#pragma once

namespace viewer {

// The session's delegate (`Viewer`): told when the remote
// password-manager provider becomes active or inactive, on the main queue,
// and passes it on to the session window.
class ProviderStatusDelegate {
public:
    virtual ~ProviderStatusDelegate() = default;

    virtual void didProviderStatusChanged(bool active) = 0;
};

}  // namespace viewer
