/*
 * Sends each monitoring check through its own back-end client and routes that client's answer or
 * failure to the check's callback. `post` makes the client with this object as its delegate, keeps
 * both in `pending_` and starts the post; both delegate callbacks end in `finish`.
 */
#include "viewer/app/hub/MonitoringCheckPost.h"

#include <algorithm>

namespace viewer {

void MonitoringCheckPost::post(const std::string& url, const std::string& body,
                               std::function<void(const MonitoringCheckAnswer& answer)> done) {
    auto client = std::make_shared<VuComServerComm>(weak_from_this());
    pending_.push_back({client, std::move(done)});
    client->SendHeartBeatAsync(url, body);
}

void MonitoringCheckPost::VuComServerCommResponseReceived(VuComServerComm& client, const std::string& responseText,
                                                          uint32_t) {
    finish(client, {client.httpResponseCode(), responseText});
}

void MonitoringCheckPost::VuComServerCommRequestFailed(VuComServerComm& client, int64_t responseCode) {
    finish(client, {responseCode, client.responseText()});
}

void MonitoringCheckPost::finish(VuComServerComm& client, const MonitoringCheckAnswer& answer) {
    const auto found = std::find_if(pending_.begin(), pending_.end(),
                                    [&client](const Pending& pending) { return pending.client.get() == &client; });
    if (found == pending_.end()) return;
    // Moved out and erased before the call, so a callback that posts another check cannot
    // invalidate the entry, and an answer that arrives again is dropped.
    Pending done = std::move(*found);
    pending_.erase(found);
    if (done.done) done.done(answer);
}

}  // namespace viewer
