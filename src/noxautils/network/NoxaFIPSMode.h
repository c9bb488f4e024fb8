#pragma once

namespace noxa {

// The argument of the FIPS switch: 1 means on, every other value off.
using NoxaOpenSSLFIPSModeState = int;
constexpr NoxaOpenSSLFIPSModeState kNoxaOpenSSLFIPSModeOn = 1;

// Puts OpenSSL into FIPS mode or takes it out. Switching on loads OpenSSL's
// FIPS provider first and asks for FIPS-approved algorithms only once it is
// loaded; where the provider does not exist the failure is logged, the
// answer is false and every algorithm keeps working. Switching off answers
// true. Logs the state reached.
//
// Thread safety: call it at start-up, before other threads use OpenSSL.
bool NoxaEnableOpenSSLFIPSMode(NoxaOpenSSLFIPSModeState state);

}  // namespace noxa
