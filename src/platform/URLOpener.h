#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform {

// The process-wide opener of web addresses in the desktop's browser. The
// programs install the desktop's opener at start; tests install a
// `RecordingURLOpener`. Whether an address may be opened at all is the
// caller's decision.
//
// Thread safety: every member may be called from any thread.
class URLOpener {
public:
    using Opener = std::function<void(const std::string& url)>;

    // None removes the installed opener.
    static void install(Opener opener);
    // Hands the address to the installed opener; false when none is
    // installed (the address is then not opened).
    static bool open(const std::string& url);
};

// Keeps every address it is asked to open, for tests. Installs itself for
// its lifetime.
class RecordingURLOpener {
public:
    RecordingURLOpener();
    ~RecordingURLOpener();
    RecordingURLOpener(const RecordingURLOpener&) = delete;
    RecordingURLOpener& operator=(const RecordingURLOpener&) = delete;

    std::vector<std::string> opened() const;

private:
    struct State {
        std::mutex mutex;
        std::vector<std::string> opened;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace platform
