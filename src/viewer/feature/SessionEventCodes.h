#pragma once

#include <cstdint>

// The codes of the session events that the viewer records for the back end
// ("ct" of an event). One table for the whole viewer: a feature adds its
// events with these names, never with bare numbers. The codes are grouped
// in families by feature; the back end knows them by number, so a code
// never changes once it is in use.
namespace viewer::SessionEventCodes {

// The session itself.
inline constexpr uint32_t SESSION_START = 1;
inline constexpr uint32_t SESSION_END = 2;
// Text: "VIEWER MAC v.<viewer> | AGENT_<platform> v. <agent>".
inline constexpr uint32_t SESSION_VERSIONS = 10;
inline constexpr uint32_t CLOSE_COUNTDOWN_ENDED = 11;
inline constexpr uint32_t CLOSE_COUNTDOWN_STARTED = 12;

// Chat and tabs.
inline constexpr uint32_t CHAT_START = 100;
inline constexpr uint32_t REMOTE_DESKTOP_TAB_LEFT = 101;
inline constexpr uint32_t CHAT_MESSAGE_SENT = 102;
inline constexpr uint32_t CHAT_MESSAGE_FROM_REMOTE_USER = 103;
inline constexpr uint32_t CHAT_MESSAGE_FROM_TECHNICIAN = 104;

// File transfer. Renames and moves carry "<from>..</from><to>..</to>".
inline constexpr uint32_t FTP_START = 200;
inline constexpr uint32_t SYSTEM_INFO_TAB_LEFT = 201;
inline constexpr uint32_t FTP_SEND_FILE_START = 202;
inline constexpr uint32_t FTP_SEND_FILE_END = 203;
inline constexpr uint32_t FTP_GET_FILE_START = 204;
inline constexpr uint32_t FTP_GET_FILE_END = 205;
inline constexpr uint32_t FTP_FOLDER_CREATED = 206;
inline constexpr uint32_t FTP_FILE_RENAMED = 207;
inline constexpr uint32_t FTP_FOLDER_DELETED = 208;
inline constexpr uint32_t FTP_FILE_DELETED = 209;
inline constexpr uint32_t FTP_FOLDER_RENAMED = 210;
inline constexpr uint32_t FTP_FILE_MOVED = 213;
inline constexpr uint32_t FTP_FOLDER_MOVED = 214;

// Remote desktop, remote power and recording.
inline constexpr uint32_t REMOTE_DESKTOP_RESUMED = 300;
inline constexpr uint32_t REMOTE_DESKTOP_SUSPENDED = 301;
inline constexpr uint32_t REMOTE_RESTART = 302;
inline constexpr uint32_t REMOTE_RESTART_SAFE_MODE = 303;
inline constexpr uint32_t REMOTE_SHUTDOWN = 304;
inline constexpr uint32_t RECORDING_STARTED = 310;
inline constexpr uint32_t RECORDING_STOPPED = 311;

// Text: the viewer's product title and version.
inline constexpr uint32_t VIEWER_TITLE = 400;
// Text: system information that came over the chat channel.
inline constexpr uint32_t CHAT_SYSTEM_INFO = 512;

// Connection figures of the session's start.
// Text: "P2P TCP | <cipher>" or "GW TCP <-> TCP | <cipher>"; int: ms.
inline constexpr uint32_t CONNECTION_KIND = 802;
inline constexpr uint32_t PROMPT_TIME = 804;
// Int: ms, 0 below one second.
inline constexpr uint32_t USER_ACCEPT_TIME = 805;

// Posted when nothing else happened for the configured number of ticks.
inline constexpr uint32_t NULL_EVENT = 1024;

// System information and registry tabs.
inline constexpr uint32_t SYSTEM_INFO_TAB_PRESSED = 1280;
inline constexpr uint32_t SYSTEM_INFO_ACTION = 1281;
inline constexpr uint32_t REGISTRY_TAB_LEFT = 1282;

// Remote command line.
inline constexpr uint32_t COMMAND_LINE_OPENED = 1536;
inline constexpr uint32_t COMMAND_LINE_SENT = 1537;
inline constexpr uint32_t SCRIPT_SENT = 1538;

// Voice.
inline constexpr uint32_t VOICE_CALL_OPENED = 2048;
inline constexpr uint32_t VOICE_CALL_CLOSED = 2049;

// What the remote user blocked and unblocked.
inline constexpr uint32_t REMOTE_DESKTOP_BLOCKED = 4096;
inline constexpr uint32_t REMOTE_DESKTOP_UNBLOCKED = 4097;
inline constexpr uint32_t FILE_TRANSFER_BLOCKED = 4098;
inline constexpr uint32_t FILE_TRANSFER_UNBLOCKED = 4099;
inline constexpr uint32_t COMMAND_LINE_BLOCKED = 4100;
inline constexpr uint32_t COMMAND_LINE_UNBLOCKED = 4101;
inline constexpr uint32_t SYSTEM_INFO_BLOCKED = 4102;
inline constexpr uint32_t SYSTEM_INFO_UNBLOCKED = 4103;
inline constexpr uint32_t RECORDING_BLOCKED = 4104;
inline constexpr uint32_t RECORDING_UNBLOCKED = 4105;
inline constexpr uint32_t REGISTRY_BLOCKED = 4114;
inline constexpr uint32_t REGISTRY_UNBLOCKED = 4115;

// Text: the statistics record; only while the back end asks for them.
inline constexpr uint32_t NETWORK_STATISTICS = 4353;

// Session inactivity.
inline constexpr uint32_t MIVO_EVENT_SESSION_IDLE_TIMEOUT_REACHED = 4609;
inline constexpr uint32_t MIVO_EVENT_SESSION_IDLE_TIMEOUT_CANCELED_BY_TECH = 4610;
inline constexpr uint32_t MIVO_EVENT_SESSION_IDLE_TIMEOUT_ENDED_BY_TECH = 4611;
inline constexpr uint32_t MIVO_EVENT_SESSION_IDLE_TIMEOUT_EXPIRED = 4612;

// Timings of the session's start, int: ms.
inline constexpr uint32_t SERVER_LOOKUP_TIME = 4700;
inline constexpr uint32_t QUERY_TIME = 4701;
inline constexpr uint32_t TCP_CONNECTION_TIME = 4702;
inline constexpr uint32_t AGENT_CONNECTION_TIME = 4703;
inline constexpr uint32_t HELLO_TIME = 4704;
inline constexpr uint32_t STAGE1_TIME = 4705;
inline constexpr uint32_t STAGE2_TIME = 4706;
inline constexpr uint32_t SESSION_START_TIME = 4707;
inline constexpr uint32_t CLIENT_READY_TIME = 4708;
inline constexpr uint32_t FIRST_IMAGE_TIME = 4709;
// Text: the quality record; int: the index rounded; double: the index.
inline constexpr uint32_t CONNECTION_QUALITY_INDEX = 4710;
// Text: a JSON object of the transfer; int: bytes; double: speed.
inline constexpr uint32_t MIVO_EVENT_FTP_SEND_FILE_PERF_DATA = 4711;
inline constexpr uint32_t MIVO_EVENT_FTP_RECEIVE_FILE_PERF_DATA = 4712;
inline constexpr uint32_t LOCAL_MONITORS = 4713;
inline constexpr uint32_t REMOTE_MONITORS = 4714;

inline constexpr uint32_t QUICK_DASHBOARD_INFO = 4800;

// Remote printing.
inline constexpr uint32_t REMOTE_PRINTING_ENABLED = 4865;
inline constexpr uint32_t REMOTE_PRINTING_DISABLED = 4866;

// Remote screen and monitors.
// Text: the reason, or "RESUME"; int: the image format.
inline constexpr uint32_t IMAGE_FORMAT_CHANGE = 5120;
inline constexpr uint32_t MONITORS_WINDOW_SHOWN = 5121;
inline constexpr uint32_t MONITORS_WINDOW_DISMISSED = 5122;
inline constexpr uint32_t REMOTE_MONITORS_COUNT = 5123;
inline constexpr uint32_t REMOTE_MONITOR_SWITCHED = 5124;
inline constexpr uint32_t FULL_SCREEN_ENTERED = 5125;
inline constexpr uint32_t FULL_SCREEN_LEFT = 5126;

// Remote registry. Texts "<root>..</root><key>..</key>[<value>..</value>]".
inline constexpr uint32_t REGISTRY_READY = 5888;
inline constexpr uint32_t REGISTRY_ANSWER = 5889;
inline constexpr uint32_t REGISTRY_KEY_RENAMED = 5890;
inline constexpr uint32_t REGISTRY_VALUE_RENAMED = 5891;
inline constexpr uint32_t REGISTRY_KEY_REMOVED = 5892;
inline constexpr uint32_t REGISTRY_VALUE_REMOVED = 5893;
inline constexpr uint32_t REGISTRY_KEY_CREATED = 5894;
inline constexpr uint32_t REGISTRY_VALUE_CREATED = 5895;
inline constexpr uint32_t REGISTRY_VALUE_MODIFIED = 5896;

// Text: the remote user's log-in name.
inline constexpr uint32_t REMOTE_USER_LOGGED_IN = 6144;

// Password manager.
inline constexpr uint32_t PASSWORD_PROVIDER_LOADED = 6480;
inline constexpr uint32_t PASSWORD_PROVIDER_UNLOADED = 6481;
inline constexpr uint32_t PASSWORD_PICKER_SHOWN = 12288;
inline constexpr uint32_t PASSWORD_USERNAME_COPIED = 12289;
inline constexpr uint32_t PASSWORD_COPIED = 12290;
inline constexpr uint32_t PASSWORD_VIEWED = 12291;
inline constexpr uint32_t CREDENTIALS_INJECTED = 12292;

}  // namespace viewer::SessionEventCodes
