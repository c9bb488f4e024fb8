// The argument list of a device-management or monitoring launch link: the
// products build it, but the link reaches the viewer from a web page or a
// mail, so anyone can hand it one. The launcher decodes the link to
// Windows-1252 text and splits it at every space; this reads that text.
//
// Input: the decoded text.

#include <string>

#include "FuzzTarget.h"
#include "noxautils/strings/TextEncoding.h"
#include "noxautils/strings/TextUtils.h"
#include "noxautils/xml/TextScan.h"
#include "viewer/app/config/CmdLineArgs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto text = noxa::decodeText(noxa::ByteView(data, size), noxa::TextEncoding::WindowsCP1252);
    fuzz::check(text.has_value(), "Windows-1252 refused bytes");
    const auto args = viewer::CmdLineArgs::initWithArgsArray(noxa::componentsSeparatedBy(*text, ' '));
    args.RequestParamsAreValid();
    if (args.HubfoldURL) {
        fuzz::check(noxa::asciiLower(args.HubfoldURL->substr(0, 8)) == "https://",
                    "the device-management address is not https");
    }
    fuzz::check(args.VideoRecording >= -1 && args.VideoRecording <= 2, "the recording policy is out of range");
    return 0;
}

std::vector<fuzz::Seed> fuzz::seeds() {
    const auto seed = [](const char* name, std::string_view text) {
        return fuzz::Seed{name, noxa::bytesCopyOf(text)};
    };
    return {
        seed("device-management",
             "-c -s a-b-eu-d-e-f-g-h -bk key -ts 1700000000 -rsig c2ln -esid 77 -etid 88 -tu64 Sm9z6Q== "
             "-ecn64 gFBD -hfurl 10.0.0.5 -l de -it 30 -vrec allow"),
        seed("monitoring",
             "-c -s uid -ts 1 -rsig s -esid 1 -tu64 Sm9l -hfurl https://dm.example/x -tvscurl https://tv.example "
             "-opt quil,proccheck,srvcheck -optdeny gen,rdt_hide,rmtreg,viewonly"),
        seed("value-read-as-token", "-s -c -bu -bid 7 -tu64"),
    };
}
