#pragma once

#include <cstdint>
#include <string_view>

namespace viewer {

// The decoder's and ring's log: "<tag> <message>" through the application's
// logger, at a severity chosen by `level`: 48 and above error, 32 to 47
// debug, 16 to 31 warning, 8 to 15 information, below 8 nothing.
bool WriteToLog(uint8_t level, std::string_view tag, std::string_view message);

// The levels the decoder uses.
namespace RemoteAudioLogLevel {
inline constexpr uint8_t kFailure = 16;
inline constexpr uint8_t kSetup = 24;
inline constexpr uint8_t kDetail = 32;
}  // namespace RemoteAudioLogLevel

}  // namespace viewer
