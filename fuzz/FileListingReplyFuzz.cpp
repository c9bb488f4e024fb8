// The agent's file-transfer listing replies (packets 4, 5, 6 and 321): one
// XML document of drives, folders and files.
//
// Input: one reply body.

#include "FuzzTarget.h"
#include "fixtures/files/RemoteFileSystem.h"
#include "viewer/files/FTPListingReply.h"

namespace {

// Every list read from a reply must respect the reader's caps: at most kMaxItems entries, and each
// entry with a non-empty name within kMaxNameBytes and attribute and size texts within
// kMaxValueBytes.
void checkList(const viewer::FTPElementList& list) {
    using viewer::FTPListingReply;
    fuzz::check(list.size() <= FTPListingReply::kMaxItems, "more items than the cap");
    for (const auto& element : list) {
        const auto name = element->Name();
        fuzz::check(!name.empty() && name.size() <= FTPListingReply::kMaxNameBytes, "name over the cap");
        fuzz::check(element->Attributes().size() <= FTPListingReply::kMaxValueBytes, "attributes over the cap");
        fuzz::check(element->Size().size() <= FTPListingReply::kMaxValueBytes, "size over the cap");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using viewer::FTPListingReply;
    const auto text = FTPListingReply::textOf(noxa::ByteView(data, size));
    // textOf can refuse the body's bytes, and then nothing is parsed.
    if (!text) return 0;
    // One body is read three ways: as drives, as folders below a Windows drive with a backslash
    // separator, and as files below a slash-separated folder. A single input therefore reaches
    // both path styles.
    checkList(FTPListingReply::drives(*text));
    checkList(FTPListingReply::folders(*text, "C:\\", '\\'));
    checkList(FTPListingReply::files(*text, "/Users", '/'));
    return 0;
}

std::vector<fuzz::Seed> fuzz::seeds() {
    namespace agentfiles = fixtures::agentfiles;
    const auto bytes = [](const std::string& text) { return noxa::bytesCopyOf(text); };
    // The seeds come from the fixture's reply builders: two drives, a listing with a name that
    // needs XML escaping, and an empty listing.
    return {
        {"drives", bytes(agentfiles::drivesReply({{"C:\\", "3"}, {"D:\\", "5"}}))},
        {"folders-and-files",
         bytes(agentfiles::listingReply({{"Windows", true, "10", 30459821, -1282762496},
                                         {"boot.ini", false, "27", 1, -1, "211"},
                                         {"R&D <x>", true}}))},
        {"empty-list", bytes(agentfiles::listingReply({}))},
    };
}
