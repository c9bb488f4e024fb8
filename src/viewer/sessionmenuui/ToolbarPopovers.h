#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "viewer/sessionmenuui/VuPopover.h"

namespace viewer {

// The toolbar popovers. Each layout is one row of a table (see
// ToolbarPopovers.cpp): its entries in the order they stand, each with its
// outlet name (none for an entry no code speaks of), the action its click
// runs, its tag and, for entries the language tables do not title, its
// title key. One builder lays every row out. The session window opens the
// session, command-line, file-transfer and screen-sharing ones; the
// system-information view makes its own menus and attaches the sort,
// interval and start-type ones as submenus.

struct PopoverEntry {
    const char* outlet;
    const char* action;
    int tag;
    const char* titleKey = "";
};

struct PopoverLayout {
    // The class that shows the layout: the table's builder, the session
    // popover (which also names its entries) or the screens' list.
    enum class Kind { Plain, Session, Monitors };
    const char* nibName;
    VuPopover::Layout layout;
    std::vector<PopoverEntry> entries;
    Kind kind = Kind::Plain;
};

// A popover laid out from its row of the table; its entries are found by
// outlet name (`outlet`).
class ToolbarPopover : public VuPopover {
public:
    // `layout` is a row of the table, which outlives every popover.
    ToolbarPopover(const PopoverLayout& layout, LanguageLookup lookup, QWidget* parent = nullptr);

protected:
    void buildEntries() override;

private:
    const PopoverLayout& layout_;
};

// The session button's popover. The other flavours' layout has no
// transfer, pause or survey entries: those stay empty there.
class SessionPopover final : public ToolbarPopover {
public:
    using ToolbarPopover::ToolbarPopover;

    VuMenuButton* TransferShareBtn = nullptr;
    VuMenuButton* PauseSessionBtn = nullptr;
    VuMenuButton* StartVoipCallBtn = nullptr;
    VuMenuButton* DisconnectBtn = nullptr;

protected:
    void buildEntries() override;
};

// The technician's screens to share, one entry per screen; a choice goes
// to `onScreenChosen` with the screen's index and closes the popover.
class MonitorsPopover final : public VuPopover {
public:
    static constexpr int kScreenEntryHeight = 20;
    // Room beside the widest screen title.
    static constexpr int kScreenTitleMargin = 5;

    explicit MonitorsPopover(LanguageLookup lookup, QWidget* parent = nullptr)
        : VuPopover("Monitors", std::move(lookup), Layout::InBackground, parent) {}

    // Replaces the screen entries: "#index: name" each, tagged with the
    // index, as wide as the widest title.
    void setScreens(const std::vector<std::string>& titles);
    const std::vector<VuMenuButton*>& screenButtons() const { return screenButtons_; }
    // Told the chosen screen's index; it holds its owner weakly.
    std::function<void(uint32_t)> onScreenChosen;

protected:
    void buildEntries() override;

private:
    std::vector<VuMenuButton*> screenButtons_;
};

// The popover of that layout name, not yet loaded; none for an unknown
// name.
std::unique_ptr<VuPopover> makePopover(const std::string& nibName, LanguageLookup lookup, QWidget* parent = nullptr);
// Every layout `makePopover` knows.
std::vector<std::string> popoverNibNames();

}  // namespace viewer
