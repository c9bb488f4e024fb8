#pragma once

namespace noxa {

// The privacy permissions a desktop may withhold from a process. Linux
// desktops gate none of these per process (an X11 or Wayland session either
// lets a program in or not at all), so every test answers granted.
class NoxaSystemPermissions {
public:
    static bool hasAccessibilityPermission() { return true; }
    static bool hasFullDiskAccessPermission() { return true; }
    static bool hasScreenRecordingPermission() { return true; }
};

}  // namespace noxa
