/*
 * Maps the storage pop-up's index to a storage type, title key and panel visibility. It decides
 * whether the settings form may be saved and parses the limit field. None of the functions keeps
 * state; each works only on the values passed in.
 */
#include "console/uploader/UploaderFormRules.h"

#include <limits>

#include "console/uploader/NoxaVideoUploaderConfig.h"

namespace console::UploaderFormRules {

int64_t storageTypeForIndex(int64_t index) {
    if (index == 0) return NoxaVideoUploaderConfig::kAmazonS3;
    if (index == 1) return NoxaVideoUploaderConfig::kAzure;
    return NoxaVideoUploaderConfig::kSteerwell;
}

const char* storageTitleKey(int64_t index) {
    if (index == 0) return "UPLOADER_SN_AMAZON_S3";
    if (index == 1) return "UPLOADER_SN_AZURE_BLOB_STORAGE";
    return "UPLOADER_SN_LOCAL_NESK_CLOUD";
}

bool showsAmazonPanel(int64_t index) { return index == 0; }
bool showsAzurePanel(int64_t index) { return index == 1; }

std::optional<std::string> saveProblem(int64_t storageIndex, const AmazonFields& amazon,
                                       std::string_view azureSignature) {
    const std::string* fields[] = {&amazon.region, &amazon.bucket, &amazon.accessKeyID, &amazon.secretAccessKey};
    size_t filled = 0;
    for (const std::string* field : fields) {
        // The ";" and "=" check runs on every field, whatever storage is chosen, before any
        // counting.
        if (field->find_first_of(";=") != std::string::npos) return "UPLOADER_AMAZON_FORBIDDEN_CHARACTERS";
        if (!field->empty()) ++filled;
    }
    // Any filled Amazon field demands all four, even with Azure chosen: Azure with only a bucket
    // typed answers UPLOADER_AMAZON_INCOMPLETE.
    if (showsAmazonPanel(storageIndex) || filled != 0) {
        if (filled != 4) return "UPLOADER_AMAZON_INCOMPLETE";
    }
    if (showsAzurePanel(storageIndex) && azureSignature.empty()) return "UPLOADER_AZURE_MISSING";
    return std::nullopt;
}

int64_t limitFromText(std::string_view text) {
    size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
    uint64_t value = 0;
    constexpr uint64_t kCap = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        const auto digit = static_cast<uint64_t>(text[at] - '0');
        // The check runs before multiplying, so value * 10 + digit never passes kCap.
        // "9223372036854775807" reads whole. "9223372036854775808" fails at its last digit, since
        // (kCap - 8) / 10 is 922337203685477579, and clamps to kCap; any later digits are ignored.
        if (value > (kCap - digit) / 10) {
            value = kCap;
            break;
        }
        value = value * 10 + digit;
    }
    return negative ? -static_cast<int64_t>(value) : static_cast<int64_t>(value);
}

}  // namespace console::UploaderFormRules
