#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "noxautils/Bytes.h"

struct z_stream_s;

namespace noxa {

// Writes files into one POSIX ustar archive, compressed on the fly into a
// gzip stream, so that standard tools unpack the result as a ".tar.gz".
//
// Every piece of the archive (a header, a file's bytes, a zero fill, the
// closing 1024 zero bytes) goes through `compressDataAndWrite`; the last
// piece finishes the gzip stream and closes the file. Any compressor or
// write error marks the archive as failed: a cut archive is never reported
// as good.
//
// Thread safety: none; one archive is written by one thread.
class NoxaFilesCompress {
public:
    // Bytes handed to the compressor in one call, and the size of the area
    // it writes into.
    static constexpr size_t kSliceSize = 8192;
    static constexpr size_t kOutputSize = 16384;
    static constexpr size_t kBlockSize = 512;
    static constexpr uint32_t kTailSize = 1024;

    // Writes the readable files among `paths`, in sorted order, into a
    // compressed archive at `toFile`. Each entry is named after its path
    // without a leading "/"; its bytes are read from `baseFolder` + path
    // when a base folder is given. Paths that are not readable files are
    // left out. False when the archive could not be written whole.
    static bool compressFiles(std::vector<std::string> paths, const std::optional<std::filesystem::path>& baseFolder,
                              const std::filesystem::path& toFile);

    // Creates (or empties) the archive file and opens it for writing.
    NoxaFilesCompress(std::filesystem::path fileName, bool useZip);
    ~NoxaFilesCompress();
    NoxaFilesCompress(const NoxaFilesCompress&) = delete;
    NoxaFilesCompress& operator=(const NoxaFilesCompress&) = delete;

    // One entry: header, data and zero fill. False when the archive file is
    // closed (or could not be opened).
    bool writeFileNamed(std::string_view name, ByteView fileData, int64_t mtime, uint32_t fileMode, uint32_t userID,
                        uint32_t groupID, std::string_view ownerUsername, std::string_view groupName,
                        bool isDirectory);
    // min(length, 1024) zero bytes (1024 for 0) as the last piece; closes
    // the archive.
    bool writeTailLength(uint32_t length);
    // Writes a non-empty piece, compressed or as it is; the last piece
    // finishes the archive and closes the file.
    void compressDataAndWrite(ByteView piece, bool isLast);
    void freeZip();

    // True once a compressor or file error has cut the archive.
    bool failed() const { return failed_; }
    bool isOpen() const { return tarFile_ != nullptr; }

    // The 512-byte ustar header of one entry (exposed for tests).
    static std::array<uint8_t, kBlockSize> makeHeader(std::string_view name, uint64_t size, int64_t mtime,
                                                      uint32_t fileMode, uint32_t userID, uint32_t groupID,
                                                      std::string_view ownerUsername, std::string_view groupName,
                                                      bool isDirectory);

private:
    void zipAndWriteData(ByteView piece, bool isLast);
    void writeDataToFile(ByteView bytes);
    void closeFile();

    const bool useZip_;
    const std::filesystem::path fileName_;
    std::FILE* tarFile_ = nullptr;
    std::unique_ptr<z_stream_s> zStream_;
    std::vector<uint8_t> compressed_;
    bool failed_ = false;
};

}  // namespace noxa
