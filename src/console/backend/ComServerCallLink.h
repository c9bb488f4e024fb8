#pragma once

#include <functional>
#include <string>
#include <utility>

#include "console/backend/VuComServerComm.h"

namespace console {

// What a window hands its calls as their delegate: a call holds its
// delegate weakly and may answer after the window is gone, so the window
// keeps this link and calls `forget` when it goes; later answers are
// dropped.
//
// Threads: main thread only.
class ComServerCallLink final : public VuComServerCommDelegate {
public:
    using Answered = std::function<void(VuComServerComm& call, const std::string& response)>;
    using Failed = std::function<void(VuComServerComm& call, const ComServerError& error)>;

    ComServerCallLink(Answered answered, Failed failed)
        : answered_(std::move(answered)), failed_(std::move(failed)) {}

    void forget() {
        answered_ = nullptr;
        failed_ = nullptr;
    }

    void VuComServerCommResponseReceived(VuComServerComm& call, const std::string& response) override {
        if (answered_) answered_(call, response);
    }
    void VuComServerCommRequestFailed(VuComServerComm& call, const ComServerError& error) override {
        if (failed_) failed_(call, error);
    }

private:
    Answered answered_;
    Failed failed_;
};

}  // namespace console
