#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>

#include "platform/Clock.h"
#include "platform/Locked.h"

struct AVFrame;

namespace viewer {

// One picture to record: width × height pixels of 4 bytes (red, green,
// blue, alpha), rows contiguous, row 0 the top row; the frame buffer's own
// layout. The pixels are only read during the call that takes the image.
struct RecorderImage {
    uint32_t width = 0;
    uint32_t height = 0;
    std::span<const uint8_t> pixels;
};

// The recorder of one session recording: the remote screen, one picture a
// second, encoded as H.264 in an MPEG-4 file, with a PNG of the first
// picture and a metadata file beside it. The console's recordings uploader
// reads these three files by their names and the metadata's keys, so both
// are fixed:
//
//   <folder>/FLV_<magic id>_<request id>.mp4   the video
//   <folder>/FLV_<magic id>_<request id>.png   the first picture
//   <folder>/FLV_<magic id>_<request id>.dat   the "[flv]" metadata
//
// The folder is "Farlink Files/Console/FLV" under Documents for the
// console's own sessions (launch flavours 1, 4 and 7), "Vendrill/FLV" for
// all others.
//
// Timeline: frame n (counting every frame taken, also one that could not be
// encoded) sits at n / 2 s in a track of time scale 2, and the video ends at
// `frameCount` / 2 s. With one picture a second the video plays at twice the
// speed it was taken at; the uploader expects exactly that.
//
// A recorder records once: created, folder made, writer started, frames,
// finished (the metadata follow the finished file). Ten frames whose
// encoder frame cannot be allocated stop frame taking; the file is then
// finished by the normal stop.
//
// Threads: frames come from a background thread, start and stop from the
// owner's threads. Frame taking, start and stop are serialised by `mutex_`,
// so a stop never finishes the file under a frame being written; the flags
// are atomic and may be read anywhere.
class FLVRecorder {
public:
    static constexpr int kMaxFrameAllocationRetries = 10;
    // The track's time scale: two units a second, one frame a unit.
    static constexpr int kTimeScale = 2;

    struct Size {
        int32_t width = 0;
        int32_t height = 0;
        bool operator==(const Size&) const = default;
    };

    // `magicId` is the creation time as "yyyyMMddHHmmssSSS" in GMT; the
    // request ID and key are the session's.
    FLVRecorder(std::string magicId, std::string requestId, std::string requestKey);
    // A recorder dropped while still recording finishes its file first, so
    // that what was recorded stays playable.
    virtual ~FLVRecorder();
    FLVRecorder(const FLVRecorder&) = delete;
    FLVRecorder& operator=(const FLVRecorder&) = delete;

    // Makes the recording folder for the launch flavour `sessionType`;
    // false, logged, when it cannot be made.
    bool CheckRequirementsForRecorder(int64_t sessionType);
    // Each side truncated and rounded to the nearest multiple of 8, a
    // remainder of 4 upwards.
    static Size getSizeDivisibleBy8(double width, double height);
    // Starts the writer for a remote image of `width` × `height`; false,
    // logged, when the file or the encoder cannot be set up.
    bool InitializeVideoComponentsWithSize(double width, double height);
    // Finishes the file and then writes the metadata. Safe to call more than
    // once; only the first call finishes.
    void releaseVideoComponents();
    // Appends one picture at the next place of the timeline. Ignored before
    // the writer started, after `timeToDie` and after the finish.
    void addNewFrameToVideo(const RecorderImage& image);

    // The first picture as PNG at `previewFilePath`; logged either way.
    bool savePreviewImage(const RecorderImage& image);
    // The metadata file from the current values; logged either way.
    bool writeMetadata();
    // The metadata text from the current values.
    std::string metadataText() const;

    std::filesystem::path videoFilePath() const;
    std::filesystem::path metadataFilePath() const;
    std::filesystem::path previewFilePath() const;
    // The recording folder; empty until made.
    std::filesystem::path recordingFolder() const;

    bool timeToDie() const { return timeToDie_; }
    void setTimeToDie(bool stop) { timeToDie_ = stop; }
    bool isRecording() const { return isRecording_; }
    bool firstFrame() const { return firstFrame_; }
    // True once `releaseVideoComponents` ran: the recorder takes nothing
    // more, and a new recording needs a new recorder.
    bool released() const { return released_; }
    int32_t frameCount() const { return frameCount_; }
    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    int32_t retries() const { return retries_; }

    const std::string& magicId() const { return magicId_; }
    const std::string& requestId() const { return requestId_; }
    const std::string& requestKey() const { return requestKey_; }
    std::optional<platform::WallTime> startDate() const { return startDate_.get(); }
    std::optional<platform::WallTime> stopDate() const { return stopDate_.get(); }

    // "MM/dd/yyyy h:mm:ss a" in the local time zone, as the metadata write
    // the start and end.
    static std::string metadataDate(platform::WallTime date);
    // The request ID as it may stand in a file name: letters, digits, "_"
    // and "-" only.
    static std::string fileNamePart(const std::string& requestId);

protected:
    // The encoder's frame for one picture, with its buffers; nullptr when
    // they cannot be had (the recorder then counts a retry).
    virtual AVFrame* allocateFrame(int width, int height);

private:
    struct Writer;

    std::filesystem::path filePath(const char* extension) const;
    bool startWriter(Size size);
    void appendFrame(const RecorderImage& image);
    void finish();

    const std::string magicId_;
    const std::string requestId_;
    const std::string requestKey_;

    std::mutex mutex_;  // serialises start, frames and the finish; guards writer_
    std::unique_ptr<Writer> writer_;
    platform::Locked<std::filesystem::path> fullpath_noxa_flv_folder;
    platform::Locked<std::optional<platform::WallTime>> startDate_;
    platform::Locked<std::optional<platform::WallTime>> stopDate_;

    std::atomic<int32_t> frameCount_{0};
    std::atomic<int32_t> width_{0};
    std::atomic<int32_t> height_{0};
    std::atomic<int32_t> retries_{0};
    std::atomic<bool> timeToDie_{false};
    std::atomic<bool> isRecording_{false};
    std::atomic<bool> firstFrame_{false};
    std::atomic<bool> released_{false};
};

}  // namespace viewer
