/*
 * Writes POSIX ustar archives, gzip-compressed through zlib. compressFiles reads each file whole,
 * with its statx attributes, and hands it to writeFileNamed. That builds a 512-byte header with
 * makeHeader and sends the header, the data and the zero fill through compressDataAndWrite;
 * writeTailLength sends the closing zeros as the last piece. Each piece goes either to
 * zipAndWriteData, which feeds deflate in slices, or straight to the file. The last piece ends the
 * gzip stream and closes the file, after which every write is refused; failed_ collects open,
 * compression, write and close errors.
 */
#include "noxautils/archive/NoxaFilesCompress.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include "noxautils/files/FileIO.h"
#include "noxautils/log/Log.h"

namespace noxa {

namespace {

namespace fs = std::filesystem;

// Header layout: offset and size of each field.
struct Field {
    size_t offset;
    size_t size;
};
// Offsets and sizes follow the ustar header; bytes not listed here, such as the link name and the
// padding after the prefix, stay zero.
constexpr Field kName{0, 100};
constexpr Field kMode{100, 8};
constexpr Field kUid{108, 8};
constexpr Field kGid{116, 8};
constexpr Field kSize{124, 12};
constexpr Field kMtime{136, 12};
constexpr Field kChecksum{148, 8};
constexpr size_t kTypeflag = 156;
constexpr Field kMagic{257, 6};
constexpr Field kVersion{263, 2};
constexpr Field kUname{265, 32};
constexpr Field kGname{297, 32};
constexpr Field kDevmajor{329, 8};
constexpr Field kDevminor{337, 8};
constexpr Field kPrefix{345, 155};

// Fewest octal digits of the small and the large number fields.
constexpr size_t kShortDigits = 6;
// Six digits hold values up to 8^6-1 = 262143. The space and NUL pre-filled after them stay in
// place when a value fits.
constexpr size_t kLongDigits = 11;

using Header = std::array<uint8_t, NoxaFilesCompress::kBlockSize>;

void putBytes(Header& header, Field field, std::string_view bytes) {
    // No terminator is added; bytes past the copied ones keep what was already there.
    std::memcpy(header.data() + field.offset, bytes.data(), std::min(bytes.size(), field.size));
}

// Zero-filled field holding the text, cut so that a text longer than the
// field keeps a closing NUL. Texts are carried as their UTF-8 bytes.
void putText(Header& header, Field field, std::string_view text) {
    std::memset(header.data() + field.offset, 0, field.size);
    // A 100-byte name fills kName with no NUL; a 101-byte name is cut to 99 bytes plus a NUL.
    putBytes(header, field, text.size() <= field.size ? text : text.substr(0, field.size - 1));
}

// Octal with the fewest digits from `minDigits` up to the field's size
// that hold the value; beyond that (or below zero) base 256, big-endian
// two's complement over the whole field with the top bit set.
void putNumber(Header& header, Field field, size_t minDigits, int64_t value) {
    uint8_t* out = header.data() + field.offset;
    if (value >= 0) {
        for (size_t digits = minDigits; digits <= field.size; ++digits) {
            // 8^digits overflows 64 bits beyond 21 digits; fields are shorter.
            if (static_cast<uint64_t>(value) >= (uint64_t{1} << (3 * digits))) continue;
            uint64_t rest = static_cast<uint64_t>(value);
            for (size_t i = digits; i-- > 0;) {
                out[i] = static_cast<uint8_t>('0' + (rest & 7));
                rest >>= 3;
            }
            return;
        }
    }
    // Handles negative values and values too large for the field. For example, mtime -1 in 12
    // bytes makes every byte 0xFF, because a right shift of a negative int64 keeps the sign.
    int64_t rest = value;
    for (size_t i = field.size; i-- > 0;) {
        out[i] = static_cast<uint8_t>(rest & 0xFF);
        rest >>= 8;
    }
    // The top bit tells readers that the field is binary, not octal.
    out[0] |= 0x80;
}

std::string ownerName(uid_t uid) {
    // A failed lookup, or an entry too large for 4096 bytes, leaves the name empty.
    std::vector<char> buffer(4096);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) return {};
    return found->pw_name;
}

std::string groupName(gid_t gid) {
    std::vector<char> buffer(4096);
    group entry{};
    group* found = nullptr;
    if (getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) return {};
    return found->gr_name;
}

struct FileEntry {
    Bytes data;
    struct statx attributes;
};

// The bytes and attributes of a regular file, or nothing.
std::optional<FileEntry> readFile(const fs::path& path) {
    FileEntry entry{};
    // Flags 0 follow symbolic links, so a link to a regular file is archived with the target's
    // bytes. STATX_BTIME may come back unfilled, which creationTime checks.
    if (statx(AT_FDCWD, path.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &entry.attributes) != 0) return std::nullopt;
    // Directories, devices and other non-regular files are left out.
    if (!S_ISREG(entry.attributes.stx_mode)) return std::nullopt;
    std::error_code error;
    const auto content = readFileContent(path, error);
    if (!content) return std::nullopt;
    // The whole file is held in memory before it is archived.
    entry.data.assign(content->begin(), content->end());
    return entry;
}

// Seconds since 1970 of the file's creation; file systems that keep no
// creation time give the last modification instead.
int64_t creationTime(const struct statx& attributes) {
    return (attributes.stx_mask & STATX_BTIME) != 0 ? attributes.stx_btime.tv_sec : attributes.stx_mtime.tv_sec;
}

}  // namespace

bool NoxaFilesCompress::compressFiles(std::vector<std::string> paths, const std::optional<fs::path>& baseFolder,
                                      const fs::path& toFile) {
    log::info("NoxaFilesCompress::compressFiles - Compressing files to {}....", toFile.filename().string());
    // Sorted by the byte order of the path texts; a path given twice is archived twice.
    std::sort(paths.begin(), paths.end());
    NoxaFilesCompress archive(toFile, true);
    log::info("NoxaFilesCompress::compressFiles - Coping files to temp dirrectory....");
    for (const auto& path : paths) {
        // Only one leading slash is dropped: "/etc/hosts" is named "etc/hosts".
        const std::string_view name = std::string_view(path).substr(path.starts_with('/') ? 1 : 0);
        const fs::path source = baseFolder ? *baseFolder / fs::path(name) : fs::path(path);
        const auto entry = readFile(source);
        // Unreadable paths are skipped without marking the archive failed.
        if (!entry) continue;
        const auto& attributes = entry->attributes;
        // Masking with 07777 drops the file-type bits and keeps the permissions along with the
        // setuid, setgid and sticky bits.
        archive.writeFileNamed(name, entry->data, creationTime(attributes), attributes.stx_mode & 07777,
                               attributes.stx_uid, attributes.stx_gid, ownerName(attributes.stx_uid),
                               groupName(attributes.stx_gid), false);
    }
    // Zero means the full 1024 bytes, two empty blocks; as the last piece, this ends the gzip
    // stream and closes the file.
    archive.writeTailLength(0);
    return !archive.failed();
}

NoxaFilesCompress::NoxaFilesCompress(fs::path fileName, bool useZip)
    : useZip_(useZip), fileName_(std::move(fileName)), tarFile_(std::fopen(fileName_.c_str(), "wb")) {
    if (tarFile_ == nullptr) {
        log::error("NoxaFilesCompress::initWithFileName - Unable to create {}", fileName_.string());
        failed_ = true;
    }
}

NoxaFilesCompress::~NoxaFilesCompress() {
    // An archive dropped before its last piece leaves an unfinished gzip stream. After a normal
    // end, both have already been released.
    freeZip();
    if (tarFile_ != nullptr) std::fclose(tarFile_);
}

std::array<uint8_t, NoxaFilesCompress::kBlockSize> NoxaFilesCompress::makeHeader(
    std::string_view name, uint64_t size, int64_t mtime, uint32_t fileMode, uint32_t userID, uint32_t groupID,
    std::string_view ownerUsername, std::string_view groupName, bool isDirectory) {
    using namespace std::string_view_literals;
    Header header{};
    // Six zero digits, a space and a NUL; putNumber then overwrites the digits, while the device
    // numbers stay zero.
    for (Field field : {kMode, kUid, kGid, kDevmajor, kDevminor}) putBytes(header, field, "000000 \0"sv);
    for (Field field : {kSize, kMtime}) putBytes(header, field, "00000000000 "sv);
    header[kTypeflag] = '0';
    putBytes(header, kMagic, "ustar\0"sv);
    putBytes(header, kVersion, "00"sv);

    if (name.size() <= kName.size) {
        putText(header, kName, name);
    } else if (const size_t slash = name.substr(0, kPrefix.size).rfind('/'); slash != std::string_view::npos) {
        putText(header, kPrefix, name.substr(0, slash));
        putText(header, kName, name.substr(slash + 1));
    } else {
        // With no usable slash, the name is cut to 99 bytes.
        putText(header, kName, name);
    }
    putText(header, kUname, ownerUsername);
    putText(header, kGname, groupName);
    putNumber(header, kMode, kShortDigits, fileMode & 07777);
    putNumber(header, kUid, kShortDigits, userID);
    putNumber(header, kGid, kShortDigits, groupID);
    putNumber(header, kSize, kLongDigits, isDirectory ? 0 : static_cast<int64_t>(size));
    putNumber(header, kMtime, kLongDigits, mtime);
    if (isDirectory) header[kTypeflag] = '5';

    // The sum is taken with the checksum field counted as eight spaces.
    putBytes(header, kChecksum, "        "sv);
    // The sum is at most 512 * 255 = 130560, which is below 8^6, so it always fits in six digits
    // followed by a NUL and a space.
    unsigned sum = 0;
    for (uint8_t byte : header) sum += byte;
    putNumber(header, kChecksum, kShortDigits, sum);
    header[kChecksum.offset + 6] = '\0';
    header[kChecksum.offset + 7] = ' ';
    return header;
}

bool NoxaFilesCompress::writeFileNamed(std::string_view name, ByteView fileData, int64_t mtime, uint32_t fileMode,
                                       uint32_t userID, uint32_t groupID, std::string_view ownerUsername,
                                       std::string_view groupName, bool isDirectory) {
    if (!isOpen()) {
        log::error("NoxaFilesCompress::writeFileNamed - Writing to closed file...");
        return false;
    }
    const auto header =
        makeHeader(name, fileData.size(), mtime, fileMode, userID, groupID, ownerUsername, groupName, isDirectory);
    static constexpr std::array<uint8_t, kBlockSize> kZeros{};
    compressDataAndWrite(header, false);
    compressDataAndWrite(fileData, false);
    // For example, 1000 bytes: 1000 % 512 = 488, so 24 zero bytes end the entry at 1024. An exact
    // multiple, or no data at all, needs no fill.
    const size_t rest = fileData.size() % kBlockSize;
    compressDataAndWrite(ByteView(kZeros).first(rest == 0 ? 0 : kBlockSize - rest), false);
    return true;
}

bool NoxaFilesCompress::writeTailLength(uint32_t length) {
    static constexpr std::array<uint8_t, kTailSize> kZeros{};
    if (!isOpen()) {
        log::error("NoxaFilesCompress::writeTailLength - Writing to closed file...");
        return false;
    }
    // For example, a length of 512 writes 512 zeros; anything above 1024 is capped at 1024.
    compressDataAndWrite(ByteView(kZeros).first(length == 0 ? kTailSize : std::min(length, kTailSize)), true);
    return true;
}

void NoxaFilesCompress::compressDataAndWrite(ByteView piece, bool isLast) {
    if (!isOpen()) {
        log::error("NoxaFilesCompress::compressDataAndWrite - Writing to closed file...");
        return;
    }
    // An empty last piece still goes through, to end the stream and close the file.
    if (piece.empty() && !isLast) return;
    if (useZip_) {
        zipAndWriteData(piece, isLast);
    } else {
        writeDataToFile(piece);
    }
    // After this, isOpen is false and every later write is refused.
    if (isLast) closeFile();
}

void NoxaFilesCompress::zipAndWriteData(ByteView piece, bool isLast) {
    if (!zStream_) {
        zStream_ = std::make_unique<z_stream_s>();
        // Set up on the first piece; windowBits 15 + 16 makes zlib wrap its output as gzip.
        if (deflateInit2(zStream_.get(), Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
            log::error("NoxaFilesCompress::zipAndWriteData - Fail to init zlib");
            zStream_.reset();
            failed_ = true;
            return;
        }
        compressed_.resize(kOutputSize);
    }
    z_stream& stream = *zStream_;
    // An empty last piece still has to finish the stream: one empty slice.
    size_t offset = 0;
    do {
        // For example, a 20000-byte piece goes as slices of 8192, 8192 and 3616 bytes, and only
        // the last slice of the last piece gets Z_FINISH.
        const size_t sliceSize = std::min(kSliceSize, piece.size() - offset);
        const bool finish = isLast && offset + sliceSize == piece.size();
        // Z_PARTIAL_FLUSH makes deflate emit each slice's output rather than hold it back.
        const int flush = finish ? Z_FINISH : Z_PARTIAL_FLUSH;
        stream.next_in = const_cast<Bytef*>(piece.data() + offset);
        stream.avail_in = static_cast<uInt>(sliceSize);
        offset += sliceSize;
        // Runs the compressor until it has taken the whole slice and has no
        // more output for it (or, when finishing, until the stream ends).
        int result = Z_OK;
        do {
            stream.next_out = compressed_.data();
            stream.avail_out = static_cast<uInt>(compressed_.size());
            result = deflate(&stream, flush);
            // Z_BUF_ERROR only means no progress could be made; it ends the inner loop instead of
            // failing the archive.
            if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR) {
                log::error("NoxaFilesCompress::zipAndWriteData - Error zipping File");
                failed_ = true;
                break;
            }
            writeDataToFile(ByteView(compressed_).first(compressed_.size() - stream.avail_out));
        } while (result != Z_BUF_ERROR && (finish ? result != Z_STREAM_END : stream.avail_out == 0));
        if (failed_) break;
    } while (offset < piece.size());
    if (isLast) freeZip();
}

void NoxaFilesCompress::writeDataToFile(ByteView bytes) {
    if (bytes.empty()) return;
    // A short write marks the archive failed; later writes are still attempted.
    if (std::fwrite(bytes.data(), 1, bytes.size(), tarFile_) != bytes.size()) {
        log::error("NoxaFilesCompress::writeDataToFile - Error writing {}", fileName_.string());
        failed_ = true;
    }
}

void NoxaFilesCompress::closeFile() {
    if (tarFile_ == nullptr) return;
    // fclose flushes buffered bytes, so a failure here is also a write failure.
    if (std::fclose(tarFile_) != 0) {
        log::error("NoxaFilesCompress::closeFile - Error writing {}", fileName_.string());
        failed_ = true;
    }
    tarFile_ = nullptr;
}

void NoxaFilesCompress::freeZip() {
    if (!zStream_) return;
    // Releases zlib's state before the struct itself; a second call finds zStream_ empty and does
    // nothing.
    deflateEnd(zStream_.get());
    zStream_.reset();
}

}  // namespace noxa
