#pragma once

#include <string>

namespace viewer {

// A fresh magic id for a request to the agent: the installed clock's time in
// GMT as "yyyyMMddHHmmssSSS" (17 digits). The agent echoes it in its reply,
// and it is the only key that ties the reply to the request, so ids never
// repeat within the process: an id asked for in the same millisecond as the
// one before (or after the clock went back) takes the millisecond after the
// last one given.
//
// Threads: may be called from any thread.
std::string genMagicId();

}  // namespace viewer
