// The replay program of a fuzz target, for the test build: it runs the
// target's seeds and every file of the folders it is given (the kept
// reproducers) through the target once each, under the test build's
// sanitizers, without libFuzzer. A failing input ends the program with the
// sanitizer's report or the target's check; the line before the report names
// the input.
//
//   NAME_replay [FOLDER...]

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "FuzzTarget.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

// Each input gets a heap block of exactly its size, as under libFuzzer, so
// that a read one byte past the end is a sanitizer report.
void replay(const std::string& name, const uint8_t* data, size_t size) {
    std::fprintf(stderr, "replaying %s (%zu bytes)\n", name.c_str(), size);
    const auto copy = std::make_unique<uint8_t[]>(size == 0 ? 1 : size);
    std::copy(data, data + size, copy.get());
    LLVMFuzzerTestOneInput(copy.get(), size);
}

}  // namespace

int main(int argc, char** argv) {
    LLVMFuzzerInitialize(&argc, &argv);

    size_t count = 0;
    replay("the empty input", nullptr, 0);
    ++count;
    for (const fuzz::Seed& seed : fuzz::seeds()) {
        replay("seed " + seed.name, seed.bytes.data(), seed.bytes.size());
        ++count;
    }

    namespace fs = std::filesystem;
    for (int i = 1; i < argc; ++i) {
        std::error_code error;
        std::vector<fs::path> files;
        for (const fs::directory_entry& entry : fs::directory_iterator(argv[i], error)) {
            if (entry.is_regular_file()) files.push_back(entry.path());
        }
        if (error) {
            std::fprintf(stderr, "cannot list %s: %s\n", argv[i], error.message().c_str());
            return 2;
        }
        std::sort(files.begin(), files.end());
        for (const fs::path& file : files) {
            std::ifstream in(file, std::ios::binary);
            const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
            if (!in.good() && !in.eof()) {
                std::fprintf(stderr, "cannot read %s\n", file.c_str());
                return 2;
            }
            replay(file.string(), reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
            ++count;
        }
    }
    std::printf("%zu inputs replayed\n", count);
    return 0;
}
