#pragma once

namespace viewer {

// A running recording of the session's screen, as the session's close path
// stops it: first `setTimeToDie(true)`, then `releaseVideoComponents`, then
// the recorder is dropped.
class SessionRecorder {
public:
    virtual ~SessionRecorder() = default;
    virtual void setTimeToDie(bool stop) = 0;
    virtual void releaseVideoComponents() = 0;
};

}  // namespace viewer
