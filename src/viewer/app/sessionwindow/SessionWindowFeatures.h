#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "viewer/app/sessionwindow/SessionWindowFeature.h"

namespace viewer {

// The features the session window composes, in the order they were added:
// each stage of the session reaches every one of them, and their entries
// are offered in that order.
//
// Threads: main thread only.
class SessionWindowFeatures {
public:
    // Adds a feature; one added twice is kept once.
    void add(std::shared_ptr<SessionWindowFeature> feature);
    bool empty() const { return features_.empty(); }

    void sessionInterfaceBuilt(const SessionWindowContext& context) const;
    void connectionFlushed() const;
    void windowDidBecomeKey() const;
    void windowDidBecomeMain() const;
    void tabSelected(int32_t tab) const;

    std::vector<SessionTabEntry> tabEntries() const;
    std::vector<SessionToolbarEntry> toolbarEntries() const;
    // The first feature that carries the popover entry out does; false
    // when none does.
    bool popoverOperation(std::string_view operation, std::string_view argument) const;
    // The session-options item `identifier`: chosen (false when no feature
    // answers for it), and whether it reads as on.
    bool chooseMenuEntry(const std::string& identifier) const;
    bool menuEntryOn(const std::string& identifier) const;
    // The first feature's answer that is not null (false) wins.
    QMenu* popoverSubmenu(std::string_view entry, QWidget* parent) const;
    std::shared_ptr<PrivilegesElevationForm> makePrivilegesElevationForm(const PrivilegesElevationSetup& setup) const;
    bool showRemotePrinting(const RemotePrintJob& job) const;

private:
    std::optional<SessionMenuEntry> menuEntry(const std::string& identifier) const;

    std::vector<std::shared_ptr<SessionWindowFeature>> features_;
};

}  // namespace viewer
