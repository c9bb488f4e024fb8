#pragma once

#include <optional>
#include <string>

#include "viewer/sysinfo/SystemInfoRecords.h"

namespace viewer {

// One command of the services and processes tables: the name the agent
// knows it by (or the name of a monitoring check, which never reaches the
// agent) and the status a service row shows while it runs. A fresh object
// is made for every menu choice.
class NoxaSystemInfoCommand {
public:
    // The two commands that create monitoring checks instead of going to
    // the agent.
    static constexpr const char* kProcessCheck = "tovanproccheck";
    static constexpr const char* kServiceCheck = "tovansrvcheck";

    NoxaSystemInfoCommand(std::string name, std::optional<std::string> pendingAction)
        : name_(std::move(name)), pendingAction_(std::move(pendingAction)) {}
    virtual ~NoxaSystemInfoCommand() = default;

    const std::string& name() const { return name_; }
    const std::optional<std::string>& pendingAction() const { return pendingAction_; }

private:
    std::string name_;
    std::optional<std::string> pendingAction_;
};

// A command on one service. Its parameters name the service by `sn`, as
// the agent sent it: the text goes back to the same agent unchanged.
class NoxaSystemInfoServiceCommand : public NoxaSystemInfoCommand {
public:
    NoxaSystemInfoServiceCommand(std::string name, std::optional<std::string> pendingAction,
                                 std::optional<std::string> startMode = std::nullopt)
        : NoxaSystemInfoCommand(std::move(name), std::move(pendingAction)), startMode_(std::move(startMode)) {}

    virtual std::string parametersForService(const SystemInfoService& service) const;

private:
    std::optional<std::string> startMode_;
};

// A command on one process, named by its id `p`.
class NoxaSystemInfoProcessCommand : public NoxaSystemInfoCommand {
public:
    using NoxaSystemInfoCommand::NoxaSystemInfoCommand;
    virtual std::string parametersForProcess(const SystemInfoProcess& process) const;
};

class NoxaSystemInfoServiceCommandStart final : public NoxaSystemInfoServiceCommand {
public:
    NoxaSystemInfoServiceCommandStart() : NoxaSystemInfoServiceCommand("start_service", "Start Pending") {}
};

class NoxaSystemInfoServiceCommandStop final : public NoxaSystemInfoServiceCommand {
public:
    NoxaSystemInfoServiceCommandStop() : NoxaSystemInfoServiceCommand("stop_service", "Stop Pending") {}
};

// A restart first stops the service, so its row says so.
class NoxaSystemInfoServiceCommandRestart final : public NoxaSystemInfoServiceCommand {
public:
    NoxaSystemInfoServiceCommandRestart() : NoxaSystemInfoServiceCommand("restart_service", "Stop Pending") {}
};

class NoxaSystemInfoServiceCommandAutoStart final : public NoxaSystemInfoServiceCommand {
public:
    NoxaSystemInfoServiceCommandAutoStart()
        : NoxaSystemInfoServiceCommand("set_service_start_type", std::nullopt, "auto") {}
};

class NoxaSystemInfoServiceCommandManualStart final : public NoxaSystemInfoServiceCommand {
public:
    NoxaSystemInfoServiceCommandManualStart()
        : NoxaSystemInfoServiceCommand("set_service_start_type", std::nullopt, "manual") {}
};

class NoxaSystemInfoServiceCommandDisableStart final : public NoxaSystemInfoServiceCommand {
public:
    NoxaSystemInfoServiceCommandDisableStart()
        : NoxaSystemInfoServiceCommand("set_service_start_type", std::nullopt, "disabled") {}
};

class NoxaSystemInfoServiceCommandAutoDelayedStart final : public NoxaSystemInfoServiceCommand {
public:
    NoxaSystemInfoServiceCommandAutoDelayedStart()
        : NoxaSystemInfoServiceCommand("set_service_start_type", std::nullopt, "auto_delayed_start") {}
};

// A monitoring check of the service: its parameter is the display name.
class NoxaSystemInfoServiceCommandTovanCheck final : public NoxaSystemInfoServiceCommand {
public:
    NoxaSystemInfoServiceCommandTovanCheck() : NoxaSystemInfoServiceCommand(kServiceCheck, std::nullopt) {}
    std::string parametersForService(const SystemInfoService& service) const override {
        return service.n.value_or("");
    }
};

class NoxaSystemInfoProcessCommandKill final : public NoxaSystemInfoProcessCommand {
public:
    NoxaSystemInfoProcessCommandKill() : NoxaSystemInfoProcessCommand("kill", std::nullopt) {}
};

// A monitoring check of the process: its parameter is the process's name.
class NoxaSystemInfoProcessCommandTovanCheck final : public NoxaSystemInfoProcessCommand {
public:
    NoxaSystemInfoProcessCommandTovanCheck() : NoxaSystemInfoProcessCommand(kProcessCheck, std::nullopt) {}
    std::string parametersForProcess(const SystemInfoProcess& process) const override {
        return process.n.value_or("");
    }
};

}  // namespace viewer
