// An opened vault secret's text, as the insert scenarios read it: an XML
// fragment without a root element whose values are base64 texts. The text
// comes from the back end (sealed there by whoever saved it).
//
// Input: the opened plain text.

#include "FuzzTarget.h"
#include "noxautils/strings/Base64.h"
#include "viewer/vault/YelmInjectSecretViewModel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const noxa::SecretBytes text(noxa::ByteView(data, size));
    viewer::readSecretFields(text, {"username", "passwd"});
    viewer::YelmDecodeSecretPasswordViewModel().inject(text);
    viewer::YelmDecodeMasterPasswordViewModel().inject(text);
    viewer::YelmShowSecretNoteViewModel().inject(text);
    return 0;
}

std::vector<fuzz::Seed> fuzz::seeds() {
    const auto b64 = [](std::string_view text) {
        return noxa::base64Encode(noxa::bytesOf(text), noxa::Base64Padding::Equals);
    };
    return {
        {"credentials", noxa::bytesCopyOf("<username>" + b64("Administrator") + "</username><passwd>" +
                                          b64("P@ssw0rd") + "</passwd>")},
        {"master", noxa::bytesCopyOf("<masterpasswd>" + b64("master key") + "</masterpasswd>")},
        {"note", noxa::bytesCopyOf("<note>" + b64("lock the door") + "</note>")},
    };
}
