#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "console/backend/ConnectToPcRequest.h"

namespace console {

// The bar of launched viewer sessions on the devices tab, without a
// window: when the buttons must be made again, their texts, which button
// marks the viewer in front, and which sessions each close-menu entry ends.
// Requests are matched by their `_id`.
//
// Threads: main thread only.
class ViewersBarModel {
public:
    struct Button {
        int64_t tag = 0;
        std::string title;     // the computer domain
        std::string subtitle;  // the computer name
    };
    struct Refresh {
        // Yes: remove every button and add `buttons`. No: keep the buttons.
        bool rebuild = false;
        std::vector<Button> buttons;
        // The button of the viewer in front, if any.
        std::optional<int64_t> selectTag;
        bool holderHidden = true;
    };
    enum MenuTag : int { kCloseSession = 0, kCloseOtherSessions = 1, kCloseAllSessions = 2 };

    // `unknownText` stands for a missing domain or computer name.
    explicit ViewersBarModel(std::string unknownText) : unknownText_(std::move(unknownText)) {}

    Refresh update(const std::vector<LaunchRequest>& active, const LaunchRequest& selected, bool barHidden);
    const std::vector<LaunchRequest>& connectionRequests() const { return connectionRequests_; }
    // The request of a button's tag, none for a tag outside the list.
    LaunchRequest requestForTag(int64_t tag) const;

    // Whether a close-menu entry is enabled with or without a target
    // button.
    static bool menuItemEnabled(int menuTag, bool hasTarget);
    // The requests a close-menu entry ends.
    std::vector<LaunchRequest> requestsToClose(int menuTag, std::optional<int64_t> targetTag) const;

private:
    std::string unknownText_;
    std::vector<LaunchRequest> connectionRequests_;
};

}  // namespace console
