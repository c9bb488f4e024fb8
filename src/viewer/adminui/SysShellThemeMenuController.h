#pragma once

#include <QMenu>

#include <cstdint>
#include <functional>

namespace viewer {

// The theme menu of the command line: the light, dark, green and orange
// themes as checkable entries, the selected one checked (a number above 3
// checks none). Choosing one calls `onChoice` with its theme number.
//
// Threads: main thread only.
class SysShellThemeMenuController final : public QMenu {
public:
    SysShellThemeMenuController(uint64_t selectedTheme, std::function<void(uint64_t)> onChoice, QWidget* parent);

    uint64_t SelectedTheme() const { return selectedTheme_; }
    // Checks the entry of `type` and clears the others.
    void markSelected(uint64_t type);

private:
    uint64_t selectedTheme_;
};

}  // namespace viewer
