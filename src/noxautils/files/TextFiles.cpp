/*
 * Reads and writes text files through FileIO, requiring UTF-8 on read and logging each outcome
 * with the path and a size.
 */
#include "noxautils/files/TextFiles.h"

#include <system_error>

#include "noxautils/files/FileIO.h"
#include "noxautils/log/Log.h"
#include "noxautils/strings/Utf8.h"

namespace noxa {

namespace {

// The logged size is the length of the decoded text with invalid bytes dropped, not the byte
// count.
size_t characterCount(std::string_view text) { return utf8::decodeDroppingInvalid(text).size(); }

}  // namespace

std::optional<std::string> verboseStringWithContentOfFile(const std::filesystem::path& path) {
    std::error_code error;
    auto content = readFileContent(path, error);
    // Content that is not valid UTF-8 is turned into an illegal-byte-sequence failure so one
    // logging path covers both cases.
    if (content && !utf8::decode(*content)) {
        content.reset();
        error = std::make_error_code(std::errc::illegal_byte_sequence);
    }
    if (!content) {
        log::error("TextUtils::verboseStringWithContentOfFile - Failed to read file '{}': {}", path.string(), error.message());
        return std::nullopt;
    }
    log::info("TextUtils::verboseStringWithContentOfFile - File '{} was successfully read with size: {}", path.string(),
              characterCount(*content));
    return content;
}

bool verboseWriteToFile(std::string_view text, const std::filesystem::path& path) {
    // The rename is the last step of writeFileAtomically, so a failed write leaves the old file as
    // it was.
    if (const std::error_code error = writeFileAtomically(path, text)) {
        log::error("TextUtils::verboseWriteToFile - Failed to create '{}': {}", path.string(), error.message());
        return false;
    }
    log::info("TextUtils::verboseWriteToFile - File '{}' was successfully written with size: {}", path.string(),
              characterCount(text));
    return true;
}

}  // namespace noxa
