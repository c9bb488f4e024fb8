#pragma once

#include <QWidget>

#include <memory>

#include "console/app/ConsoleAppInterfaces.h"

namespace console {

// Stands in the sign-in window's place until the console's sign-in is built:
// the console's caption and a line saying that signing in is not available
// yet. Closing it ends the console, as its last window.
//
// Threads: main thread only.
class SignInUnavailableWindow : public LoginWindow {
public:
    SignInUnavailableWindow();
    ~SignInUnavailableWindow() override;

    void setDisableAutologin(bool) override {}
    void setBlocks(Blocks blocks) override { blocks_ = std::move(blocks); }
    void showWindow(bool miniaturized) override;
    void closeWindow() override;

    QWidget* window() const { return window_.get(); }
    const Blocks& blocks() const { return blocks_; }

private:
    std::unique_ptr<QWidget> window_;
    Blocks blocks_;
};

}  // namespace console
