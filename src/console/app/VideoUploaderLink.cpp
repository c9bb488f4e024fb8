/*
 * Owns at most one running uploader. start writes the uploader configuration, then creates and
 * starts the uploader. pause and resume pass through while it runs. stop, which the destructor
 * also calls, stops and releases it, so a later start builds a new one.
 */
#include "console/app/VideoUploaderLink.h"

#include "console/common/ConfigIniManager.h"
#include "console/uploader/NoxaVideoUploader.h"
#include "console/uploader/NoxaVideoUploaderConfig.h"

namespace console {

VideoUploaderLink::VideoUploaderLink(std::string configPath, std::string logsFolder, std::string program)
    : configPath_(configPath.empty() ? NoxaVideoUploaderConfig::defaultConfigPath().string() : std::move(configPath)),
      logsFolder_(logsFolder.empty() ? ConfigIniManager::fullLogsPath().string() : std::move(logsFolder)),
      program_(std::move(program)) {}

VideoUploaderLink::~VideoUploaderLink() { stop(); }

void VideoUploaderLink::start() {
    // A second start while the uploader runs does nothing, so the configuration is not rewritten.
    if (uploader_) return;
    NoxaVideoUploaderConfig config(configPath_);
    config.localVideoDirectory = NoxaVideoUploaderConfig::defaultLocalVideoDirectory().string();
    // The configuration is saved before the uploader is created, so the file already holds the
    // default recordings folder when the uploader starts.
    config.save();
    uploader_ = NoxaVideoUploader::create(logsFolder_, configPath_, program_);
    uploader_->start();
}

void VideoUploaderLink::pause() {
    if (uploader_) uploader_->pause();
}

void VideoUploaderLink::resume() {
    if (uploader_) uploader_->resume();
}

void VideoUploaderLink::stop() {
    if (!uploader_) return;
    uploader_->stop();
    uploader_.reset();
}

}  // namespace console
