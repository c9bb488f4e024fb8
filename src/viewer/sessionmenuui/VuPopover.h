#pragma once

#include <QPointer>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "viewer/session/SessionRecords.h"
#include "viewer/sessionmenu/VuPopoverRules.h"
#include "viewer/widgets/VuMenuButton.h"
#include "viewer/widgets/VuPopoverV2.h"

class QScrollArea;

namespace viewer {

class VuPopover;

// Told after every show of a popover; the system-information view also
// answers its menus' monitoring-checks entries.
class VuPopoverDelegate {
public:
    virtual ~VuPopoverDelegate() = default;
    virtual void onMenuShown(VuPopover& /*popover*/) {}
    virtual void onTOVANProcessesCheckSelected() {}
    virtual void onTOVANServicesCheckSelected() {}
};

// A toolbar popover: a small menu of entries (`VuMenuButton`), each known
// by its outlet name, shown under the button that opened it. Every show
// puts the language table's titles on the entries, restores their default
// look, marks the remembered selection again and tells the delegate. An
// entry's click runs its action as `popover::action` describes it: marks,
// closes and forwards to the session window or the system-information
// view.
//
// Subclasses lay their entries out in `buildEntries` with `addEntry`. The
// entries sit inside the background view, which the popover widens to
// long titles, or, for the selection menus, directly in the popover's
// view, where the remembered selection is marked again at each show.
//
// The session window, the system-information view and the delegate own
// the popover, not the reverse: it holds them by weak links and does
// nothing for one that is gone.
//
// Threads: main thread only.
class VuPopover : public VuPopoverV2 {
public:
    // Where the entries sit.
    enum class Layout { InBackground, InView };
    static constexpr int kEntryHeight = 20;
    static constexpr int kDefaultWidth = 180;

    VuPopover(std::string nibName, LanguageLookup lookup, Layout layout = Layout::InBackground,
              QWidget* parent = nullptr);
    ~VuPopover() override;

    const std::string& nibName() const { return nibName_; }
    // The entry of that outlet name; none when this popover has no such
    // entry.
    VuMenuButton* outlet(std::string_view name) const;
    // The entry's tag.
    static int tagOf(const QWidget* button);

    // Targets; none of them is owned.
    void setViewerController(std::weak_ptr<popover::ViewerTarget> viewer) { viewer_ = std::move(viewer); }
    void setSystemInfo(std::weak_ptr<popover::SystemInfoTarget> systemInfo) { systemInfo_ = std::move(systemInfo); }
    void setDelegate(std::weak_ptr<VuPopoverDelegate> delegate) { delegate_ = std::move(delegate); }
    std::function<void()> secretsVaultButtonAction;
    std::function<void()> secureNotesButtonAction;

    // Shows under `anchor`: titles, default looks, the remembered
    // selection, then the delegate is told.
    void showPopup(QWidget* anchor) override;

    void ApplyTranslations();
    void ApplyTranslationsToMenu(popover::MenuKind kind);
    void setDefaultSettingsToAll();
    // Widens the popover to titles wider than itself (at load).
    void checkIfNeedsToBeResized();

    void SetSelectedElementsLocalButtonState() { enableEntries(kLocalEntries, true); }
    void SetNoSelectedElementsLocalButtonState() { enableEntries(kLocalEntries, false); }
    void SetSelectedElementsRemoteButtonState() { enableEntries(kRemoteEntries, true); }
    void SetNoSelectedElementsRemoteButtonState() { enableEntries(kRemoteEntries, false); }
    void SetProgressQueueElementsSelectedON() { enableEntries(kQueueEntries, true); }
    void SetProgressQueueElementsSelectedOFF() { enableEntries(kQueueEntries, false); }

    // Attaches `submenu` to the entry that opens it by name.
    void SetSubmenuToSpecificButton(std::string_view name, VuPopover* submenu);
    // Remembers the tag as the selection, marked again at every show.
    void SetSelectedElement(int tag);
    void SetSelectedView(int tag);
    bool hasSelectedItem() const { return hasSelectedItem_; }
    int selectedTag() const { return selectedTag_; }
    void ChangeFullScreenOptionStatus(bool selected);
    void setMenuOptionState(bool enabled, std::string_view name);
    void AddToScrollView(QWidget* view);
    QScrollArea* MonitorsScrollview() const { return MonitorsScrollview_; }
    void SetFolderTypeOperation(bool isLocal) { isLocal_ = isLocal; }
    bool isLocal() const { return isLocal_; }
    void ChangeSelectedState(std::string_view name, bool selected);
    void ChangeButtonEnableStatus(std::string_view name, bool enabled);
    void setupStartTypeButtonForStatus(std::string_view status);
    void resizePopover();
    bool resized() const { return shrink_.resized; }
    void DeselectAllExcept(const VuMenuButton* button);
    void SetButtonPermissions(const SessionPermissions* permissions, std::string_view menuName);

    // Runs the action of that name as if its entry was clicked by
    // `sender`; an unknown name does nothing.
    void performAction(std::string_view name, VuMenuButton* sender = nullptr);

protected:
    // Adds an entry under `outlet` (none for an entry no code speaks of)
    // whose click runs `action`. `titleKey` titles entries that the tables
    // do not title.
    VuMenuButton* addEntry(const std::string& outlet, std::string_view action, int tag,
                           const std::string& titleKey = {});
    // The list of screens of the screen-sharing menus.
    void addScrollView();
    virtual void buildEntries() = 0;
    QWidget* entriesParent() const;
    const LanguageLookup& lookup() const { return lookup_; }

    void loadView() override;
    void onViewDidLoad() override;

private:
    static constexpr std::string_view kLocalEntries[] = {"UploadSelectedBtn", "LocalOpenBtn", "LocalDeleteBtn",
                                                         "LocalRenameBtn",    "LocalMoveBtn", "SetAttributesBtn"};
    static constexpr std::string_view kRemoteEntries[] = {"DownloadSelectedBtn", "RemoteOpenBtn",
                                                          "RemoteDeleteBtn",     "RemoteRenameBtn",
                                                          "RemoteMoveBtn",       "RemoteSetAttributesBtn"};
    static constexpr std::string_view kQueueEntries[] = {"CancelAll", "CancelSelected"};

    template <size_t N>
    void enableEntries(const std::string_view (&names)[N], bool enabled) {
        for (const auto name : names) {
            if (auto* button = outlet(name)) button->setEnabled(enabled);
        }
    }
    void applyTitles(const std::vector<popover::Title>& titles);
    void mark(VuMenuButton* button, bool selected);
    void close(popover::Close close);

    const std::string nibName_;
    const LanguageLookup lookup_;
    const Layout layout_;
    QWidget* background_ = nullptr;
    QScrollArea* MonitorsScrollview_ = nullptr;
    std::map<std::string, QPointer<VuMenuButton>, std::less<>> outlets_;
    bool hasSelectedItem_ = false;
    int selectedTag_ = 0;
    bool isLocal_ = false;
    popover::ChecksShrink shrink_;
    std::weak_ptr<popover::ViewerTarget> viewer_;
    std::weak_ptr<popover::SystemInfoTarget> systemInfo_;
    std::weak_ptr<VuPopoverDelegate> delegate_;
    int entries_ = 0;
};

}  // namespace viewer
