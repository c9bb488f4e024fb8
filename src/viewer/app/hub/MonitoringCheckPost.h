#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "viewer/backend/VuComServerComm.h"
#include "viewer/sysinfo/MonitoringChecks.h"

namespace viewer {

// Posts monitoring checks with the back-end client's XML post (certificate
// checks on, its time-out and retries): one client per check, kept until
// it answers.
//
// Threads: main thread only, where the clients answer.
class MonitoringCheckPost final : public MonitoringCheckTransport,
                                  public VuComServerCommDelegate,
                                  public std::enable_shared_from_this<MonitoringCheckPost> {
public:
    void post(const std::string& url, const std::string& body,
              std::function<void(const MonitoringCheckAnswer& answer)> done) override;

    void VuComServerCommResponseReceived(VuComServerComm& client, const std::string& responseText,
                                         uint32_t preferredPort) override;
    void VuComServerCommRequestFailed(VuComServerComm& client, int64_t responseCode) override;

    size_t pendingCount() const { return pending_.size(); }

private:
    struct Pending {
        std::shared_ptr<VuComServerComm> client;
        std::function<void(const MonitoringCheckAnswer&)> done;
    };
    void finish(VuComServerComm& client, const MonitoringCheckAnswer& answer);

    std::vector<Pending> pending_;
};

}  // namespace viewer
