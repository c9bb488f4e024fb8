#pragma once

#include <cstdint>

namespace viewer {

// The session packet that carries mouse and keyboard records, both ways.
// The screen routes it, the input records build and read it.
inline constexpr uint32_t kControlPacket = 2;

// Windows mouse-input flags of the mouse records.
namespace MouseFlags {
inline constexpr uint32_t kMove = 0x0001;
inline constexpr uint32_t kLeftDown = 0x0002;
inline constexpr uint32_t kLeftUp = 0x0004;
inline constexpr uint32_t kRightDown = 0x0008;
inline constexpr uint32_t kRightUp = 0x0010;
inline constexpr uint32_t kMiddleDown = 0x0020;
inline constexpr uint32_t kMiddleUp = 0x0040;
inline constexpr uint32_t kWheel = 0x0800;
inline constexpr uint32_t kVirtualDesk = 0x4000;
inline constexpr uint32_t kAbsolute = 0x8000;
}  // namespace MouseFlags

}  // namespace viewer
