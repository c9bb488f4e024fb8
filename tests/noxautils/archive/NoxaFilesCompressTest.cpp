/*
 * Tests NoxaFilesCompress, which writes tar archives, plain or gzip-compressed. Round trips go
 * through the system tar and through zlib to show that other readers accept the output: the order
 * of entries, padding to 512-byte blocks, the closing zero blocks and the end of the gzip stream.
 * Other tests build single headers with makeHeader and check fixed ustar fields by offset: names
 * split at a slash, octal numbers that move to base-256 when they do not fit, and the checksum.
 * Helpers create and remove temporary folders, read and write files, and spawn programs.
 */
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "noxautils/archive/NoxaFilesCompress.h"

using noxa::Bytes;
using noxa::NoxaFilesCompress;
namespace fs = std::filesystem;

extern char** environ;

namespace {

class TempFolder {
public:
    TempFolder() {
        std::string pattern = (fs::temp_directory_path() / "archive-XXXXXX").string();
        // mkdtemp fills in the pattern in place, which gives each folder a unique name; the
        // destructor removes the folder and everything in it.
        path_ = mkdtemp(pattern.data());
    }
    ~TempFolder() { fs::remove_all(path_); }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

void writeFile(const fs::path& path, const Bytes& bytes) {
    // Creates missing parent folders, so nested entry names can be written directly.
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

Bytes readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The whole content of a gzip file; fails the test unless the stream ends.
Bytes gunzip(const Bytes& compressed) {
    z_stream stream{};
    // Window bits 15 + 16 make zlib accept only a gzip wrapper.
    EXPECT_EQ(inflateInit2(&stream, 15 + 16), Z_OK);
    stream.next_in = const_cast<Bytef*>(compressed.data());
    stream.avail_in = static_cast<uInt>(compressed.size());
    Bytes out;
    int result = Z_OK;
    // Continues while inflate returns Z_OK; the stream end, or an error such as truncated input,
    // ends the loop.
    while (result == Z_OK) {
        uint8_t buffer[16384];
        stream.next_out = buffer;
        stream.avail_out = sizeof(buffer);
        result = inflate(&stream, Z_NO_FLUSH);
        // Keeps only the part of the buffer that inflate filled.
        out.insert(out.end(), buffer, buffer + (sizeof(buffer) - stream.avail_out));
    }
    EXPECT_EQ(result, Z_STREAM_END) << "gzip stream does not end";
    // Leftover input means extra bytes after the first gzip member.
    EXPECT_EQ(stream.avail_in, 0u) << "bytes after the gzip stream";
    inflateEnd(&stream);
    return out;
}

// Runs a program with an argument vector and answers its exit status.
int run(std::vector<std::string> arguments) {
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawnp looks up argv[0] on PATH; a failed spawn and an abnormal exit both give -1.
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Returns a header field as raw bytes, NULs included, so tests can compare padding exactly.
std::string field(const std::array<uint8_t, 512>& header, size_t offset, size_t size) {
    return std::string(reinterpret_cast<const char*>(header.data() + offset), size);
}

std::array<uint8_t, 512> header(std::string_view name, uint64_t size = 0, int64_t mtime = 0, uint32_t uid = 0) {
    // Fixed mode 0644, gid 0, owner and group "root", regular file; tests vary only the name and
    // the numeric fields.
    return NoxaFilesCompress::makeHeader(name, size, mtime, 0644, uid, 0, "root", "root", false);
}

}  // namespace

TEST(NoxaFilesCompress, GnuTarReadsBackNamesSizesAndContents) {
    TempFolder temp;
    const fs::path base = temp.path() / "in";
    std::mt19937 random(7);
    Bytes noise(100'000);
    for (auto& byte : noise) byte = static_cast<uint8_t>(random());

    // Entry name -> content. The long names need the prefix field.
    const std::string dir40(40, 'd');
    // 70 + 1 + 79 = 150 characters, so the third entry's 211-character name needs a split at this
    // slash.
    const std::string dir150 = std::string(70, 'p') + "/" + std::string(79, 'q');
    const std::vector<std::pair<std::string, Bytes>> files = {
        {std::string(100, 'a'), Bytes{'x'}},
        {dir40 + "/" + std::string(60, 'b'), Bytes(512, 'y')},
        {dir150 + "/" + std::string(60, 'c'), Bytes{}},
        {"logs/app_2024_01_02.log", noise},
        {"logs/caf\xc3\xa9.log", Bytes{'z', '\n'}},
    };
    ASSERT_EQ(files[0].first.size(), 100u);
    ASSERT_EQ(files[1].first.size(), 101u);
    ASSERT_GT(files[2].first.size(), 155u);
    std::vector<std::string> paths;
    // Written and listed in reverse, so a sorted listing shows that compressFiles sorts its input.
    for (auto it = files.rbegin(); it != files.rend(); ++it) {
        writeFile(base / it->first, it->second);
        paths.push_back("/" + it->first);
    }
    paths.push_back("/logs");           // a folder: left out
    paths.push_back("/missing.log");    // unreadable: left out

    const fs::path archive = temp.path() / "out.tar.gz";
    ASSERT_TRUE(NoxaFilesCompress::compressFiles(paths, base, archive));

    const fs::path out = temp.path() / "out";
    fs::create_directories(out);
    // Every file must extract byte for byte under `out`, including the empty one and the UTF-8
    // name.
    ASSERT_EQ(run({"tar", "-xzf", archive.string(), "-C", out.string()}), 0);
    for (const auto& [name, content] : files) EXPECT_EQ(readFile(out / name), content) << name;

    // Entries come in sorted order: the listing names them so.
    const fs::path listing = temp.path() / "listing.txt";
    // GNU tar's --index-file writes the -t listing to that file, one name per line.
    ASSERT_EQ(run({"tar", "-tzf", archive.string(), "--index-file=" + listing.string()}), 0);
    std::ifstream in(listing);
    std::vector<std::string> listed;
    for (std::string line; std::getline(in, line);) listed.push_back(line);
    std::vector<std::string> expected;
    for (const auto& [name, content] : files) expected.push_back(name);
    std::sort(expected.begin(), expected.end());
    // The folder and the missing file are left out of the listing.
    EXPECT_EQ(listed, expected);
}

TEST(NoxaFilesCompress, EntriesArePaddedToBlocksAndTheArchiveEndsWithTwoZeroBlocks) {
    TempFolder temp;
    const fs::path path = temp.path() / "plain.tar";
    {
        // The second argument false writes a plain tar with no compression.
        NoxaFilesCompress archive(path, false);
        EXPECT_TRUE(archive.writeFileNamed("empty", {}, 0, 0644, 0, 0, "root", "root", false));
        const Bytes full(512, 'f');
        EXPECT_TRUE(archive.writeFileNamed("full", full, 0, 0644, 0, 0, "root", "root", false));
        const Bytes one{'1'};
        EXPECT_TRUE(archive.writeFileNamed("one", one, 0, 0644, 0, 0, "root", "root", false));
        // The zero tail closes the archive; after that writes return false, but failed() stays
        // false.
        EXPECT_TRUE(archive.writeTailLength(0));
        EXPECT_FALSE(archive.isOpen());
        EXPECT_FALSE(archive.writeFileNamed("late", one, 0, 0644, 0, 0, "root", "root", false));
        EXPECT_FALSE(archive.failed());
    }
    const Bytes bytes = readFile(path);
    // empty: header only; full: header + 512; one: header + 512 padded; tail.
    ASSERT_EQ(bytes.size(), 512u + 1024u + 1024u + 1024u);
    EXPECT_EQ(Bytes(bytes.begin() + 1024, bytes.begin() + 1536), Bytes(512, 'f'));
    EXPECT_EQ(bytes[2048], '1');
    // Everything after the '1' is zero: the padding of its block, then the two tail blocks.
    EXPECT_TRUE(std::all_of(bytes.begin() + 2049, bytes.end(), [](uint8_t b) { return b == 0; }));
}

TEST(NoxaFilesCompress, ArchiveOfNoReadableFileIsTheCompressedTail) {
    TempFolder temp;
    const fs::path path = temp.path() / "none.tar.gz";
    // With no base folder and only unreadable paths, compressFiles still succeeds and writes just
    // the two zero blocks.
    ASSERT_TRUE(NoxaFilesCompress::compressFiles({"/no/such/file"}, std::nullopt, path));
    EXPECT_EQ(gunzip(readFile(path)), Bytes(1024, 0));
}

TEST(NoxaFilesCompress, LargeIncompressibleDataStillEndsInACompleteStream) {
    TempFolder temp;
    const fs::path path = temp.path() / "noise.tar.gz";
    std::mt19937 random(11);
    Bytes noise(200'000);
    for (auto& byte : noise) byte = static_cast<uint8_t>(random());
    // True selects gzip output.
    NoxaFilesCompress archive(path, true);
    archive.writeFileNamed("noise", noise, 0, 0644, 0, 0, "root", "root", false);
    // A last piece far larger than the compressor's output area.
    archive.compressDataAndWrite(noise, true);
    ASSERT_FALSE(archive.failed());
    const Bytes content = gunzip(readFile(path));
    // 200000 % 512 = 320, so padding is 192: 512 header + 200000 + 192 + 200000; no zero tail,
    // since this write ends the stream.
    ASSERT_EQ(content.size(), 512u + noise.size() + (512 - noise.size() % 512) + noise.size());
    EXPECT_TRUE(std::equal(noise.begin(), noise.end(), content.end() - noise.size()));
}

TEST(NoxaFilesCompress, WriteFailureFailsTheArchive) {
    const fs::path path = "/dev/full";
    // /dev/full rejects every write with no space left, which makes the failure path certain.
    if (!fs::exists(path)) GTEST_SKIP() << "no /dev/full";
    NoxaFilesCompress archive(path, true);
    // Writes go to /dev/full, so failed() has to report the error once the tail is written.
    archive.writeFileNamed("one", Bytes(70'000, 'x'), 0, 0644, 0, 0, "root", "root", false);
    archive.writeTailLength(0);
    EXPECT_TRUE(archive.failed());
}

TEST(NoxaFilesCompress, NumberFieldsGrowToOctalThenBase256) {
    struct Case {
        uint64_t size;
        uint32_t uid;
        int64_t mtime;
        std::string sizeField, uidField, mtimeField;
    };
    // Marker byte 0x80, then 2^36 big-endian in the remaining 11 bytes: 0x10 followed by four zero
    // bytes.
    const std::string b256Size = "\x80" + std::string(6, '\0') + "\x10" + std::string(4, '\0');
    // Size and mtime take 11 octal digits and a space; 8 GiB = 2^33 needs 12 digits and fills the
    // field with no terminator. The uid takes 6 digits, a space and a NUL, then 7 digits and a NUL
    // (262144), then base-256 (2^24). An mtime of -1 becomes all 0xff in base-256.
    const Case cases[] = {
        {0, 0, 0, "00000000000 ", std::string("000000 \0", 8), "00000000000 "},
        {512, 262143, 1700000000, "00000001000 ", std::string("777777 \0", 8), "14524770400 "},
        {uint64_t{8} << 30, 262144, 0, "100000000000", std::string("1000000\0", 8), "00000000000 "},
        {uint64_t{1} << 36, 16777216, -1, b256Size,
         std::string("\x80\x00\x00\x00\x01\x00\x00\x00", 8), std::string(12, '\xff')},
    };
    for (const auto& c : cases) {
        const auto h = header("n", c.size, c.mtime, c.uid);
        EXPECT_EQ(field(h, 124, 12), c.sizeField) << c.size;
        EXPECT_EQ(field(h, 108, 8), c.uidField) << c.uid;
        EXPECT_EQ(field(h, 136, 12), c.mtimeField) << c.mtime;
    }
}

TEST(NoxaFilesCompress, HeaderTextsChecksumAndNameSplit) {
    const auto plain = header("file.log");
    EXPECT_EQ(field(plain, 100, 8), std::string("000644 \0", 8));
    // Type flag '0' is a regular file.
    EXPECT_EQ(plain[156], '0');
    // The ustar magic with its NUL, then the version "00".
    EXPECT_EQ(field(plain, 257, 8), std::string("ustar\0" "00", 8));
    EXPECT_EQ(field(plain, 265, 5), std::string("root\0", 5));
    // The checksum is the byte sum with its own field read as blanks.
    unsigned sum = 0;
    // With the checksum field counted as eight spaces, the sum is written as six octal digits, a
    // NUL and a space.
    for (size_t i = 0; i < 512; ++i) sum += (i >= 148 && i < 156) ? ' ' : plain[i];
    char expected[9];
    std::snprintf(expected, sizeof expected, "%06o", sum);
    EXPECT_EQ(field(plain, 148, 8), std::string(expected) + std::string("\0 ", 2));

    // Exactly 100 characters fill the name without a NUL.
    const std::string hundred(100, 'h');
    EXPECT_EQ(field(header(hundred), 0, 100), hundred);
    // The name fits the 100-byte field, so the prefix at 345 stays empty.
    EXPECT_EQ(field(header(hundred), 345, 1), std::string(1, '\0'));
    // Longer, without a slash in the first 155: cut, keeping a closing NUL.
    const std::string long_(120, 'l');
    // With no slash to split at, the name is cut to 99 characters and a NUL.
    EXPECT_EQ(field(header(long_), 0, 100), std::string(99, 'l') + std::string(1, '\0'));
    // Split at the last slash among the first 155 characters.
    const std::string split = std::string(50, 'a') + "/" + std::string(60, 'b') + "/" + std::string(50, 'c');
    const auto h = header(split);
    // The last slash within 155 characters is at index 50 + 1 + 60 = 111: the prefix holds the
    // first 111 characters and the name holds the 50 'c's.
    EXPECT_EQ(field(h, 345, 112), split.substr(0, 111) + std::string(1, '\0'));
    EXPECT_EQ(field(h, 0, 51), std::string(50, 'c') + std::string(1, '\0'));

    // A folder header gets type '5' and size zero, whatever size is passed in.
    const auto folder = NoxaFilesCompress::makeHeader("dir", 99, 0, 0755, 0, 0, "root", "root", true);
    EXPECT_EQ(folder[156], '5');
    EXPECT_EQ(field(folder, 124, 12), "00000000000 ");
}
