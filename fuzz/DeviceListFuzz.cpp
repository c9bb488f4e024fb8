// The technician web service's device answers: a full list (the group tree
// with its devices), a list of differences merged into a device, and the
// connect and chat answers.
//
// Input: the answer text.

#include "FuzzTarget.h"
#include "console/devices/MyComputersModel.h"
#include "platform/XmlElement.h"

// Reads the same text four ways: as a connect answer, as a chat answer, as a full device list, and
// as a list of differences merged into one device.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(fuzz::textOf(noxa::ByteView(data, size)));
    // The connect answer is dereferenced without a test, so a record is expected for any text. It
    // must keep the UID passed in and not be marked as an applet, whatever the answer holds.
    const auto record = console::MyComputersModel::readConnectAnswer(text, "UID-F");
    fuzz::check(record->serverUID == "UID-F" && !record->IsApplet, "a launch keeps its device and is no applet");
    // A chat answer may be refused. When one is read, its page address can be no longer than the
    // text it came from.
    if (const auto chat = console::MyComputersModel::readChatAnswer(text)) {
        fuzz::check(chat->url.size() <= text.size(), "a page address comes from the answer");
    }
    const auto top = platform::XmlElement::parse(text);
    // Text that is not XML ends the run here, because the list and the merge both need an element
    // tree.
    if (!top) return 0;
    const auto root = console::MyComputersModel::parseFullPCListXML(*top, true);
    size_t devices = 0;
    for (const auto& server : root->allServers()) {
        // Each device collected from the group tree, at any depth, must have a status of 0, 1 or
        // 2.
        fuzz::check(server->status() >= 0 && server->status() <= 2, "a status is 0, 1 or 2");
        ++devices;
    }
    // Collecting the devices and counting them walk the tree separately, so the two results are
    // compared.
    fuzz::check(devices == root->totalServersCount(), "counting and collecting agree");
    // The whole answer's top element is read as one device. Each "srv" under a "srvs" child is
    // then merged into it in turn, so that merges stack on earlier ones.
    auto existing = console::Computer::initWithXML(*top);
    for (const auto& servers : top->elementsForName("srvs")) {
        for (const auto& element : servers.elementsForName("srv")) {
            const auto update = console::Computer::initWithXML(element);
            const auto id = existing->ID;
            console::MyComputersModel::editComputer(*existing, *update);
            // The ID is saved before each merge because a difference carries its own "id", which
            // must not overwrite the existing one.
            fuzz::check(existing->ID == id, "a merge never changes the ID");
        }
    }
    return 0;
}

std::vector<fuzz::Seed> fuzz::seeds() {
    const auto seed = [](const char* name, const std::string& text) {
        return fuzz::Seed{name, noxa::Bytes(text.begin(), text.end())};
    };
    return {
        seed("full-list",
             "<response><retcode>0x00000001</retcode><hash>H1</hash><lf>0</lf><group_content><parent><id>10</id>"
             "<name>ROOT</name></parent><group><id>11</id><name>Office</name><group_content><srv><id>3</id>"
             "<n>PC</n><uid>U3</uid><st>1</st><lc>1</lc><ls>2024-03-01 17:05:09</ls></srv></group_content>"
             "</group><srv><id>4</id><n>Home</n><st>0</st></srv></group_content></response>"),
        seed("differences", "<response><retcode>0x00000001</retcode><lf>1</lf><srvs><srv><id>3</id><n></n>"
                            "<cn></cn><st>1</st></srv></srvs></response>"),
        seed("connect", "<response><retcode>0x00000001</retcode><request><id>1</id><serverid>S</serverid>"
                        "<requestkey>K</requestkey></request></response>"),
        seed("chat", "<response><retcode>0x00000001</retcode><chat_url>https://chat.example.com/c</chat_url>"
                     "<token>T</token></response>"),
    };
}
