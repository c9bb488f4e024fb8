#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "noxautils/Bytes.h"
#include "viewer/files/FTPElement.h"

namespace viewer {

// The agent's listing replies (packets 4, 5, 6 and 321): one UTF-8 XML
// document whose root's children are the items, every value an attribute:
//
//   <drives><drive name="C:\" type="3"/>...</drives>
//   <list><folder name="Windows" attr="10" hdate="30459821" ldate="-1282762496"/>
//         <file name="boot.ini" attr="20" hdate=".." ldate=".." size="211"/></list>
//
// The root's name is not looked at. "hdate" and "ldate" are the high and low
// halves of a Windows FILETIME as signed decimal texts.
//
// Every count and length is the agent's and is capped before use; items
// past a cap are dropped with a log line, never the whole reply.
//
// Thread safety: stateless.
class FTPListingReply {
public:
    // Longest reply body read; a longer one lists nothing.
    static constexpr size_t kMaxReplyBytes = 32 * 1024 * 1024;
    // Most items of one kind taken from one reply.
    static constexpr size_t kMaxItems = 100000;
    // Longest item name in UTF-8 bytes (a Windows name is at most 255 UTF-16
    // units, a Linux or macOS one 255 bytes); a longer one is skipped.
    static constexpr size_t kMaxNameBytes = 1024;
    // Longest attribute, size, date or drive-type text kept.
    static constexpr size_t kMaxValueBytes = 64;

    // The reply body as text: nothing when it is over the cap or not UTF-8.
    static std::optional<std::string> textOf(noxa::ByteView body);

    // Drive items, in document order (the agent's order).
    static FTPElementList drives(std::string_view text);
    // "folder" items of the root, each with the listed folder's path, the
    // separator (only when that path does not end with it) and its name;
    // sorted.
    static FTPElementList folders(std::string_view text, std::string_view parentPath, char separator);
    // "file" items of the root, each with the listed folder's path, the
    // separator (always) and its name; sorted.
    static FTPElementList files(std::string_view text, std::string_view parentPath, char separator);

    // The FILETIME whose halves the two texts give: each read as a signed
    // 32-bit decimal integer (saturated at the limits; a missing or
    // unreadable text is 0), joined high half first.
    static uint64_t fileTime(std::string_view hdate, std::string_view ldate);
};

}  // namespace viewer
