#pragma once

#include <functional>
#include <memory>
#include <string>

#include "console/backend/VuComServerComm.h"
#include "console/requests/VornRequestData.h"

namespace console {

struct UserData;

// The classic list row's urgent toggle: posts "0x00000044" with the
// request's new mark and flips the record's `important` flag in place only
// when the back end accepts it.
//
// Threads: main thread only; the completion runs on the main queue, once.
class VornRequestUrgentMark final : public VuComServerCommDelegate,
                                    public std::enable_shared_from_this<VornRequestUrgentMark> {
public:
    static constexpr const char* kAction = "0x00000044";

    enum class Outcome { Marked, Refused, Failed };
    using Completion = std::function<void(Outcome outcome)>;

    // `url` empty: the endpoints manager's page. The call keeps itself
    // alive until it is answered.
    static void toggle(const std::shared_ptr<UserData>& userData, const std::shared_ptr<VornRequestData>& request,
                       const std::string& url, Completion completion);

    VornRequestUrgentMark(std::shared_ptr<VornRequestData> request, Completion completion)
        : request_(std::move(request)), completion_(std::move(completion)) {}

    void VuComServerCommResponseReceived(VuComServerComm& call, const std::string& response) override;
    void VuComServerCommRequestFailed(VuComServerComm& call, const ComServerError& error) override;

private:
    void finish(Outcome outcome);

    std::shared_ptr<VornRequestData> request_;
    Completion completion_;
    std::shared_ptr<VuComServerComm> call_;
    std::shared_ptr<VornRequestUrgentMark> keepAlive_;
};

}  // namespace console
