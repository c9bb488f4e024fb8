#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace console {

// The decisions of the uploader's settings windows, without a window.
namespace UploaderFormRules {

// The storage choice by pop-up index: 0 Amazon S3, 1 Azure, anything else
// the product's own cloud; each index's language key.
int64_t storageTypeForIndex(int64_t index);
const char* storageTitleKey(int64_t index);
bool showsAmazonPanel(int64_t index);
bool showsAzurePanel(int64_t index);

// The Amazon fields as typed.
struct AmazonFields {
    std::string region, bucket, accessKeyID, secretAccessKey;
};

// Why the form may not be saved, as a language key; none when it may. The
// Amazon fields are written as one "name=value;..." text, so a value with
// ";" or "=" would not read back, and a set without all four is not
// written at all: both are refused rather than lost. With Amazon chosen all
// four are needed; with Azure chosen the signature is.
std::optional<std::string> saveProblem(int64_t storageIndex, const AmazonFields& amazon,
                                       std::string_view azureSignature);

// The limit field's number: optional blanks and sign, then the leading
// digits; text that does not start with a number is 0. Clamped to the
// 64-bit range.
int64_t limitFromText(std::string_view text);

}  // namespace UploaderFormRules

}  // namespace console
