// Opening a vault secret as the vault window does (the vault key under the
// vault password, then the secret under the vault key: ten key derivations
// of 4096 rounds), beside a floor measured in the same run: ten bare
// PBKDF2-HMAC-SHA256 derivations of 4096 rounds through the same primitive.
// "ratio" is opening / floor; everything besides the derivations (base64,
// splitting, AES-GCM, buffers) should keep it near 1. "openssl_ratio"
// compares with OpenSSL's own PBKDF2, for reference.

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <string>

#include <openssl/evp.h>

#include <spdlog/spdlog.h>

#include "noxautils/security/PBKDF2_HMAC_SHA256.h"
#include "viewer/vault/YelmCredStoreCrypto.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kDerivations = 10;
constexpr uint32_t kRounds = 4096;

double seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

void BM_OpenSecret(benchmark::State& state) {
    const viewer::YelmCredStoreCrypto crypto;
    const std::string password = "vault password 1";
    const std::string vaultKey = "QUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVo0MjQyNDI=";
    const std::string sealedKey = crypto.encrypt(vaultKey, password).value();
    const std::string sealedSecret =
        crypto.encrypt("<username>YWRtaW5pc3RyYXRvcg==</username><passwd>UEBzc3cwcmQh</passwd>", vaultKey).value();

    std::array<uint8_t, 64> salt;
    salt.fill(0x5a);
    std::array<uint8_t, 32> key;
    double openSeconds = 0;
    double floorSeconds = 0;
    double opensslSeconds = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        const auto opened = crypto.decrypt(sealedKey, password);
        const auto secret = crypto.decrypt(sealedSecret, viewer::textOf(opened.value()));
        const double openTime = seconds(start);
        if (!secret) state.SkipWithError("the secret did not open");
        benchmark::DoNotOptimize(secret->data());

        start = Clock::now();
        noxa::ByteView previous = noxa::bytesOf(password);
        for (int i = 0; i < kDerivations; ++i) {
            noxa::PBKDF2_HMAC_SHA256(previous, salt, kRounds, key);
            previous = key;
        }
        benchmark::DoNotOptimize(key.data());
        floorSeconds += seconds(start);

        start = Clock::now();
        for (int i = 0; i < kDerivations; ++i) {
            PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(), salt.size(), kRounds,
                              EVP_sha256(), static_cast<int>(key.size()), key.data());
        }
        benchmark::DoNotOptimize(key.data());
        opensslSeconds += seconds(start);

        openSeconds += openTime;
        state.SetIterationTime(openTime);
    }
    state.counters["open_ms"] = openSeconds / double(state.iterations()) * 1e3;
    state.counters["floor_ms"] = floorSeconds / double(state.iterations()) * 1e3;
    state.counters["ratio"] = openSeconds / floorSeconds;
    state.counters["openssl_ratio"] = openSeconds / opensslSeconds;
}

}  // namespace

BENCHMARK(BM_OpenSecret)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    spdlog::set_level(spdlog::level::warn);  // "decrypt..." lines would break up the table
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
