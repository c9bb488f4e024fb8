#pragma once

#include <QWidget>

#include <string>

class QStackedWidget;
class QTabBar;

namespace console {

class NoxaCreateRequestController;
class NoxaRequestsListController;
class RequestsTabHost;

// The requests tab's view: the sub-tabs of the new-session form (tag 1,
// shown first) and the request list (tag 0). The list follows the requests
// controller while the list itself is on screen.
//
// Threads: main thread only.
class NoxaRequestTabView final : public QWidget {
public:
    static constexpr int kListTag = 0;
    static constexpr int kNewSessionTag = 1;

    explicit NoxaRequestTabView(RequestsTabHost& host, QWidget* parent = nullptr);

    void selectTabWithTag(int tag);
    int selectedTag() const;
    // Offered to the list, then to the form; the owner's sub-tab is shown.
    bool checkAppPathOwnershipAndProcessIfCan(const std::string& path);

    NoxaRequestsListController* requestListController() const { return list_; }
    NoxaCreateRequestController* createRequestController() const { return create_; }
    QTabBar* tabView() const { return tabs_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void shownTagChanged();

    QTabBar* tabs_ = nullptr;
    QStackedWidget* childViewHolder_ = nullptr;
    NoxaRequestsListController* list_ = nullptr;
    NoxaCreateRequestController* create_ = nullptr;
    bool listShown_ = false;
};

}  // namespace console
