/*
 * Builds remote system-command records and sends each one over the connection as a packet of
 * SystemCommandRecord's type. The code-only and bool overloads of executeCommand both end in the
 * text overload. The bool overload gives text only to monitor power. The text overload picks the
 * record form through recordFor and sends it. performActionWithType maps top-bar action codes onto
 * commands and wraps every call in before-and-after dispatcher notices.
 */
#include "viewer/app/sessionwindow/YelmSessionCommandController.h"

#include "noxautils/log/Log.h"
#include "viewer/feature/SystemCommandRecord.h"

namespace viewer {

namespace log = noxa::log;

void YelmSessionCommandController::executeCommand(uint32_t code) { executeCommand(code, std::nullopt); }

void YelmSessionCommandController::executeCommand(uint32_t code, bool selection) {
    std::optional<std::string> text;
    // For every other code the text stays empty, so the `selection` passed with lock is dropped.
    if (code == SystemCommandRecord::kMonitorPower) {
        text = selection ? SystemCommandRecord::kTurnOff : SystemCommandRecord::kTurnOn;
    }
    executeCommand(code, text);
}

void YelmSessionCommandController::executeCommand(uint32_t code, const std::optional<std::string>& text) {
    noxa::Bytes record = recordFor(code, text);
    // The logged payload size is the record length minus the extended header.
    if (useExtendedHeaderForCommand(code)) {
        log::info("YelmSessionCommandController::executeExtendedSystemCommand - Sending remote system command 0x{:08x} "
                  "| CommandDataSize: {} bytes",
                  code, record.size() - SystemCommandRecord::kExtendedHeaderSize);
    }
    send(std::move(record));
}

bool YelmSessionCommandController::useExtendedHeaderForCommand(uint32_t code) {
    return code == SystemCommandRecord::kMonitorPower;
}

noxa::Bytes YelmSessionCommandController::recordFor(uint32_t code, const std::optional<std::string>& text) {
    // An extended record takes the text, or an empty string when none is given. Any other code
    // gets the basic record, and its text is discarded.
    if (useExtendedHeaderForCommand(code)) return SystemCommandRecord::extended(code, text.value_or(""));
    return SystemCommandRecord::basic(code);
}

bool YelmSessionCommandController::canPerformActionWithType(int64_t type) {
    return type == kLockAction || type == kCtrlAltDelAction || type == kBlankScreenAction;
}

void YelmSessionCommandController::performActionWithType(int64_t type, bool value) {
    // Both notices are sent for every type, including Ctrl+Alt+Del and unknown types, for which
    // nothing is sent.
    if (dispatcher_) dispatcher_->dispatchWillPerformActionWithType(type, value);
    switch (type) {
        case kRemotePrintingAction:
            executeCommand(value ? SystemCommandRecord::kPrintingOn : SystemCommandRecord::kPrintingOff);
            break;
        case kBlankScreenAction:
            executeCommand(SystemCommandRecord::kMonitorPower, value);
            break;
        case kLockAction:
            executeCommand(SystemCommandRecord::kLockWorkstation, value);
            break;
        default:
            // Ctrl+Alt+Del is sent by the window itself.
            break;
    }
    if (dispatcher_) dispatcher_->dispatchDidPerformAction(type, value);
}

void YelmSessionCommandController::send(noxa::Bytes record) {
    // The connection is read through the lock on each send. Until one is set, the record is
    // silently dropped.
    if (const auto connection = connection_.get()) {
        connection->sendPacketWithType(SystemCommandRecord::kPacketType, std::move(record));
    }
}

}  // namespace viewer
