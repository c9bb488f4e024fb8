#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "viewer/session/SessionRecords.h"
#include "viewer/sessionmenu/YelmMenuItemModel.h"

namespace viewer {

// The decisions of the toolbar popovers, kept apart from the widgets: which
// title each entry gets, which entry a name enables, where a menu widens
// to, when a checks entry shrinks the menu, and where each entry's action
// goes. Entries are named by their outlet names ("DisconnectBtn"), the
// names the popovers and these tables share.
namespace popover {

// The system-information menus whose titles are put by kind.
enum class MenuKind : uint32_t { Processes = 1, Services = 2, Drivers = 3, Applications = 4, Events = 5 };

// One title: the text for the entry named `outlet`.
struct Title {
    std::string outlet;
    std::string text;
};

// Titles every popover puts on its entries at each show, in table order.
std::vector<Title> titles(const LanguageLookup& lookup);
// Titles of one system-information menu kind.
std::vector<Title> menuTitles(MenuKind kind, const LanguageLookup& lookup);
// The kinds in the order a show applies them.
inline constexpr MenuKind kShowOrder[] = {MenuKind::Processes, MenuKind::Applications, MenuKind::Drivers,
                                          MenuKind::Services, MenuKind::Events};
// Every language key the title tables above look up, each once, in
// order: what the language tables must hold for the popovers' titles.
std::vector<std::string> languageKeys();

// The selection entries, in the order in which other marks are cleared.
std::span<const std::string_view> selectionOutlets();

// The entry a name enables or disables; none for an unknown name. Names
// are compared exactly ("windows" is not "windows8").
std::optional<std::string_view> outletForEnableName(std::string_view name);
// Whether the entry is one of the two monitoring-checks entries, which
// hide and shrink their menu once when disabled.
bool isChecksOutlet(std::string_view outlet);

// The entry that opens the submenu of that name; none for an unknown name.
std::optional<std::string_view> outletForSubmenuName(std::string_view name);
// The start-type entry marked for a service's start type; none for any
// other text.
std::optional<std::string_view> outletForStartType(std::string_view status);

// Widening to long titles: the width a popover of `width` takes for the
// titles of its entries (each measured in its own font). A title at least
// as wide as the popover asks for 20 more than itself; the popover keeps
// its width when no title asks for more.
inline constexpr double kTitleMargin = 20;
double widenedWidth(double width, std::span<const double> titleWidths);

// The one-time shrink of a popover that hides a checks entry.
inline constexpr double kShrinkHeight = 20;
struct ChecksShrink {
    bool resized = false;
    // A checks entry was enabled or disabled: whether the popover now
    // shrinks, and marks it shrunk; disabling hides the entry for good.
    bool shrinksOnEnable(bool enabled) {
        if (enabled || resized) return false;
        resized = true;
        return true;
    }
};

// The entries a remote-desktop menu ("rdview", "rdcommands") enables by
// the session's permissions; none for another name.
struct EnableState {
    std::string_view outlet;
    bool enabled = false;
};
std::vector<EnableState> buttonPermissions(const SessionPermissions& permissions, std::string_view menuName);

// The layout of the session popover for the launch flavour's session type.
std::string sessionPopoverNib(int64_t sessionType);

// The shell asked of the command line by the shell-type entries.
inline constexpr std::string_view kSystemShellType = "normal";
inline constexpr std::string_view kPowerShellType = "powershell";

// Whether the popover of that layout may be torn off into a window of its
// own: only the network statistics.
inline constexpr std::string_view kNetworkStatisticsNib = "NetworkStatistics";
bool popoverShouldDetach(std::string_view nib);

// ---- Actions ----

// The session window as the popovers' entries reach it: each operation by
// its name, with the one argument that the shell choice carries.
class ViewerTarget {
public:
    virtual ~ViewerTarget() = default;
    virtual void popoverOperation(std::string_view operation, std::string_view argument) = 0;
    // Whether the remote desktop shows full screen, read after a switch.
    virtual bool remoteDesktopFullScreen() const { return false; }
};

// The system-information view as its menus reach it.
class SystemInfoTarget {
public:
    virtual ~SystemInfoTarget() = default;
    virtual void systemInfoOperation(std::string_view operation) = 0;
};

// Who carries an entry's action out.
enum class Target {
    None,        // the entry only closes
    Viewer,      // the session window
    SystemInfo,  // the system-information view
    Delegate,    // the popover's delegate (the monitoring checks)
    Block,       // the popover's own action block
};

// What an action marks among the selection entries.
enum class Marks {
    Untouched,  // leaves the marks alone
    Own,        // marks its own entry, clears the others
    Cleared,    // clears every mark
};

// What an action closes.
enum class Close {
    Nothing,
    Self,            // this popover
    All,             // the parent, then this popover
    ParentAndSelf,   // the parent, then this popover
};

struct Action {
    std::string_view name{};
    Target target = Target::None;
    // The target's operation; for folder actions the local one.
    std::string_view operation{};
    // The remote form of a folder action; empty for every other action.
    std::string_view remoteOperation{};
    // A second operation run after the first, with `argument`.
    std::string_view then{};
    std::string_view argument{};
    Marks marks = Marks::Untouched;
    // The entry marked by `Marks::Own`.
    std::string_view markedOutlet{};
    // The marked entry's tag becomes the popover's remembered selection.
    bool remembers = false;
    Close close = Close::Nothing;
    // The popover closes before the target is called, not after.
    bool closesFirst = false;
    // A missing target is logged "Invalid data...".
    bool logsMissingTarget = false;
};

// Every action, by name; none for an unknown one.
const Action* action(std::string_view name);
std::span<const Action> actions();
// The operation a folder action runs on the local or the remote tree;
// the one operation of any other action.
std::string_view operationFor(const Action& action, bool isLocal);

// Operations of the session window that are not plain forwards.
inline constexpr std::string_view kFullScreenOperation = "FullScreenView";
inline constexpr std::string_view kRefreshImageOperation = "requestNewImage";

}  // namespace popover

}  // namespace viewer
