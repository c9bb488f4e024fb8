#pragma once

#include <string>

#include "console/backend/VuComServerComm.h"

namespace console {

// What a sign-in step shows when its call got no answer to read: that the
// server could not be reached and why (its certificate not trusted, no
// connection, no answer in time...), or the HTTP status it answered with
// instead. Never the wrong-password text: nothing was checked. In the
// current language.
std::string signInCallFailureMessage(const ComServerError& error);

}  // namespace console
