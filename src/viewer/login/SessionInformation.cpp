/*
 * Reads the agent's session information text through one table that maps each tag name to a member
 * pointer; the variant type of that pointer decides how the tag is read and where its value goes.
 * applySessionInformation walks the table inside the session's agent-record update. Flags, facts
 * and permissions land in that record. Capabilities, salts, keys and round counts land in the
 * returned SessionInformation. After the update, the launch flavour decides whether credential
 * injection stays offered.
 */
#include "viewer/login/SessionInformation.h"

#include <type_traits>
#include <variant>

#include "noxautils/log/Log.h"
#include "noxautils/strings/Base64.h"
#include "noxautils/xml/VuSimpleXML.h"

namespace viewer {

namespace log = noxa::log;
using noxa::VuSimpleXML;

namespace {

// Where a tag's value goes. The kind of the tag follows from it: a flag for
// a bool, a text for a string, a number for an integer, base64 for bytes.
using Target = std::variant<bool AgentValues::*,                        // flag of the agent's record
                            OptionalText AgentValues::*,                   // text of the agent's record
                            bool SessionPermissions::*,                    // permission
                            bool AgentCapabilities::*,                     // capability
                            std::optional<noxa::Bytes> AgentCapabilities::*,  // base64 key
                            bool SessionInformation::*,
                            std::string SessionInformation::*,
                            int32_t SessionInformation::*>;

// What an absent tag does: clear the destination (false, "", 0, no bytes),
// or keep the value it had.
enum class Absent { Clear, Keep };

// One table row. Rows that don't name an Absent value clear their destination, so only rows marked
// Keep hold on to a previous value.
struct InfoTag {
    std::string_view tag;
    Target target;
    Absent absent = Absent::Clear;
};

using S = AgentValues;
using P = SessionPermissions;
using C = AgentCapabilities;
using I = SessionInformation;

// In the order the agent's text is read.
const InfoTag kInfoTags[] = {
    {"is_mac", &I::is_mac},
    {"is_linux", &I::is_linux},
    {"computername", &S::ComputerName, Absent::Keep},
    {"supports_chat_peer_xml_msgs", &S::ClientSupportsChatPeerXMLMsgs},
    {"supports_bitmap_cache", &I::SupportsBitmapCache},
    {"supports_unicode_keyb_events", &S::ClientSupportsKeyboardMapping},
    {"supports_true_color", &C::SupportsTrueColor},
    {"supports_image_flow_control", &I::SupportsImageFlowControl},
    {"aes_supported", &I::AESSupported},
    {"aes_key_size", &I::AESKeySize, Absent::Keep},
    {"aes_hmac_supported", &I::aes_hmac_supported, Absent::Keep},
    {"credential_injection_key", &C::passwordManagerSecret},
    {"supports_credential_injection", &C::isPasswordManagerSupported},
    {"supports_extended_clipboard_formats", &C::agentSupportsCopyPaste},
    {"disable_show_remote_cursor", &P::DisableShowRemoteCursor},
    {"server_supports_voip", &C::SupportsVoIP},
    {"supports_video_chat", &C::SupportsVideoChat},
    {"supports_remote_audio", &C::SupportsRemoteAudio},
    {"remote_audio_missing_black_hole_driver", &C::MissingAudioCaptureDriver},
    {"supports_monitor_preview", &S::SupportsMonitorPreview},
    {"ass", &I::agentSigningSalt},
    {"vss", &I::viewerSigningSalt},
    {"supports_diffie_hellman_key_exchange", &S::serverSupportsDiffieHellmanKeyExchange},
    {"supported_diffie_hellman_curves", &S::serverSupportedDiffieHellmanCurves},
    {"agent_enc_key_dhkx_agent_pk", &I::agentEncKeyDHKXAgentPK},
    {"agent_enc_key_deriv_rounds", &I::agentEncKeyDerivRounds},
    {"viewer_enc_key_dhkx_agent_pk", &I::viewerEncKeyDHKXAgentPK},
    {"viewer_enc_key_deriv_rounds", &I::viewerEncKeyDerivRounds},
    {"disable_restart_shutdown", &P::DisableRestartShutdown},
    {"disable_port_forward", &P::DisablePortForward},
    {"disable_file_transfer", &P::DisableFileTranfer},
    {"disable_system_info_system_health", &P::DisableSystemHealth},
    {"disable_system_info_drivers", &P::DisableSystemInfoDrivers},
    {"disable_system_info_startup", &P::DisableSystemInfoStartup},
    {"disable_system_info_interactive_user", &P::DisableSystemInfoInteractiveUser},
    {"disable_system_info_events", &P::DisableSystemInfoEvents},
    {"disable_system_info_windows_updates", &P::DisableSystemInfoWindowsUpdates},
    {"disable_system_info", &P::DisableSystemInfoAccess, Absent::Keep},
    {"disable_safe_restart_reconnect", &P::DisableSafeRestartReconnect},
    {"disable_safe_restart_reconnect_with_autologon", &P::DisableSafeRestartReconnectWithAutologon},
    {"disable_system_shell_powershell", &P::DisableSystemShellPowerShell, Absent::Keep},
    {"disable_voip", &P::DisableVoIP},
    {"disable_video_chat", &P::DisableVideoChat},
    {"disable_remote_audio", &P::DisableRemoteAudio},
    {"disable_blank_screen", &P::DisableBlankScreen, Absent::Keep},
    {"disable_multimonitor_support", &P::DisableMultiMonitorSupport},
    {"supports_remote_printing", &S::SupportsRemotePrinting},
    {"supports_enhanced_file_lists", &C::SupportsEnhancedFileLists},
    {"supports_reg_edit", &C::agentSupportsRegEdit},
    {"supports_clipboard_packet_split", &S::RemoteSupportsClipboardPacketSplit},
    {"supports_service_auto_delayed_start", &S::serverSupportsServiceAutoDelayedStart},
    {"server_has_encrypted_disk", &S::serverHasEncryptedDisk},
};

// The destinations of one reading.
struct Destinations {
    // The record being written inside updateAgent, and the result being built. Both references are
    // only valid for the duration of that callback.
    AgentValues& agent;
    SessionInformation& info;
};

// Reads one tag into its destination.
void readTag(std::string_view text, const InfoTag& row, Destinations& to) {
    const bool keep = row.absent == Absent::Keep;
    const auto flag = [&](bool& destination) {
        // The default passed is the destination's own current value for Keep rows, so an absent
        // tag writes back what was already there. Clear rows get false instead.
        VuSimpleXML::FindVariableBool(text, row.tag, destination, keep ? destination : false);
    };
    // std::visit dispatches on the member pointer's type. Each if constexpr branch compiles only
    // for its own alternative, and every one of the eight alternatives has a branch.
    std::visit(
        [&](auto field) {
            using Field = decltype(field);
            if constexpr (std::is_same_v<Field, bool AgentValues::*>) {
                flag(to.agent.*field);
            } else if constexpr (std::is_same_v<Field, OptionalText AgentValues::*>) {
                std::string value;
                // A found value is stored. An absent tag on a Clear row stores the "" default left
                // in value. An absent tag on a Keep row, such as computername, leaves the earlier
                // text.
                if (VuSimpleXML::FindVariableString(text, row.tag, value, "", false) || !keep) {
                    to.agent.*field = std::move(value);
                }
            } else if constexpr (std::is_same_v<Field, bool SessionPermissions::*>) {
                // Permissions were seeded from the session's current ones before the rows run. An
                // absent Clear permission therefore becomes false, while an absent Keep permission
                // keeps the session's value.
                flag(to.agent.permissions.*field);
            } else if constexpr (std::is_same_v<Field, bool AgentCapabilities::*>) {
                flag(to.info.capabilities.*field);
            } else if constexpr (std::is_same_v<Field, std::optional<noxa::Bytes> AgentCapabilities::*>) {
                std::string value;
                if (VuSimpleXML::FindVariableString(text, row.tag, value, "", false)) {
                    // A text that is not base64 decodes to nothing. An absent tag on a Clear row
                    // stores empty bytes instead, so "absent" and "malformed" stay
                    // distinguishable.
                    to.info.capabilities.*field = noxa::base64Decode(value, noxa::Base64Padding::Dash);
                } else if (!keep) {
                    to.info.capabilities.*field = noxa::Bytes{};
                }
            } else if constexpr (std::is_same_v<Field, bool SessionInformation::*>) {
                flag(to.info.*field);
            } else if constexpr (std::is_same_v<Field, std::string SessionInformation::*>) {
                std::string value;
                // Same rule as the agent texts, applied to the result's strings such as the
                // signing salts and public keys.
                if (VuSimpleXML::FindVariableString(text, row.tag, value, "", false) || !keep) {
                    to.info.*field = std::move(value);
                }
            } else if constexpr (std::is_same_v<Field, int32_t SessionInformation::*>) {
                int32_t& destination = to.info.*field;
                // In the result, Keep rows keep the fresh struct's defaults: an absent
                // aes_key_size leaves 0, exactly as Clear would.
                VuSimpleXML::FindVariableInt(text, row.tag, destination, keep ? destination : 0);
            }
        },
        row.target);
}

// Launch flavours whose sessions may inject credentials.
bool injectsCredentials(int64_t launchFlavour) { return launchFlavour == 1 || launchFlavour == 7; }

}  // namespace

SessionInformation applySessionInformation(std::string_view info, int64_t launchFlavour, ServerSessionData& session) {
    // Starts at the defaults, which are the values any Keep row writing into the result falls back
    // to.
    SessionInformation result;
    // The permissions the agent does not name stay as the session has them.
    const SessionPermissions current = session.permissions();
    session.updateAgent([&](AgentValues& agent) {
        // Set before the rows run, so Keep permission rows retain these values and Clear rows
        // overwrite them.
        agent.permissions = current;
        Destinations to{agent, result};
        // Every row is read against the whole text, in table order.
        for (const auto& row : kInfoTags) readTag(info, row, to);
        // Stamped inside the same update, after all permissions have been written.
        agent.permissionsStamp = session.nextStamp();
        if (result.is_mac == "true") agent.sessionType = 1;
        // Both flags "true" give sessionType 2, because the Linux check runs second. Neither flag
        // leaves the type untouched.
        if (result.is_linux == "true") agent.sessionType = 2;
    });
    // Logging happens after the update has been published, outside the callback.
    if (result.is_mac == "true") log::info("SessionInformation::applySessionInformation - Found MAC session flag");
    if (result.is_linux == "true") log::info("SessionInformation::applySessionInformation - Found LINUX session flag");
    // Only flavours 1 and 7 keep the flag the agent reported. Otherwise the flag is cleared, but
    // passwordManagerSecret stays as read.
    if (!injectsCredentials(launchFlavour)) result.capabilities.isPasswordManagerSupported = false;
    return result;
}

}  // namespace viewer
