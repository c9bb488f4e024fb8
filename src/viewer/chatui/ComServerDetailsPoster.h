#pragma once

#include <map>
#include <memory>

#include "viewer/backend/VuComServerComm.h"
#include "viewer/chat/ChatModel.h"

namespace viewer {

// The chat's request-details posts through the back-end client: one client
// per post, kept until it answers.
//
// Threads: main thread; the answers arrive there too.
class ComServerDetailsPoster final : public ChatDetailsPoster,
                                     public VuComServerCommDelegate,
                                     public std::enable_shared_from_this<ComServerDetailsPoster> {
public:
    void post(const std::string& baseURL, const std::string& page, uint32_t port, const Fields& fields,
              std::function<void(const Answer&)> done) override;

    void VuComServerCommResponseReceived(VuComServerComm& client, const std::string& responseText,
                                         uint32_t preferredPort) override;
    void VuComServerCommRequestFailed(VuComServerComm& client, int64_t responseCode) override;

private:
    void answer(VuComServerComm& client, const Answer& answer);

    struct Pending {
        std::shared_ptr<VuComServerComm> client;
        std::function<void(const Answer&)> done;
    };
    std::map<const VuComServerComm*, Pending> pending_;
};

}  // namespace viewer
