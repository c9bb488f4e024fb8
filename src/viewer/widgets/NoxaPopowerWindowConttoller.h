#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <string>

namespace viewer {

// Base of the small forms shown as child windows centred over the session
// window (port forwarding, remote audio). Their texts are written as
// language keys and translated once the form is built: either in
// `loadWindow`, which runs before the first showing, or in the subclass's
// constructor followed by `translateTexts`.
//
// Threads: main thread only.
class NoxaPopowerWindowConttoller : public QDialog {
public:
    explicit NoxaPopowerWindowConttoller(std::function<std::string(const std::string&)> lookup,
                                         QWidget* parent = nullptr);

    // Shows the form above `window` (not owned), centred on it, in front
    // and active. The form becomes a child window of `window`, so it stays
    // above it and goes with it.
    void showFormOverWindow(QWidget* window);
    // The window the form is shown over; none once the form closed.
    QWidget* mainWindow() const { return mainWindow_; }

    // Closing, accepting or rejecting the form detaches it from its window.
    void done(int result) override;

protected:
    // Builds the form's content; called once, before the first showing.
    virtual void loadWindow() {}
    // Translates the window title and the texts of every widget of the form.
    void translateTexts();
    QString text(const std::string& key) const;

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
