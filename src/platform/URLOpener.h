#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform {

// The process-wide opener of addresses on the desktop: web pages in the
// browser, mail links in the mail program, file addresses in the file
// manager. The programs install the desktop's opener at start; tests
// install a `RecordingURLOpener`. Whether an address may be opened at all
// is the caller's decision.
//
// Thread safety: every member may be called from any thread.
class URLOpener {
public:
    // Called at most once when the address was not opened: at once when no
    // opener is installed, later on the main thread when the desktop has no
    // program that takes it.
    using NotOpened = std::function<void()>;
    using Opener = std::function<void(const std::string& url, NotOpened notOpened)>;

    // None removes the installed opener.
    static void install(Opener opener);
    // Hands the address to the installed opener; false when none is
    // installed (the address is then not opened, and `notOpened` runs at
    // once). The desktop may still turn it down later, through `notOpened`.
    static bool open(const std::string& url, NotOpened notOpened = nullptr);
};

// Keeps every address it is asked to open, for tests: a desktop that takes
// every address, or, once told to refuse, one without a program for any,
// which turns each down at once. Installs itself for its lifetime.
class RecordingURLOpener {
public:
    RecordingURLOpener();
    ~RecordingURLOpener();
    RecordingURLOpener(const RecordingURLOpener&) = delete;
    RecordingURLOpener& operator=(const RecordingURLOpener&) = delete;

    void refuseAll(bool refuse = true);
    // The addresses taken, and those turned down.
    std::vector<std::string> opened() const;
    std::vector<std::string> refused() const;

private:
    struct State {
        std::mutex mutex;
        bool refuse = false;
        std::vector<std::string> opened;
        std::vector<std::string> refused;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace platform
