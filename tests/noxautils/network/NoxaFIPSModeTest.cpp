/*
 * Tests NoxaEnableOpenSSLFIPSMode, which switches OpenSSL's default fetch properties to FIPS and
 * back. The outcome depends on the machine: the first test looks for fips.so in OpenSSL's module
 * folder, then checks either the logged failure with digests still working, or the switch to FIPS
 * in which MD5 can no longer be fetched. The second test checks that 0, and any state other than
 * the on value, turns FIPS off.
 */
#include "noxautils/network/NoxaFIPSMode.h"

#include <gtest/gtest.h>

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <filesystem>

#include "noxautils/security/Digest.h"
#include "support/LogCapture.h"

namespace {

bool fipsModuleInstalled() {
    // OPENSSL_info gives the folder OpenSSL loads providers from; a fips.so there is taken to mean
    // the FIPS module is present.
    return std::filesystem::exists(std::filesystem::path(OPENSSL_info(OPENSSL_INFO_MODULES_DIR)) / "fips.so");
}

// A fresh fetch, so that no method cached by the library hides the mode.
bool digestAvailable(const char* name) {
    EVP_MD* method = EVP_MD_fetch(nullptr, name, nullptr);
    // EVP_MD_free does nothing on null, so a failed fetch needs no check before it.
    EVP_MD_free(method);
    return method != nullptr;
}

}  // namespace

TEST(NoxaFIPSMode, SwitchingOnFollowsThisMachinesProvider) {
    LogCapture logs;
    const bool switched = noxa::NoxaEnableOpenSSLFIPSMode(noxa::kNoxaOpenSSLFIPSModeOn);
    if (!fipsModuleInstalled()) {
        // No FIPS provider: the failure is told and nothing stops working.
        EXPECT_FALSE(switched);
        EXPECT_TRUE(logs.contains("NoxaEnableOpenSSLFIPSMode - FIPS_mode_set failed: 0x"));
        EXPECT_EQ(EVP_default_properties_is_fips_enabled(nullptr), 0);
        EXPECT_TRUE(digestAvailable("MD5"));
        EXPECT_TRUE(digestAvailable("SHA256"));
        EXPECT_EQ(noxa::sha256UpperHex(noxa::ByteView()),
                  "E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855");
        return;
    }
    // The module file exists but enabling failed, so no FIPS behaviour can be checked here.
    if (!switched) GTEST_SKIP() << "the FIPS module is installed but not configured here";
    EXPECT_TRUE(logs.contains("FIPS mode changed. Current FIPS state is: ON"));
    EXPECT_FALSE(digestAvailable("MD5"));
    EXPECT_TRUE(digestAvailable("SHA256"));
    // State 0 turns FIPS off again so later tests in the same process can fetch MD5.
    EXPECT_TRUE(noxa::NoxaEnableOpenSSLFIPSMode(0));
    EXPECT_TRUE(digestAvailable("MD5"));
}

TEST(NoxaFIPSMode, AnyOtherStateSwitchesOff) {
    // 2 and -1 are states other than on; each must log OFF and leave MD5 available.
    for (const int state : {0, 2, -1}) {
        LogCapture logs;
        EXPECT_TRUE(noxa::NoxaEnableOpenSSLFIPSMode(state)) << state;
        EXPECT_TRUE(logs.contains("NoxaEnableOpenSSLFIPSMode - FIPS mode changed. Current FIPS state is: OFF")) << state;
        EXPECT_EQ(EVP_default_properties_is_fips_enabled(nullptr), 0);
        EXPECT_TRUE(digestAvailable("MD5"));
    }
}
