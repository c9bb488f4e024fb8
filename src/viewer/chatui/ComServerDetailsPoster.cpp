/*
 * Each post builds its own back-end client with this poster as its weak delegate, and keys it by
 * address in pending_. That entry keeps the client alive until one of its two callbacks arrives.
 * answer then removes the entry and calls the caller's done, either with the response text and
 * preferred port or with the failing response code.
 */
#include "viewer/chatui/ComServerDetailsPoster.h"

namespace viewer {

void ComServerDetailsPoster::post(const std::string& baseURL, const std::string& page, uint32_t port,
                                  const Fields& fields, std::function<void(const Answer&)> done) {
    auto client = std::make_shared<VuComServerComm>(weak_from_this(), baseURL, page, port);
    for (const auto& [name, value] : fields) client->addParam(name, value);
    pending_[client.get()] = Pending{client, std::move(done)};
    client->postDataAsync();
}

void ComServerDetailsPoster::answer(VuComServerComm& client, const Answer& answer) {
    const auto found = pending_.find(&client);
    if (found == pending_.end()) return;
    // Moving out and erasing before calling done keeps the map consistent even if done starts
    // another post. A second answer from the same client, or one from an unknown client, is
    // dropped.
    const Pending pending = std::move(found->second);
    pending_.erase(found);
    if (pending.done) pending.done(answer);
}

void ComServerDetailsPoster::VuComServerCommResponseReceived(VuComServerComm& client, const std::string& responseText,
                                                             uint32_t preferredPort) {
    answer(client, Answer{.failed = false, .text = responseText, .preferredPort = preferredPort, .responseCode = 0});
}

void ComServerDetailsPoster::VuComServerCommRequestFailed(VuComServerComm& client, int64_t responseCode) {
    answer(client, Answer{.failed = true, .text = {}, .preferredPort = 0, .responseCode = responseCode});
}

}  // namespace viewer
