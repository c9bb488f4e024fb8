#pragma once

#include <memory>
#include <string>

#include "console/app/ConsoleStartup.h"

namespace console {

class NoxaVideoUploader;

// The recordings uploader as the start-up drives it: `start` writes the
// uploader's configuration with the default recordings folder, then starts
// the tool with the console's log folder and the configuration's folder.
//
// Threads: main thread, except `pause` and `resume` (any thread).
class VideoUploaderLink final : public VideoUploaderControl {
public:
    // Empty values: the configuration's default folder, the console's log
    // folder and the configured tool.
    explicit VideoUploaderLink(std::string configPath = {}, std::string logsFolder = {}, std::string program = {});
    ~VideoUploaderLink() override;

    void start() override;
    void pause() override;
    void resume() override;
    void stop() override;

    const std::shared_ptr<NoxaVideoUploader>& uploader() const { return uploader_; }

private:
    std::string configPath_;
    std::string logsFolder_;
    std::string program_;
    std::shared_ptr<NoxaVideoUploader> uploader_;
};

}  // namespace console
