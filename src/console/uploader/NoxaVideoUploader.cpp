/*
 * Runs the separate uploader tool as a child process and talks to it over a local link with a
 * random name. start builds the link server first and then spawns the tool with that name. The
 * server's connection thread marks the link up; after that, the main-queue keep-alive timer, pause
 * and resume send through the server under sendLock_. The tool's exit or the link dropping stops
 * the keep-alive, and stop or the destructor interrupts the tool. The static credential tests
 * spawn a one-shot run of the tool and report its exit code once.
 */
#include "console/uploader/NoxaVideoUploader.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "console/uploader/NoxaIPCServer.h"
#include "console/uploader/NoxaVideoUploaderConfig.h"
#include "noxautils/config/Configuration.h"
#include "noxautils/log/Log.h"
#include "noxautils/security/RandomText.h"
#include "platform/ChildProcess.h"
#include "platform/MainQueue.h"

namespace console {

namespace fs = std::filesystem;
namespace log = noxa::log;

namespace {

// A write to a vanished tool must fail, not end the console.
void ignoreSigpipe() {
    static std::once_flag once;
    std::call_once(once, [] { ::signal(SIGPIPE, SIG_IGN); });
}

bool isExecutableFile(const std::string& program) {
    std::error_code error;
    // The error_code overload turns a missing path into false instead of an exception, and an
    // empty program is refused before any filesystem call.
    return !program.empty() && fs::is_regular_file(program, error) && ::access(program.c_str(), X_OK) == 0;
}

}  // namespace

std::shared_ptr<NoxaVideoUploader> NoxaVideoUploader::create(std::string logsFolder, std::string configPath,
                                                             std::string program) {
    // Plain new is used because the constructor is private. The object must live in a shared_ptr,
    // since weak_from_this in launchIPC and launchUploader would otherwise give an empty pointer
    // and no callback would reach it.
    return std::shared_ptr<NoxaVideoUploader>(
        new NoxaVideoUploader(std::move(logsFolder), std::move(configPath), std::move(program)));
}

NoxaVideoUploader::NoxaVideoUploader(std::string logsFolder, std::string configPath, std::string program)
    : logsFolder_(std::move(logsFolder)),
      configPath_(std::move(configPath)),
      program_(program.empty() ? uploaderAppPath() : std::move(program)) {}

NoxaVideoUploader::~NoxaVideoUploader() {
    stop();
    {
        std::lock_guard lock(sendLock_);
        // Clearing the flag under the lock means any pause, resume or keep-alive that takes the
        // lock afterwards sends nothing to the server about to be destroyed.
        linkUp_ = false;
    }
    // The connection thread ends before the link goes.
    ipcServer_.reset();
}

std::string NoxaVideoUploader::uploaderAppPath() {
    if (std::string configured = noxa::Configuration::shared().get("uploader.program"); !configured.empty()) {
        return configured;
    }
    std::error_code failure;
    // Example: for /opt/farlink/bin/console the prefix is /opt/farlink and the result is
    // /opt/farlink/libexec/farlink/neskuploader. When the link can't be read, the prefix is /usr.
    const fs::path self = fs::read_symlink("/proc/self/exe", failure);
    const fs::path prefix = failure ? fs::path("/usr") : self.parent_path().parent_path();
    return (prefix / "libexec/farlink/neskuploader").string();
}

std::string NoxaVideoUploader::makePipeName() { return "neskuploader_" + noxa::randomStringOfLen(64); }

std::vector<std::string> NoxaVideoUploader::arguments(const std::string& pipeName) const {
    return {"--configpath", configPath_, "--logpath", logsFolder_, "--pn", pipeName, "--prod", "st"};
}

bool NoxaVideoUploader::running() const { return uploaderApp_ && !uploaderApp_->isTerminated(); }

int NoxaVideoUploader::toolPid() const { return running() ? uploaderApp_->pid() : 0; }

bool NoxaVideoUploader::linkConnected() const { return linkUp_ && ipcServer_ && ipcServer_->connected(); }

void NoxaVideoUploader::start() {
    if (!isExecutableFile(program_)) {
        log::error("NoxaVideoUploader - The uploader tool {} is missing or not executable; the uploader stays off",
                   program_);
        return;
    }
    ignoreSigpipe();
    launchUploader(launchIPC());
}

std::string NoxaVideoUploader::launchIPC() {
    pipeName_ = makePipeName();
    // A null server still leaves the name returned below, so the tool is started anyway. linkUp_
    // then never turns true and nothing is ever sent.
    ipcServer_ = NoxaIPCServer::initWithPipe(pipeName_);
    if (ipcServer_) {
        std::weak_ptr<NoxaVideoUploader> weakSelf = weak_from_this();
        // The server's own pointer: the member is emptied before the server
        // (and with it this thread) is stopped.
        NoxaIPCServer* server = ipcServer_.get();
        // The connect callback runs on the connection thread, which the destructor ends first. The
        // disconnect callback instead hops to the main queue, where stopKeepAlive runs, and checks
        // weakSelf there because the uploader may be gone by the time the queued job runs. With no
        // current queue, the notice is dropped and the timer keeps running.
        ipcServer_->start([this, server] { toolConnected(*server); },
                          [weakSelf] {
                              const auto queue = platform::MainQueue::current();
                              if (!queue) return;
                              queue->async([weakSelf] {
                                  if (auto self = weakSelf.lock()) self->stopKeepAlive("the link is down");
                              });
                          });
    }
    return pipeName_;
}

void NoxaVideoUploader::toolConnected(NoxaIPCServer& server) {
    // Runs on the connection thread, which the destructor joins before this
    // object goes. A pause decided before the tool came is told now.
    std::lock_guard lock(sendLock_);
    linkUp_ = true;
    if (paused_) server.sendPacket(kPauseType);
}

void NoxaVideoUploader::launchUploader(const std::string& pipeName) {
    std::error_code folderError;
    // The config folder must exist before the tool starts. If it can't be made, no tool and no
    // timer start, though the link server from launchIPC stays up.
    fs::create_directories(configPath_, folderError);
    if (folderError) {
        log::info("Can't create folder for config path: {}", folderError.message());
        return;
    }
    std::weak_ptr<NoxaVideoUploader> weakSelf = weak_from_this();
    std::string error;
    uploaderApp_ = platform::ChildProcess::spawn(
        program_, arguments(pipeName), platform::ChildProcess::currentEnvironment(),
        [weakSelf](platform::ChildProcess& child) {
            log::info("NoxaVideoUploader - The uploader tool ended (status {})", child.waitStatus());
            if (auto self = weakSelf.lock()) self->stopKeepAlive("the tool ended");
        },
        error);
    if (!uploaderApp_) {
        log::error("NoxaVideoUploader - Can't start the uploader tool: {}", error);
        return;
    }
    log::info("NoxaVideoUploader - Started the uploader tool {} (process {})", program_, uploaderApp_->pid());
    keepAliveTimer_ = platform::MainQueue::shared().every(kKeepAliveInterval, [weakSelf] {
        if (auto self = weakSelf.lock()) self->keepAlive();
    });
}

void NoxaVideoUploader::keepAlive() {
    std::lock_guard lock(sendLock_);
    // Taking sendLock_ keeps a keep-alive from interleaving with a pause or resume packet on the
    // same link.
    if (linkUp_) ipcServer_->sendKeepAlivePacket();
}

void NoxaVideoUploader::stopKeepAlive(const char* reason) {
    if (!keepAliveTimer_.isValid()) return;
    log::info("NoxaVideoUploader - Keep-alive stopped: {}", reason);
    keepAliveTimer_.cancel();
}

void NoxaVideoUploader::pause() {
    std::lock_guard lock(sendLock_);
    // Repeated pauses send nothing. paused_ changes even while the link is down, so toolConnected
    // can tell the tool once it connects.
    if (paused_) return;
    paused_ = true;
    if (linkUp_) ipcServer_->sendPacket(kPauseType);
}

void NoxaVideoUploader::resume() {
    std::lock_guard lock(sendLock_);
    // A resume before the link is up only clears the flag, so the tool is never told of the
    // earlier pause either.
    if (!paused_) return;
    paused_ = false;
    if (linkUp_) ipcServer_->sendPacket(kResumeType);
}

void NoxaVideoUploader::stop() {
    keepAliveTimer_.cancel();
    keepAliveTimer_ = {};
    if (uploaderApp_) {
        uploaderApp_->sendSignal(SIGINT);
        uploaderApp_.reset();
    }
}

void NoxaVideoUploader::testCredentials(const std::string& pair, const std::string& option,
                                        TestCompletion completion, std::string program,
                                        std::chrono::steady_clock::duration limit) {
    if (program.empty()) program = uploaderAppPath();
    // Run is shared by the exit callback, the deadline and any queued jobs. done lets whichever
    // comes first report, so the completion runs at most once.
    struct Run {
        std::shared_ptr<platform::ChildProcess> child;
        platform::Timer deadline;
        TestCompletion completion;
        bool done = false;
        void finish(bool valid) {
            if (done) return;
            done = true;
            deadline.cancel();
            if (completion) completion(valid);
        }
    };
    auto run = std::make_shared<Run>();
    run->completion = std::move(completion);
    auto& queue = platform::MainQueue::shared();
    std::string error;
    ignoreSigpipe();
    run->child = platform::ChildProcess::spawn(
        program, {option, pair}, platform::ChildProcess::currentEnvironment(),
        [run](platform::ChildProcess& child) {
            const int status = child.waitStatus();
            // Valid only for a normal exit with code 0. A negative status, death by a signal
            // (including the deadline's SIGKILL) or any other exit code gives false.
            run->finish(status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0);
            // run holds the child and this callback holds run. The reset is posted to the main
            // queue rather than done inside the child's own callback, and drops that hold once the
            // tool has ended.
            platform::MainQueue::shared().async([run] { run->child.reset(); });
        },
        error);
    if (!run->child) {
        log::error("NoxaVideoUploader - Can't start the credential test: {}", error);
        // Posted rather than called, so the completion never runs before testCredentials has
        // returned.
        queue.async([run] { run->finish(false); });
        return;
    }
    // Example: with the default 30 s limit, a tool still running at 30 s is killed and reports
    // false. Its later exit finds done set and reports nothing.
    run->deadline = queue.after(limit, [run] {
        if (run->done) return;
        log::error("NoxaVideoUploader - The credential test did not end in time; the tool is stopped");
        if (run->child) run->child->sendSignal(SIGKILL);
        run->finish(false);
    });
}

void NoxaVideoUploader::testAzureCredentials(const NoxaVideoUploaderConfig& config, TestCompletion completion,
                                             std::string program) {
    testCredentials(config.azureCredentialsPair(), "--test-azure", std::move(completion), std::move(program));
}

void NoxaVideoUploader::testAWSCredentials(const NoxaVideoUploaderConfig& config, TestCompletion completion,
                                           std::string program) {
    // With any of the four Amazon fields empty, the connection text is empty, and what gets tested
    // is the enciphered empty string.
    testCredentials(config.awsCredentialsPair(), "--test-aws", std::move(completion), std::move(program));
}

}  // namespace console
