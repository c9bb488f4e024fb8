#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace viewer {

// An error that the remote side or the back end describes itself: its own
// message and the web addresses to open on the technician's answer.
struct CustomError {
    // The kind the remote side sent; no presentation depends on it.
    uint32_t ErrorType = 0;
    std::string ErrorMsg;
    std::string ErrorYesURL;
    std::string ErrorNoURL;
    std::string ErrorOkURL;

    // Reads the values between the tags "errortype", "errormsg",
    // "erroryesurl", "errornourl" and "errorokurl" as they stand; an absent
    // tag leaves its field empty (0). The empty text makes no record.
    static std::optional<CustomError> fromErrorText(std::string_view text);
};

// How the session dialog answers a `CustomError`.
struct CustomErrorButtons {
    enum class Kind {
        // One acknowledging button.
        ok,
        // "yes" and "no".
        yesNo,
    };
    Kind kind = Kind::ok;
    // What each button opens; "" opens nothing. Only http and https
    // addresses are ever handed on: the addresses come from outside.
    std::string okURL;
    std::string yesURL;
    std::string noURL;

    // An acknowledge address gives one button that opens it; otherwise a yes
    // or no address gives both buttons; otherwise one plain button. Which
    // buttons show follows the texts as given; an address that is not a web
    // address is kept out of the ones to open.
    static CustomErrorButtons forError(const CustomError& error);
};

}  // namespace viewer
