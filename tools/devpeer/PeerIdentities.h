#pragma once

namespace devpeer {

// Who sits at each computer of the development back end: one customer per
// computer. Requests, their details, the accept answer, the viewer's
// lookup and the agent's chat all speak of the same pair, so that what a
// session shows can be traced to the request it was opened for.
struct PeerIdentity {
    const char* customerName;
    const char* customerEmail;
    const char* computerName;
    const char* computerDomain;
    const char* problem;
};

inline constexpr PeerIdentity kPeerIdentities[] = {
    {"Dana Developer", "dana@example.com", "DEVPEER-PC", "DEVPEER", "The printer prints blank pages"},
    {"Sam Rivera", "sam@example.com", "SAM-LAPTOP", "HOME", "Mail does not sync since this morning"},
    {"Jo Okafor", "jo@example.com", "RECEPTION-1", "OFFICE", "The scanner is not found"},
    {"Lee Marsh", "lee@example.com", "LEE-DESKTOP", "OFFICE", "A program asks for an update every day"},
    {"Ana Lind", "ana@example.com", "ANA-MAC", "HOME", "The shared drive is missing"},
};

// The computer of the device tree whose agent this peer runs, and whom the
// agent speaks as until a session names another request.
inline constexpr const PeerIdentity& kAgentComputer = kPeerIdentities[0];

}  // namespace devpeer
