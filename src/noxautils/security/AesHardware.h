#pragma once

#include <cstddef>
#include <cstdint>

namespace noxa::aes_hardware {

// AES through the processor's AES instructions, where it has them: several
// times faster than the table core, and free of the table core's
// key-dependent memory accesses. Round keys are the table core's schedules
// written out as 16-byte blocks in byte order, `rounds` + 1 of them.

bool available();
// `count` consecutive blocks, four at a time so that the rounds of
// independent blocks overlap.
void encryptBlocks(const uint8_t* roundKeys, int rounds, const uint8_t* input, uint8_t* output, size_t count);
// With the schedule of the equivalent inverse cipher.
void decryptBlocks(const uint8_t* roundKeys, int rounds, const uint8_t* input, uint8_t* output, size_t count);

}  // namespace noxa::aes_hardware
