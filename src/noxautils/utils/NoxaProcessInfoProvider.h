#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace noxa {

// One running process, every field a text ready to be shown and sorted.
struct NoxaProcessInfo {
    explicit NoxaProcessInfo(pid_t pid) : pid(std::to_string(pid)) {}
    explicit NoxaProcessInfo(std::string pidText) : pid(std::move(pidText)) {}

    std::string pid;
    // The kernel's short command name.
    std::string processName;
    // 0 to 31, 31 the highest.
    std::string priority;
    // Percent of one processor over the process's life, capped at "100".
    std::string cpu;
    // Resident memory in KiB.
    std::string mem;
    // Whole percent of the physical memory.
    std::string memPct;
    // The real user's name.
    std::string user;
};

// The running processes, read from /proc.
//
// Thread safety: stateless; may be called from any thread.
class NoxaProcessInfoProvider {
public:
    // Every process with `pid` and `processName`, highest id first.
    static std::vector<NoxaProcessInfo> runningProcessesList();
    // The same with every field filled.
    static std::vector<NoxaProcessInfo> runningProcessesListFullInfo();
    static std::vector<NoxaProcessInfo> runningProcessesListFullInfo(bool fullInfo);

    // The 0..31 scale (31 highest) from the kernel's priority, on which 0
    // is the highest and 39 the lowest of ordinary processes.
    static std::string priorityText(long kernelPriority);
    // A processor share as the process listing prints it, capped at "100".
    static std::string cpuText(double percent);
};

}  // namespace noxa
