// The agent's answer to a remote system command (packet 8): a status, and
// in an 8-byte answer an error code after it.
//
// Input: the packet's body.

#include "FuzzTarget.h"
#include "noxautils/ByteOrder.h"
#include "viewer/feature/SystemCommandRecord.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    (void)viewer::SystemCommandRecord::readAnswer(noxa::ByteView(data, size));
    return 0;
}

namespace {

noxa::Bytes answer(std::initializer_list<uint32_t> words) {
    noxa::Bytes bytes(words.size() * 4);
    size_t at = 0;
    for (uint32_t word : words) {
        noxa::storeLE32(bytes.data() + at, word);
        at += 4;
    }
    return bytes;
}

}  // namespace

std::vector<fuzz::Seed> fuzz::seeds() {
    return {
        {"success", answer({viewer::SystemCommandRecord::kSuccess})},
        {"failed_with_error", answer({0, 0x80070005})},
        {"success_with_code", answer({viewer::SystemCommandRecord::kSuccess, 0})},
    };
}
