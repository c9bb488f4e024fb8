/*
 * Turns one device into the details panel's nine labelled facts and checks the edit sheet's texts,
 * the name before the e-mail. From accepted texts it builds a new, detached Computer that carries
 * only them. Each function works on its arguments alone.
 */
#include "console/devices/DeviceDetailsModel.h"

#include "noxautils/strings/TextUtils.h"

namespace console {

namespace {

// A missing date or a missing formatter both give an empty value, so the fact row stays but shows
// nothing.
std::string dateOrEmpty(const std::optional<noxa::WallTime>& date, const DeviceDateText& dateText) {
    return date && dateText ? dateText(*date) : std::string();
}

// Only space, tab, CR and LF count as blank; other whitespace, such as a non-breaking space,
// counts as content.
bool blank(const std::string& text) { return text.find_first_not_of(" \t\r\n") == std::string::npos; }

}  // namespace

std::vector<DeviceFact> deviceFacts(const Computer* computer, const DeviceDateText& dateText) {
    if (computer == nullptr) return {};
    const auto parent = computer->parent();
    return {
        {"last_seen", dateOrEmpty(computer->LastSeen, dateText)},
        {"last_access", dateOrEmpty(computer->LastAccess, dateText)},
        {"computer_network", computer->DomainName.value_or("")},
        {"service_version", computer->ServerVersion.value_or("")},
        {"computer_group", parent ? parent->shownNamePath() : std::string()},
        {"name", computer->CustomerName.value_or("")},
        {"customer", computer->CustomerNumber.value_or("")},
        {"email", computer->CustomerEmail.value_or("")},
        {"computer_description", computer->CustomerDescription.value_or("")},
    };
}

bool deviceCanConnect(const Computer& computer) { return computer.status() != 0; }

std::optional<std::string> validateDeviceName(const std::string& text) {
    if (blank(text)) return "name_cannot_be_empty_";
    if (text.find('<') != std::string::npos) return "MIVO_CONSOLE_TEXT_MY_COMPUTERS_INVALID_NAME";
    return std::nullopt;
}

std::optional<std::string> validateCustomerEmail(const std::string& text) {
    if (text.empty() || noxa::isValidEmail(text)) return std::nullopt;
    return "client_details_invalid_email";
}

DeviceEditResult saveDeviceEdit(const DeviceEditTexts& texts) {
    if (auto refusal = validateDeviceName(texts.name)) return {nullptr, "name", *refusal};
    if (auto refusal = validateCustomerEmail(texts.customerEmail)) return {nullptr, "email", *refusal};
    // Each text is stored as a present value even when empty, so sameText treats an emptied field
    // as equal to another present empty text. The new device has no parent.
    auto computer = std::make_shared<Computer>();
    computer->name = texts.name;
    computer->CustomerName = texts.customerName;
    computer->CustomerEmail = texts.customerEmail;
    computer->CustomerNumber = texts.customerNumber;
    computer->CustomerDescription = texts.description;
    return {std::move(computer), {}, {}};
}

}  // namespace console
