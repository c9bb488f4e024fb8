// The technician web service's answer to connecting to a device: the launch
// record of the session it opens.
//
// Input: the answer text.

#include "FuzzTarget.h"
#include "console/devices/MyComputersModel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The device id is fixed, so the check below can compare the record against it.
    const auto record = console::MyComputersModel::launchRecordFromAnswer(
        std::string(fuzz::textOf(noxa::ByteView(data, size))), std::string("UID-1"));
    // A record is expected even for an answer without any request, as in the no-request seed.
    fuzz::check(record != nullptr, "every answer gives a record");
    fuzz::check(record->serverUID == "UID-1", "the record names the device it was asked for");
    // A connection to a device must never yield an applet record, whatever the answer says.
    fuzz::check(!record->IsApplet, "a device session is never an applet");
    return 0;
}

std::vector<fuzz::Seed> fuzz::seeds() {
    const auto seed = [](const char* name, const std::string& text) {
        return fuzz::Seed{name, noxa::Bytes(text.begin(), text.end())};
    };
    return {
        seed("request", "<response><retcode>0x00000001</retcode><request><id>77</id><serverid>S-1</serverid>"
                        "<requestkey>RK</requestkey><computername>PC</computername><computerdomain>OFFICE"
                        "</computerdomain></request></response>"),
        seed("two-requests", "<response><request><id>1</id></request><request><id>2</id><waitingtime>5"
                             "</waitingtime></request></response>"),
        seed("no-request", "<response><retcode>0x00000001</retcode></response>"),
    };
}
