#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Timer.h"

namespace platform {
class ChildProcess;
}

namespace console {

class NoxaIPCServer;
class NoxaVideoUploaderConfig;

// Drives the recordings uploader tool, a separate program: starts it with
// the configuration folder, the log folder and the name of a fresh local
// link, keeps the link alive with a keep-alive every 5 s, pauses the tool
// while viewer sessions run and resumes it when none runs, and interrupts
// it when the console quits. It also runs the tool briefly to test a set of
// cloud credentials.
//
// The messages on the link are the tool's whole protocol: keep-alive (type
// 1, "<req>" + 16 random letters and digits + "</req>"), resume (17, no
// data) and pause (18, no data), all with flags 2. What the tool sends is
// read and dropped.
//
// The tool's end is watched: when it ends, or the link leaves the connected
// state, the keep-alive stops with a log line. A missing tool leaves the
// uploader off.
//
// Threads: `start`, `stop`, the keep-alive and the tool's end run on the
// main queue. `pause` and `resume` may come from any thread: the paused
// flag and the messages it decides are guarded by one lock, which the
// connection thread also takes when it marks the link up and tells a late
// tool of a pause.
class NoxaVideoUploader : public std::enable_shared_from_this<NoxaVideoUploader> {
public:
    static constexpr uint32_t kResumeType = 17;
    static constexpr uint32_t kPauseType = 18;
    static constexpr std::chrono::seconds kKeepAliveInterval{5};
    static constexpr std::chrono::seconds kCredentialTestLimit{30};

    // Not started; `program` empty uses `uploaderAppPath`.
    static std::shared_ptr<NoxaVideoUploader> create(std::string logsFolder, std::string configPath,
                                                     std::string program = {});
    ~NoxaVideoUploader();

    // Makes the link, then starts the tool (the link's server side exists
    // before the tool looks for it). A missing tool: logged, nothing runs.
    void start();
    std::string launchIPC();
    void launchUploader(const std::string& pipeName);
    void keepAlive();
    void pause();
    void resume();
    void stop();

    bool paused() const { return paused_.load(); }
    bool running() const;
    // The tool's process id while it runs, else 0.
    int toolPid() const;
    bool linkConnected() const;
    bool keepAliveActive() const { return keepAliveTimer_.isValid(); }
    const std::string& pipeName() const { return pipeName_; }
    // The tool's arguments for `pipeName`, in order.
    std::vector<std::string> arguments(const std::string& pipeName) const;

    // "uploader.program" of the configuration, else
    // "<prefix>/libexec/farlink/neskuploader", the prefix being the folder
    // above the console program's own.
    static std::string uploaderAppPath();
    // Letters and digits.
    static std::string makePipeName();

    using TestCompletion = std::function<void(bool valid)>;
    // Runs the tool with `option` and `pair`; valid when it exits with 0.
    // After `limit` the tool is killed and the test reports invalid. The
    // completion runs once, on the main queue.
    static void testCredentials(const std::string& pair, const std::string& option, TestCompletion completion,
                                std::string program = {},
                                std::chrono::steady_clock::duration limit = kCredentialTestLimit);
    static void testAzureCredentials(const NoxaVideoUploaderConfig& config, TestCompletion completion,
                                     std::string program = {});
    static void testAWSCredentials(const NoxaVideoUploaderConfig& config, TestCompletion completion,
                                   std::string program = {});

private:
    NoxaVideoUploader(std::string logsFolder, std::string configPath, std::string program);
    void toolConnected(NoxaIPCServer& server);
    void stopKeepAlive(const char* reason);

    const std::string logsFolder_;
    const std::string configPath_;
    const std::string program_;
    std::string pipeName_;
    std::unique_ptr<NoxaIPCServer> ipcServer_;
    std::shared_ptr<platform::ChildProcess> uploaderApp_;
    platform::Timer keepAliveTimer_;
    std::mutex sendLock_;
    std::atomic<bool> paused_{false};
    // Set, under the lock, once the connection thread has seen the tool
    // connect; until then nothing is sent, and a pause is told then.
    std::atomic<bool> linkUp_{false};
};

}  // namespace console
