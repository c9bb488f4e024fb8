#pragma once

#include <functional>

#include "console/app/ConsoleAppInterfaces.h"

class QWidget;

namespace console {

// The application controller's questions as kit alerts over the window that
// `activeWindow` names (none: over no window).
class ConsoleAlerts : public AppAlerts {
public:
    explicit ConsoleAlerts(std::function<QWidget*()> activeWindow) : activeWindow_(std::move(activeWindow)) {}

    void showAlert(int type, const std::string& title, const std::string& message,
                   const std::vector<std::string>& buttons, std::function<void(int index)> completion) override;

private:
    std::function<QWidget*()> activeWindow_;
};

}  // namespace console
