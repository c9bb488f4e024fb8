#pragma once

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWidget>

#include <vector>

#include "console/backend/VornTechSessionsController.h"

namespace console {

// One technician of the list: the user image and "<name>: <sessions>".
class VornTechSessionView : public QWidget {
public:
    static constexpr int kImageSize = 20;
    explicit VornTechSessionView(QWidget* parent = nullptr);
    // Keeps the session and shows its name and count.
    void configureWithSession(VornTechSessionRef session);
    const VornTechSessionRef& session() const { return session_; }
    QLabel* textLabel() const { return textLabel_; }

private:
    QLabel* imageView_;
    QLabel* textLabel_;
    VornTechSessionRef session_;
};

// The list's view: an upper-case title, a placeholder while nobody is
// listed, and the rows, top to bottom, in a scroll area.
class VornTechSessionsView : public QWidget {
public:
    explicit VornTechSessionsView(QWidget* parent = nullptr);
    QLabel* titleTextField;
    QLabel* noTechsPlaceholder;
    QScrollArea* scrollView;
    QWidget* containerView;
    QVBoxLayout* stackView;
};

// Applies the poller's updates to the rows: removed rows go, updated rows
// show their new count, added rows come in at the top.
//
// Threads: main thread only.
class VornTechSessionsViewController {
public:
    explicit VornTechSessionsViewController(VornTechSessionsView* mainView) : mainView_(mainView) {}

    void processUpdate(const VornTechSessionsUpdate& update);
    // The sessions of the rows, top to bottom.
    std::vector<VornTechSessionRef> techSessions() const;
    // The first row that shows this very session, or none.
    VornTechSessionView* viewForTech(const VornTechSessionRef& session) const;

private:
    std::vector<VornTechSessionView*> rows() const;
    VornTechSessionsView* mainView_;
};

}  // namespace console
