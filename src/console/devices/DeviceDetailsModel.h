#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "console/devices/DevicesTabModel.h"

namespace console {

// One row of the details panel's facts: the label's language key and the
// value.
struct DeviceFact {
    std::string labelKey;
    std::string value;
};

// The nine facts of a device in panel order; none without a device.
std::vector<DeviceFact> deviceFacts(const Computer* computer, const DeviceDateText& dateText);
// Connecting and chatting need the device online (or limited); waking
// works on any device.
bool deviceCanConnect(const Computer& computer);

// The edit sheet's field rules: the language key of the refusal, none
// when the text is accepted.
std::optional<std::string> validateDeviceName(const std::string& text);
std::optional<std::string> validateCustomerEmail(const std::string& text);

// The edit sheet's five texts.
struct DeviceEditTexts {
    std::string name;
    std::string customerName;
    std::string customerEmail;
    std::string customerNumber;
    std::string description;
};
// Validates the name, then the e-mail; the first refusal stops, naming
// the refused field ("name" or "email") and its key. On success, a device
// holding only the five texts.
struct DeviceEditResult {
    std::shared_ptr<Computer> computer;
    std::string refusedField;
    std::string refusalKey;
};
DeviceEditResult saveDeviceEdit(const DeviceEditTexts& texts);

}  // namespace console
