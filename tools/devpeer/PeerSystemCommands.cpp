/*
 * Answers only the system-command packet type and returns nothing for any other type. The answer
 * record is zero-filled; its first word is kSuccess when the command record reads, otherwise 0,
 * and in that case kInvalidParameter follows the status field. The optional line describes the
 * command by number, and for an account request it gives only the account field's length.
 */
#include "PeerSystemCommands.h"

#include "fixtures/admin/SystemCommandAgent.h"
#include "viewer/feature/SystemCommandRecord.h"

namespace devpeer {

namespace {

// What a Windows agent answers a record it cannot read.
constexpr uint32_t kInvalidParameter = 0x57;

}  // namespace

std::optional<noxa::Bytes> answerSystemCommand(uint32_t type, noxa::ByteView body, std::string* said) {
    using viewer::SystemCommandRecord;
    if (type != SystemCommandRecord::kPacketType) return std::nullopt;
    const auto command = fixtures::readSystemCommand(body);
    // The record is sized for a status plus an error, so unused words stay zero.
    noxa::Bytes answer(SystemCommandRecord::kAnswerWithErrorSize, 0);
    noxa::storeLE32(answer.data(), command ? SystemCommandRecord::kSuccess : 0);
    if (!command) noxa::storeLE32(answer.data() + SystemCommandRecord::kAnswerStatusSize, kInvalidParameter);
    if (said != nullptr) {
        if (!command) {
            *said = "the agent could not read a system command and answers failure";
        } else {
            *said = "the agent received system command " + std::to_string(command->command);
            if (command->command == SystemCommandRecord::kRequestAdminRemoteUser) {
                *said += " (administrator rights from the remote user)";
            } else if (command->command == SystemCommandRecord::kRequestAdminWithAccount) {
                *said += " (administrator rights with an account, " + std::to_string(command->length.value_or(0)) +
                         " characters)";
            }
            *said += " and answers success";
        }
    }
    return answer;
}

}  // namespace devpeer
