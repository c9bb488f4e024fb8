#pragma once

#include <QWidget>

namespace viewer {

// Base of the viewer's panels: builds its view once, on first use, and
// gives subclasses one place to finish set-up, with hooks for colours and
// texts.
//
// Threads: main thread only.
class NoxaViewController : public QWidget {
public:
    explicit NoxaViewController(QWidget* parent = nullptr);

    // Builds the view when it was not built yet.
    void loadViewIfNeeded();
    bool isViewDidLoad() const { return didCallOnViewDidLoad_; }

protected:
    // The subclass's content, built here rather than from a file.
    virtual void loadView() {}
    // Subclasses call the base first, then do their own set-up.
    virtual void onViewDidLoad();
    virtual void applyTheme() {}
    virtual void applyLocalization() {}
    void showEvent(QShowEvent* event) override;

private:
    bool loading_ = false;
    bool didCallOnViewDidLoad_ = false;
};

}  // namespace viewer
