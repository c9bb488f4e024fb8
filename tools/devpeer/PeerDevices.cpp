#include "PeerDevices.h"

#include "fixtures/techws/FakeTechWebService.h"

namespace devpeer {

namespace {

const std::string kOk = "<?xml version=\"1.0\" encoding=\"windows-1252\"?><response><retcode>0x00000001</retcode>";

}  // namespace

std::string PeerDevices::deviceList(bool labOnline) {
    return kOk + "<lf>0</lf><group_content><parent><id>100</id><name>ROOT</name></parent>"
                 "<group><id>101</id><name>Development</name><group_content>"
                 "<srv><id>1</id><n>DEVPEER-PC</n><uid>UID-1</uid><st>1</st><sv>10.2.0</sv><cd>DEVPEER</cd>"
                 "<ls>2026-12-15 08:00:00</ls><la>2026-12-14 17:30:00</la><cn>Dana Developer</cn>"
                 "<cnr>1001</cnr><cem>dana@example.com</cem><de>The development agent</de></srv>"
                 "<srv><id>2</id><n>LAB-PC</n><uid>UID-2</uid><st>" +
           std::string(labOnline ? "1" : "0") +
           "</st><sv>9.9.9</sv><cd>LAB</cd><ls>2026-12-15 07:45:00</ls></srv>"
           "</group_content></group>"
           "<group><id>102</id><name>Front office</name><group_content>"
           "<group><id>103</id><name>Reception</name><group_content>"
           "<srv><id>3</id><n>RECEPTION-1</n><uid>UID-3</uid><st>0</st><sv>8.4.1</sv></srv>"
           "</group_content></group>"
           "<srv><id>4</id><n>KIOSK</n><uid>UID-4</uid><st>1</st><lc>1</lc><sv>10.0.0</sv></srv>"
           "</group_content></group>"
           "</group_content></response>";
}

PeerDevices::PeerDevices(fixtures::FakeTechWebService& techws, platform::MainQueue& main, const std::string& serverUID)
    : techws_(techws) {
    techws_.setDefault("0x00000102", fixtures::answer(deviceList(labOnline_)));
    // Connecting to the development device opens a session on this peer's
    // agent, with the values its gateway expects.
    techws_.setDefault("0x0000010D",
                       fixtures::answer(kOk + "<request><id>2</id><serverid>" + serverUID +
                                        "</serverid><requestkey>devpeer-request-key</requestkey><computername>"
                                        "DEVPEER-PC</computername><computerdomain>DEVPEER</computerdomain>"
                                        "<customername>Dana Developer</customername></request></response>"));
    toggle_ = main.every(kToggleInterval, [this] {
        labOnline_ = !labOnline_;
        techws_.setDefault("0x00000102", fixtures::answer(deviceList(labOnline_)));
    });
}

}  // namespace devpeer
