#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "noxautils/ByteOrder.h"
#include "noxautils/Bytes.h"
#include "noxautils/security/SecretBytes.h"
#include "noxautils/security/VuCRC32.h"
#include "noxautils/strings/TextEncoding.h"

namespace viewer {

// The record of a remote system command, the whole body of one session
// packet 8. Every sender of system commands builds it here.
//
//   offset  width  field
//   0       u32    command code (little-endian, like every field)
//   4       u8     force-close flag, 0 or 1
//   5       3      reserved, zero
//   8       u32    VuCRC32 of the whole record, taken with this field zero
//   -- the extended form goes on --
//   12      u32    n, the text's length in bytes
//   16      n      the text in Windows-1252, no terminating zero
//
// The agent answers with a packet 8 of its own: a u32 status (1 success),
// in an 8-byte answer followed by a u32 error code.
struct SystemCommandRecord {
    static constexpr uint32_t kPacketType = 8;

    static constexpr size_t kForceCloseOffset = 4;
    static constexpr size_t kChecksumOffset = 8;
    static constexpr size_t kBasicSize = 12;
    static constexpr size_t kLengthOffset = 12;
    static constexpr size_t kExtendedHeaderSize = 16;

    // The command codes.
    static constexpr uint32_t kRestartAndReconnect = 1;
    static constexpr uint32_t kShutdown = 2;
    static constexpr uint32_t kCtrlAltDel = 3;
    static constexpr uint32_t kRequestAdminRemoteUser = 4;
    static constexpr uint32_t kRestartSafeMode = 5;
    static constexpr uint32_t kAddToMyPCs = 6;
    static constexpr uint32_t kRequestAdminWithAccount = 7;
    static constexpr uint32_t kLockWorkstation = 10;
    static constexpr uint32_t kMonitorPower = 11;
    static constexpr uint32_t kEmergencyRestart = 13;
    static constexpr uint32_t kPrintingOn = 16;
    static constexpr uint32_t kPrintingOff = 17;
    static constexpr uint32_t kInjectCredentials = 20;
    static constexpr uint32_t kProblemReport = 22;

    // The texts of the monitor-power command.
    static constexpr const char* kTurnOff = "<TURNOFF/>";
    static constexpr const char* kTurnOn = "<TURNON/>";

    // The 12-byte record: code, force-close byte, reserved bytes, checksum.
    static noxa::Bytes basic(uint32_t code, bool forceClose = false) {
        noxa::Bytes record(kBasicSize, 0);
        noxa::storeLE32(record.data(), code);
        record[kForceCloseOffset] = forceClose ? 1 : 0;
        seal(record);
        return record;
    }

    // The 16 + n byte record. A text that Windows-1252 cannot hold goes as
    // no text (n = 0) rather than as bytes the agent would misread.
    static noxa::Bytes extended(uint32_t code, const std::string& text, bool forceClose = false) {
        // The text may carry a password: its encoded copy is wiped.
        const noxa::SecretBytes encoded{
            noxa::encodeText(text, noxa::TextEncoding::WindowsCP1252).value_or(noxa::Bytes())};
        noxa::Bytes record(kExtendedHeaderSize, 0);
        noxa::storeLE32(record.data(), code);
        record[kForceCloseOffset] = forceClose ? 1 : 0;
        noxa::storeLE32(record.data() + kLengthOffset, static_cast<uint32_t>(encoded.size()));
        record.insert(record.end(), encoded.begin(), encoded.end());
        seal(record);
        return record;
    }

    // The text of the administrator-rights request with an account. The
    // agent reads the user name and password exactly as they stand between
    // the tags: they go in as typed, with no escaping and no trimming, or
    // it would try another account than the technician gave. The text is
    // built in one buffer, reserved up front, so that the password leaves
    // no copy behind in a freed temporary: the caller wipes the one result.
    static std::string adminAccountText(std::string_view username, std::string_view password) {
        std::string text;
        text.reserve(kAdminAccountMarkupSize + username.size() + password.size());
        text += "<USERNAME>";
        text += username;
        text += "</USERNAME><PASSWORD>";
        text += password;
        text += "</PASSWORD>";
        return text;
    }
    // The markup around the two texts, in characters.
    static constexpr size_t kAdminAccountMarkupSize = 42;

    // The agent's answer: its status, and the error code that an 8-byte
    // answer carries after it. Bytes past the eighth are not read.
    static constexpr uint32_t kSuccess = 1;
    static constexpr size_t kAnswerStatusSize = 4;
    static constexpr size_t kAnswerWithErrorSize = 8;
    struct Answer {
        uint32_t status = 0;
        std::optional<uint32_t> errorCode;
        bool success() const { return status == kSuccess; }
    };
    // None for an answer too short to hold its status.
    static std::optional<Answer> readAnswer(noxa::ByteView data) {
        if (data.size() < kAnswerStatusSize) return std::nullopt;
        Answer answer;
        answer.status = noxa::loadLE32(data.data());
        if (data.size() == kAnswerWithErrorSize) answer.errorCode = noxa::loadLE32(data.data() + kAnswerStatusSize);
        return answer;
    }

private:
    static void seal(noxa::Bytes& record) {
        noxa::storeLE32(record.data() + kChecksumOffset, 0);
        noxa::storeLE32(record.data() + kChecksumOffset, noxa::VuCRC32::CRC32(record));
    }
};

}  // namespace viewer
