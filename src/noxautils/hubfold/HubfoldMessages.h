#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace noxa {

// The SOAP 1.1 session reports the management products' web services
// receive: one line of XML each, without white space between elements.
// Every value is XML-escaped: session and task ids come from the launch and
// the remote user's name from the agent.

// "remoteControlNoxaStartEndTimeSubmit": the start (isStart) or end of a
// remote-control session at `time`, written in local time.
std::string startEndTimeMessage(std::string_view sessionID, std::string_view taskID, bool isStart,
                                std::chrono::system_clock::time_point time);

// "recordRemoteUserName": the user logged in on the remote computer.
std::string remoteUserNameMessage(std::string_view sessionID, std::string_view remoteUserName);

// Local time with its offset from GMT, as 2024-03-05T14:07:09+01:00.
std::string startOrEndTimeText(std::chrono::system_clock::time_point time);

}  // namespace noxa
