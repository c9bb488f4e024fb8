#include "noxautils/network/NoxaFIPSMode.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/provider.h>

#include "noxautils/log/Log.h"

namespace noxa {

namespace {

// Loads the FIPS provider once. The fallback (default) provider stays, so a
// later switch off finds every algorithm again.
bool fipsProviderLoaded() {
    if (OSSL_PROVIDER_available(nullptr, "fips") == 1) return true;
    return OSSL_PROVIDER_try_load(nullptr, "fips", 1) != nullptr;
}

}  // namespace

bool NoxaEnableOpenSSLFIPSMode(NoxaOpenSSLFIPSModeState state) {
    const bool on = state == kNoxaOpenSSLFIPSModeOn;
    // Only this call's failure should be reported.
    ERR_clear_error();
    // Asking for FIPS properties without the provider would leave no
    // provider able to serve any algorithm.
    const bool switched = (!on || fipsProviderLoaded()) && EVP_default_properties_enable_fips(nullptr, on ? 1 : 0) == 1;
    if (!switched) {
        log::error("NoxaEnableOpenSSLFIPSMode - FIPS_mode_set failed: 0x{:x}.", ERR_get_error());
        return false;
    }
    log::info("NoxaEnableOpenSSLFIPSMode - FIPS mode changed. Current FIPS state is: {}",
              EVP_default_properties_is_fips_enabled(nullptr) == 1 ? "ON" : "OFF");
    return true;
}

}  // namespace noxa
