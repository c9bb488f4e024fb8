#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "fixtures/https/HttpsTestServer.h"

namespace devpeer {

// The development back end's device tree: groups "Office" and "Home" under
// the root, six devices online, offline and with a limited connection, the
// development agent's own among them, each with its customer, network,
// description and dates, so that a device's details are all filled. The list request ("0x00000102")
// answers a full list with a hash, or, when the console's hash is the
// current one, the differences since, which take a device offline and back
// every few polls. The device and group actions change the tree; connecting
// to the agent's device ("0x0000010D") answers a request that leads the
// viewer's lookup to this peer's gateway and agent; a chat ("0x00000700")
// answers a page of this peer and a token.
//
// Threads: `respond` runs on the server's thread; a mutex guards the tree.
class PeerDevices {
public:
    // `host` is the back end's host and port; `agentServerId` and
    // `agentUid` name the agent's device as the viewer's lookup knows it.
    PeerDevices(std::string host, std::string agentServerId, std::string agentUid);

    // Answers the technician web service's device requests and the chat
    // page; other requests go on to the next responder.
    std::optional<fixtures::ScriptedAnswer> respond(const fixtures::ReceivedRequest& request);

    // A device with the facts a real one carries: its customer, network
    // (domain), agent's last contact and a technician's last access
    // ("yyyy-MM-dd HH:mm:ss" in GMT).
    struct Device {
        std::string id, uid, name, group;
        bool online = true, limited = false;
        std::string customer, customerEmail, customerNumber, description, network, lastAccess;
    };
    struct Group {
        std::string id, name, parent;
    };

private:
    using Fields = std::vector<std::pair<std::string, std::string>>;
    std::string listAnswer(const std::string& clientHash);
    std::string fullList() const;
    std::string groupXml(const std::string& id) const;
    std::optional<std::string> action(const std::string& code, const Fields& fields);
    std::string hash() const { return "devpeer-list-" + std::to_string(version_); }
    Device* device(const std::string& uid);

    const std::string host_;
    const std::string agentServerId_;
    const std::string agentUid_;
    mutable std::mutex mutex_;
    std::vector<Group> groups_;
    std::vector<Device> devices_;
    uint64_t version_ = 1;
    uint64_t polls_ = 0;
    uint64_t nextId_ = 100;
};

}  // namespace devpeer
