#pragma once

#include <cstdint>
#include <string>

namespace noxa {
class NoxaXMLReader;
}

namespace console {

// The error descriptor of a refused login or pre-login: the message and
// the addresses behind its buttons. A new descriptor has type -1 and empty
// texts; a parsed one has type 0 when the answer names none.
struct VuCustomError {
    // Fills every field from the answer, a missing element giving 0 or "".
    void parseFromXML(const noxa::NoxaXMLReader& reader);

    int32_t errorType = -1;   // "errortype"
    std::string errorMsg;     // "errormsg"
    std::string errorOkURL;   // "errorokurl"
    // "erroryesurl": a take-over question's yes-link holds "forcelogin".
    std::string errorYesURL;
    std::string errorNoURL;  // "errornourl"
};

}  // namespace console
