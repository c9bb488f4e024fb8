#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "viewer/sessionmenuui/VuPopover.h"

namespace viewer {

// The toolbar popovers, one class per layout. Each names its entries as
// the popover tables do; an entry the layout does not hold stays empty.
// The session window opens the session, command-line, file-transfer and
// screen-sharing ones; the system-information view makes its own menus and
// attaches the sort, interval and start-type ones as submenus.

class SessionPopover final : public VuPopover {
public:
    // `nibName` is one of the two session layouts (`popover::sessionPopoverNib`).
    SessionPopover(std::string nibName, LanguageLookup lookup, QWidget* parent = nullptr)
        : VuPopover(std::move(nibName), std::move(lookup), Layout::InBackground, parent) {}

    VuMenuButton* TransferShareBtn = nullptr;
    VuMenuButton* PauseSessionBtn = nullptr;
    VuMenuButton* StartVoipCallBtn = nullptr;
    VuMenuButton* DisconnectBtn = nullptr;

protected:
    void buildEntries() override;
};

class EndPopover final : public VuPopover {
public:
    explicit EndPopover(LanguageLookup lookup, QWidget* parent = nullptr)
        : VuPopover("EndPopover", std::move(lookup), Layout::InBackground, parent) {}

    VuMenuButton* RestartShellBtn = nullptr;
    VuMenuButton* CtrlBreakBtn = nullptr;
    VuMenuButton* ClearOutputBtn = nullptr;

protected:
    void buildEntries() override;
};

class ShellTypePopover final : public VuPopover {
public:
    explicit ShellTypePopover(LanguageLookup lookup, QWidget* parent = nullptr)
        : VuPopover("ShellTypePopover", std::move(lookup), Layout::InBackground, parent) {}

    VuMenuButton* systemShellBtn = nullptr;
    VuMenuButton* windowsPowerShellBtn = nullptr;

protected:
    void buildEntries() override;
};

class RunPopover final : public VuPopover {
public:
    explicit RunPopover(LanguageLookup lookup, QWidget* parent = nullptr)
        : VuPopover("RunPopover", std::move(lookup), Layout::InBackground, parent) {}

    VuMenuButton* runLocalBashBtn = nullptr;

protected:
    void buildEntries() override;
};

class DownloadSubMenuPopover final : public VuPopover {
public:
    explicit DownloadSubMenuPopover(LanguageLookup lookup, QWidget* parent = nullptr)
        : VuPopover("DownloadSubMenu", std::move(lookup), Layout::InBackground, parent) {}

    VuMenuButton* DownloadSelectedBtn = nullptr;
    VuMenuButton* RemoteOpenBtn = nullptr;
    VuMenuButton* RemoteDeleteBtn = nullptr;
    VuMenuButton* RemoteRenameBtn = nullptr;
    VuMenuButton* RemoteMoveBtn = nullptr;
    VuMenuButton* RemoteSetAttributesBtn = nullptr;
    VuMenuButton* RemotePrintBtn = nullptr;

protected:
    void buildEntries() override;
};

class UploadSubMenuPopover final : public VuPopover {
public:
    explicit UploadSubMenuPopover(LanguageLookup lookup, QWidget* parent = nullptr)
        : VuPopover("UploadSubMenu", std::move(lookup), Layout::InBackground, parent) {}

    VuMenuButton* UploadSelectedBtn = nullptr;
    VuMenuButton* LocalOpenBtn = nullptr;
    VuMenuButton* LocalDeleteBtn = nullptr;
    VuMenuButton* LocalRenameBtn = nullptr;
    VuMenuButton* LocalMoveBtn = nullptr;
    VuMenuButton* SetAttributesBtn = nullptr;
    VuMenuButton* PrintLocalBtn = nullptr;

protected:
    void buildEntries() override;
};

class FolderSubmenuPopover final : public VuPopover {
public:
    explicit FolderSubmenuPopover(LanguageLookup lookup, QWidget* parent = nullptr)
        : VuPopover("FolderSubmenu", std::move(lookup), Layout::InBackground, parent) {}


protected:
    void buildEntries() override;
};

class ProgressQueuePopover final : public VuPopover {
public:
    explicit ProgressQueuePopover(LanguageLookup lookup, QWidget* parent = nullptr)
        : VuPopover("ProgressQueuePopover", std::move(lookup), Layout::InBackground, parent) {}

    VuMenuButton* CancelSelected = nullptr;
    VuMenuButton* CancelAll = nullptr;

protected:
    void buildEntries() override;
};

class ProcessesSubMenuPopover final : public VuPopover {
public:
    explicit ProcessesSubMenuPopover(LanguageLookup lookup, QWidget* parent = nullptr)
        : VuPopover("ProcessesSubMenu", std::move(lookup), Layout::InBackground, parent) {}

    VuMenuButton* ProcessesSortBy = nullptr;
    VuMenuButton* UpdateEvery = nullptr;
    VuMenuButton* EndProcess = nullptr;
    VuMenuButton* RefreshProcessList = nullptr;
    VuMenuButton* ProcessesTovanCheck = nullptr;

protected:
    void buildEntries() override;
};

class SortByProcessSubMenuPopover final : public VuPopover {
public:
    explicit SortByProcessSubMenuPopover(LanguageLookup lookup, QWidget* parent = nullptr)
        : VuPopover("SortByProcessSubMenu", std::move(lookup), Layout::InView, parent) {}

    VuMenuButton* ProcessesOrderByName = nullptr;
    VuMenuButton* ProcessesOrderByCPU = nullptr;
    VuMenuButton* ProcessesOrderbyMemory = nullptr;
    VuMenuButton* ProcessesOrderByMemPerc = nullptr;
    VuMenuButton* ProcessesOrderByProcessID = nullptr;
    VuMenuButton* ProcessesOrderByUser = nullptr;
    VuMenuButton* ProcessesOrderByPriority = nullptr;

protected:
    void buildEntries() override;
};

class UpdateEverySubMenuPopover final : public VuPopover {
public:
    explicit UpdateEverySubMenuPopover(LanguageLookup lookup, QWidget* parent = nullptr)
        : VuPopover("UpdateEverySubMenu", std::move(lookup), Layout::InView, parent) {}

    VuMenuButton* Update2seconds = nullptr;
    VuMenuButton* Update5seconds = nullptr;
    VuMenuButton* Update10seconds = nullptr;
    VuMenuButton* Update15Seconds = nullptr;
    VuMenuButton* UpdateNever = nullptr;

protected:
    void buildEntries() override;
};

class ApplicationsMenuPopover final : public VuPopover {
public:
    explicit ApplicationsMenuPopover(LanguageLookup lookup, QWidget* parent = nullptr)
        : VuPopover("ApplicationsMenu", std::move(lookup), Layout::InBackground, parent) {}

    VuMenuButton* SortByApps = nullptr;
    VuMenuButton* RefreshAppsBtn = nullptr;

protected:
    void buildEntries() override;
};

class SortByApplicationsSubMenuPopover final : public VuPopover {
public:
    explicit SortByApplicationsSubMenuPopover(LanguageLookup lookup, QWidget* parent = nullptr)
        : VuPopover("SortByApplicationsSubMenu", std::move(lookup), Layout::InView, parent) {}

    VuMenuButton* OrderAppsByNameBtn = nullptr;
    VuMenuButton* OrderAppsByVersionBtn = nullptr;
    VuMenuButton* OrderAppsByManufacturerBtn = nullptr;
    VuMenuButton* OrderAppsByPathBtn = nullptr;
    VuMenuButton* OrderAppsBySizeBtn = nullptr;

protected:
    void buildEntries() override;
};

class ServicesSubMenuPopover final : public VuPopover {
public:
    explicit ServicesSubMenuPopover(LanguageLookup lookup, QWidget* parent = nullptr)
        : VuPopover("ServicesSubMenu", std::move(lookup), Layout::InBackground, parent) {}

    VuMenuButton* ServicesSortByBtn = nullptr;
    VuMenuButton* ServicesStartBtn = nullptr;
    VuMenuButton* ServicesStopbtn = nullptr;
    VuMenuButton* ServicesRestartBtn = nullptr;
    VuMenuButton* ServicesStartupTypeBtn = nullptr;
    VuMenuButton* ServicesRefreshBtn = nullptr;
    VuMenuButton* ServicesCheckBtn = nullptr;

protected:
    void buildEntries() override;
};

class ServicesSortBySubmenuPopover final : public VuPopover {
public:
    explicit ServicesSortBySubmenuPopover(LanguageLookup lookup, QWidget* parent = nullptr)
        : VuPopover("ServicesSortBySubmenu", std::move(lookup), Layout::InView, parent) {}

    VuMenuButton* ServicesSortByNameBtn = nullptr;
    VuMenuButton* ServicesSortByStateBtn = nullptr;
    VuMenuButton* ServicesSortByStartBtn = nullptr;
    VuMenuButton* ServicesSortByTypeBtn = nullptr;

protected:
    void buildEntries() override;
};

class ServiceStartupTypeSubMenuPopover final : public VuPopover {
public:
    explicit ServiceStartupTypeSubMenuPopover(LanguageLookup lookup, QWidget* parent = nullptr)
        : VuPopover("ServiceStartupTypeSubMenu", std::move(lookup), Layout::InView, parent) {}

    VuMenuButton* ServicesAutomaticBtn = nullptr;
    VuMenuButton* ServicesAutomaticDelayedStartBtn = nullptr;
    VuMenuButton* ServicesManualBtn = nullptr;
    VuMenuButton* ServicesDisabledBtn = nullptr;

protected:
    void buildEntries() override;
};

class DriversMenuPopover final : public VuPopover {
public:
    explicit DriversMenuPopover(LanguageLookup lookup, QWidget* parent = nullptr)
        : VuPopover("DriversMenu", std::move(lookup), Layout::InBackground, parent) {}

    VuMenuButton* DriversSortByBtn = nullptr;
    VuMenuButton* RefreshDriversBtn = nullptr;

protected:
    void buildEntries() override;
};

class DriversSortByPopover final : public VuPopover {
public:
    explicit DriversSortByPopover(LanguageLookup lookup, QWidget* parent = nullptr)
        : VuPopover("DriversSortBy", std::move(lookup), Layout::InView, parent) {}

    VuMenuButton* DriversOrderByNameBtn = nullptr;
    VuMenuButton* DriversOrderByTypeBtn = nullptr;
    VuMenuButton* DriversOrderByFileBtn = nullptr;

protected:
    void buildEntries() override;
};

class EventsSubMenuPopover final : public VuPopover {
public:
    explicit EventsSubMenuPopover(LanguageLookup lookup, QWidget* parent = nullptr)
        : VuPopover("EventsSubMenu", std::move(lookup), Layout::InBackground, parent) {}

    VuMenuButton* EventsSortByBtn = nullptr;
    VuMenuButton* EventsRefreshBtn = nullptr;

protected:
    void buildEntries() override;
};

class EventsSortByPopover final : public VuPopover {
public:
    explicit EventsSortByPopover(LanguageLookup lookup, QWidget* parent = nullptr)
        : VuPopover("EventsSortBy", std::move(lookup), Layout::InView, parent) {}

    VuMenuButton* EventsOrderByTypeBtn = nullptr;
    VuMenuButton* EventsOrderByDateBtn = nullptr;
    VuMenuButton* EventsOrderBySourceBtn = nullptr;
    VuMenuButton* EventsOrderByCategoryBtn = nullptr;
    VuMenuButton* EventsOrderByEventIDBtn = nullptr;
    VuMenuButton* EventsOrderByUserBtn = nullptr;
    VuMenuButton* EventsOrderByComputerBtn = nullptr;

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
