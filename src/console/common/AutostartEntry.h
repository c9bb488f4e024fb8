#pragma once

#include <filesystem>
#include <string>

#include "console/common/ConfigIniManager.h"

namespace console {

// Starting the console at login through the desktop's autostart folder:
// "$XDG_CONFIG_HOME/autostart/farlink-console.desktop" (default
// ~/.config/autostart). It is on when the file exists and does not say
// "Hidden=true"; switching on writes the entry (the program's own path as
// its command), switching off removes it. A failed switch logs
// "Can't enable|disable 'startAtLogin' status: <reason>".
//
// Threads: main thread only.
class AutostartEntry final : public StartAtLoginSwitch {
public:
    // `program` empty: the running program.
    explicit AutostartEntry(std::string program = {});

    static std::filesystem::path entryPath();
    // The entry's text for `program`, its path quoted for the Exec key.
    static std::string entryText(const std::string& program);

    bool isEnabled() override;
    void enable() override;
    void disable() override;
    bool enableDisable(bool on);

private:
    std::string program_;
};

}  // namespace console
