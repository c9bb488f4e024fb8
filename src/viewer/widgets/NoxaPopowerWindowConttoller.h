#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <string>

namespace viewer {

// Base of the small forms shown as child windows centred over the session
// window. Subclasses build their content in `loadWindow`, written with
// language keys; every text is translated once it is built.
//
// Threads: main thread only.
class NoxaPopowerWindowConttoller : public QWidget {
public:
    explicit NoxaPopowerWindowConttoller(std::function<std::string(const std::string&)> lookup);

    // Shows the form above `window` (not owned), centred on it, in front
    // and active.
    void showFormOverWindow(QWidget* window);
    QWidget* mainWindow() const { return mainWindow_; }

protected:
    // Builds the form's content; called once, before the first showing.
    virtual void loadWindow() {}
    void closeEvent(QCloseEvent* event) override;

private:
    void ensureLoaded();

    std::function<std::string(const std::string&)> lookup_;
    QPointer<QWidget> mainWindow_;
    bool loaded_ = false;
};

// A window that can be active and is dragged by its background.
class VuWindowModal : public QWidget {
public:
    explicit VuWindowModal(QWidget* parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

}  // namespace viewer
