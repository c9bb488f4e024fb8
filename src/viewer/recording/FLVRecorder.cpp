/*
 * Records a session's screen into an H.264 MP4 file through FFmpeg, writing a PNG preview of the
 * first frame and, on a clean finish, a metadata text file beside it. CheckRequirementsForRecorder
 * must run first: it creates and stores the folder from which every path is built.
 * InitializeVideoComponentsWithSize opens the encoder and file under the mutex. addNewFrameToVideo
 * converts each RGBA image to YUV, stamps it with its frame index and drains packets into the
 * Writer. releaseVideoComponents flushes, writes the trailer and then the metadata, while
 * timeToDie_, isRecording_ and released_ keep frames and a second start or stop out.
 */
#include "viewer/recording/FLVRecorder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}

#include <fcntl.h>
#include <unistd.h>

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <ctime>
#include <exception>
#include <mutex>
#include <limits>
#include <vector>

#include "noxautils/log/Log.h"
#include "platform/Paths.h"

namespace viewer {

namespace fs = std::filesystem;
namespace log = noxa::log;

namespace {

std::string avError(int code) {
    // Zero-filled so the text is terminated even if av_strerror writes nothing.
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

struct FrameFree {
    // av_frame_free takes the pointer's address and frees the frame together with its buffers.
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
using FramePtr = std::unique_ptr<AVFrame, FrameFree>;

// Launch flavours whose recordings the console uploads from its own folder.
bool isConsoleFlavour(int64_t sessionType) { return sessionType == 1 || sessionType == 4 || sessionType == 7; }

// Written beside the target and renamed over it, created readable by the
// owner only: the metadata carry the request key.
std::error_code writePrivateFileAtomically(const fs::path& path, std::string_view content) {
    // The process id in the temporary name keeps two processes writing the same target off one
    // temporary file.
    const std::string temporary = fmt::format("{}.{}.tmp", path.string(), getpid());
    // O_NOFOLLOW refuses a symbolic link in the temporary's place and O_TRUNC empties a leftover
    // from an earlier run. Mode 0600 applies only when the file is created.
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return {errno, std::generic_category()};
    std::error_code error;
    // write may take fewer bytes than asked, so the loop resumes at the offset; an EINTR retries
    // without advancing.
    for (size_t written = 0; !error && written < content.size();) {
        const ssize_t result = write(fd, content.data() + written, content.size() - written);
        if (result < 0 && errno == EINTR) continue;
        if (result < 0) error = {errno, std::generic_category()};
        written += result > 0 ? static_cast<size_t>(result) : 0;
    }
    // fsync before rename, so the content is on disk before the target name points to it.
    if (!error && fsync(fd) != 0) error = {errno, std::generic_category()};
    if (close(fd) != 0 && !error) error = {errno, std::generic_category()};
    // rename replaces the target in one step, so a reader sees either the old file or the complete
    // new one.
    if (!error && rename(temporary.c_str(), path.c_str()) != 0) error = {errno, std::generic_category()};
    // On any failure the temporary is removed and the target is left as it was.
    if (error) unlink(temporary.c_str());
    return error;
}

// Lays `image` into a width × height RGBA picture with the lower-left
// corners together: a larger image loses its top rows and right columns, a
// smaller one leaves the rest black.
void placeBottomLeft(const RecorderImage& image, std::vector<uint8_t>& picture, int width, int height) {
    std::fill(picture.begin(), picture.end(), 0);
    const size_t imageStride = size_t(image.width) * 4;
    // A pixel buffer shorter than its stated size leaves the picture all black instead of being
    // read past its end.
    if (image.pixels.size() < imageStride * image.height) return;
    const int rows = std::min<int>(height, int(image.height));
    // Example: a 100×60 image into an 80×80 picture copies 60 rows of 80 pixels, image row 59
    // landing on picture row 79 and row 0 on row 20; picture rows 0 to 19 stay black.
    const size_t rowBytes = size_t(std::min<int>(width, int(image.width))) * 4;
    for (int row = 0; row < rows; ++row) {
        // Counted from the bottom in both pictures.
        const size_t from = size_t(image.height - 1 - row) * imageStride;
        const size_t to = size_t(height - 1 - row) * size_t(width) * 4;
        std::memcpy(picture.data() + to, image.pixels.data() + from, rowBytes);
    }
}

// FFmpeg's own messages go to our log, its errors only: its progress notes
// would otherwise be printed on the standard error of the viewer.
void forwardFFmpegLog(void* context, int level, const char* format, va_list arguments) {
    // FFmpeg levels grow with verbosity, so anything above AV_LOG_ERROR (warnings, info, debug) is
    // dropped.
    if (level > AV_LOG_ERROR) return;
    char line[1024];
    // Set to 1 so the formatted line starts with the context's prefix; being local, it is set
    // afresh for each message.
    int prefix = 1;
    av_log_format_line2(context, level, format, arguments, line, sizeof line, &prefix);
    std::string text(line);
    while (!text.empty() && text.back() == '\n') text.pop_back();
    log::error("FLVRecorder - FFmpeg: {}", text);
}

void routeFFmpegLog() {
    static std::once_flag once;
    // The callback is process-wide in FFmpeg, and call_once installs it once however many
    // recorders are built.
    std::call_once(once, [] { av_log_set_callback(forwardFFmpegLog); });
}

}  // namespace

// The open MPEG-4 file and its encoder. The last encoded packet is held
// back until the next one (or the finish) tells how long it is shown, so a
// dropped frame lengthens the picture before it and the track ends exactly
// at the frame count.
struct FLVRecorder::Writer {
    struct PacketFree {
        void operator()(AVPacket* packet) const { av_packet_free(&packet); }
    };
    using PacketPtr = std::unique_ptr<AVPacket, PacketFree>;

    struct CodecFree {
        void operator()(AVCodecContext* codec) const { avcodec_free_context(&codec); }
    };
    using CodecPtr = std::unique_ptr<AVCodecContext, CodecFree>;

    // Freed in the destructor, which closes the output file first.
    AVFormatContext* format = nullptr;
    CodecPtr codec;
    AVStream* stream = nullptr;
    SwsContext* scaler = nullptr;
    // The encoded packet waiting for the next one to fix its duration.
    PacketPtr pending;
    std::vector<uint8_t> picture;
    // Set only after avformat_write_header succeeded; finish skips flushing and the trailer
    // without it.
    bool headerWritten = false;

    ~Writer() {
        // sws_freeContext does nothing for null, so a writer that failed before its scaler was
        // made is destroyed the same way.
        sws_freeContext(scaler);
        if (format) {
            // avformat_free_context does not close the output, so pb is closed first.
            if (format->pb) avio_closep(&format->pb);
            avformat_free_context(format);
        }
    }

    // Writes the held-back packet, shown for `duration` time-scale units.
    int writePending(int64_t duration) {
        if (!pending) return 0;
        // At least one unit, so no packet is written with zero length.
        pending->duration = std::max<int64_t>(1, duration);
        pending->stream_index = stream->index;
        av_packet_rescale_ts(pending.get(), codec->time_base, stream->time_base);
        const int result = av_interleaved_write_frame(format, pending.get());
        // Released after the write whatever its result, so the next drain starts with nothing
        // held.
        pending.reset();
        return result;
    }

    // Takes every packet the encoder has ready.
    int drain() {
        for (;;) {
            PacketPtr packet(av_packet_alloc());
            if (!packet) return AVERROR(ENOMEM);
            const int received = avcodec_receive_packet(codec.get(), packet.get());
            // EAGAIN means the encoder needs more input and EOF that it is fully flushed; both end
            // the drain without error.
            if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return 0;
            if (received < 0) return received;
            if (pending) {
                // Example: pending at pts 3 and the next at pts 5 because frame 4 was lost, so the
                // packet at 3 is written with duration 2.
                const int64_t gap = packet->pts - pending->pts;
                if (const int written = writePending(gap > 0 ? gap : 1); written < 0) return written;
            }
            pending = std::move(packet);
        }
    }
};

FLVRecorder::FLVRecorder(std::string magicId, std::string requestId, std::string requestKey)
    : magicId_(std::move(magicId)), requestId_(std::move(requestId)), requestKey_(std::move(requestKey)) {
    // Runs for every recorder, but the once flag keeps the hook from being set again.
    routeFFmpegLog();
}

FLVRecorder::~FLVRecorder() {
    // Only a recorder that reached recording finishes here; released_ inside turns a release made
    // earlier into nothing.
    if (isRecording_) releaseVideoComponents();
}

std::string FLVRecorder::fileNamePart(const std::string& requestId) {
    // Only ASCII letters, digits, '_' and '-' are kept, so ids cannot put separators or dots in
    // the file name; "ab/../c" gives "abc".
    std::string part;
    for (const char c : requestId) {
        const bool allowed = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
                             c == '-';
        if (allowed) part.push_back(c);
    }
    return part;
}

fs::path FLVRecorder::filePath(const char* extension) const {
    // The three files share the stem FLV_<magic>_<request> and differ only by extension, in the
    // folder CheckRequirementsForRecorder stored.
    return fullpath_noxa_flv_folder.get() /
           fmt::format("FLV_{}_{}.{}", fileNamePart(magicId_), fileNamePart(requestId_), extension);
}

fs::path FLVRecorder::videoFilePath() const { return filePath("mp4"); }
fs::path FLVRecorder::metadataFilePath() const { return filePath("dat"); }
fs::path FLVRecorder::previewFilePath() const { return filePath("png"); }
fs::path FLVRecorder::recordingFolder() const { return fullpath_noxa_flv_folder.get(); }

bool FLVRecorder::CheckRequirementsForRecorder(int64_t sessionType) {
    const fs::path documents = platform::Paths::documents();
    const fs::path files = documents / "Farlink Files";
    // Console flavours record under a Console folder inside the files folder, the others under
    // their own folder in Documents; both end in an FLV subfolder, and the files folder is made
    // either way.
    const fs::path base = isConsoleFlavour(sessionType) ? files / "Console" : documents / "Vendrill";
    const fs::path folder = base / "FLV";
    // Checked parent first; a failure on any folder returns before the stored folder is changed.
    for (const fs::path& path : {files, base, folder}) {
        std::error_code error;
        if (fs::is_directory(path, error)) {
            log::info("FLVRecorder::CheckRequirementsForRecorder - Folder already exists: {}", path.string());
            continue;
        }
        log::info("FLVRecorder::CheckRequirementsForRecorder - Folder: {} does not exists...creating it...",
                  path.string());
        fs::create_directories(path, error);
        // Checked again after creating, since creation can fail or leave something other than a
        // directory at the path.
        if (error || !fs::is_directory(path, error)) {
            log::error("FLVRecorder::CheckRequirementsForRecorder - Folder: {} wasn't created!!! Something failed",
                       path.string());
            return false;
        }
        log::info("FLVRecorder::CheckRequirementsForRecorder - Folder: {} was created successfully", path.string());
    }
    log::info("FLVRecorder::CheckRequirementsForRecorder - Folder: {} already exists...everything is ready",
              folder.string());
    // Stored only once all three folders are directories; every file path is built from it.
    fullpath_noxa_flv_folder.set(folder);
    return true;
}

FLVRecorder::Size FLVRecorder::getSizeDivisibleBy8(double width, double height) {
    const auto round = [](double side) {
        // Truncated first; NaN and negative sides count as nothing.
        if (!(side >= 1)) return int32_t(0);
        // Capped below INT32_MAX so the rounding up below cannot overflow int32.
        const int64_t whole = std::min<int64_t>(int64_t(side), std::numeric_limits<int32_t>::max() - 8);
        const int64_t remainder = whole % 8;
        // Rounds to the nearest multiple of 8, halves up: 1366.7 → 1366 → 1368, 1027 → 1024, 1.5 →
        // 0; sides below 4 become 0 and startWriter rejects them.
        return int32_t(remainder >= 4 ? whole - remainder + 8 : whole - remainder);
    };
    return {round(width), round(height)};
}

bool FLVRecorder::InitializeVideoComponentsWithSize(double width, double height) {
    std::lock_guard lock(mutex_);
    // A recorder starts once: after a release, or while a writer is open, it refuses.
    if (released_ || writer_) return false;
    firstFrame_ = true;
    retries_ = 0;
    frameCount_ = 0;
    const Size size = getSizeDivisibleBy8(width, height);
    try {
        return startWriter(size);
    } catch (const std::exception& e) {
        log::error("FLVRecorder::InitializeVideoComponentsWithSize - Exception: {}", e.what());
        // Clears any writer stored before the exception so the recorder is not left half open.
        writer_.reset();
        return false;
    }
}

bool FLVRecorder::startWriter(Size size) {
    log::info("FLVRecorder::InitializeVideoComponentsWithSize - Intializing data...");
    const fs::path folder = fullpath_noxa_flv_folder.get();
    const std::string path = videoFilePath().string();
    // Without the folder from CheckRequirementsForRecorder there is nowhere to write.
    if (folder.empty()) {
        log::error("FLVRecorder::InitializeVideoComponentsWithSize - Error setting video writer: {}",
                   "no recording folder");
        return false;
    }
    // Built in a local, so any early return destroys it through ~Writer; writer_ is set only after
    // the header is written.
    auto writer = std::make_unique<Writer>();
    if (const int result = avformat_alloc_output_context2(&writer->format, nullptr, "mp4", path.c_str());
        result < 0 || !writer->format) {
        log::error("FLVRecorder::InitializeVideoComponentsWithSize - Error setting video writer: {}",
                   avError(result));
        return false;
    }
    log::info("FLVRecorder::InitializeVideoComponentsWithSize - Video Settings - Width: {:.2f} Height: {:.2f}",
              double(size.width), double(size.height));

    const auto fail = [](const std::string& reason) {
        log::error("FLVRecorder::InitializeVideoComponentsWithSize - It's not possible to add video input... {}",
                   reason);
        return false;
    };
    if (size.width < 1 || size.height < 1) return fail("empty frame size");
    const AVCodec* encoder = avcodec_find_encoder_by_name("libx264");
    // libx264 is tried by name first, then whatever H.264 encoder this FFmpeg build has.
    if (!encoder) encoder = avcodec_find_encoder(AV_CODEC_ID_H264);
    if (!encoder) return fail("no H.264 encoder");
    writer->stream = avformat_new_stream(writer->format, nullptr);
    writer->codec.reset(avcodec_alloc_context3(encoder));
    if (!writer->stream || !writer->codec) return fail("out of memory");
    AVCodecContext& codec = *writer->codec;
    codec.width = size.width;
    codec.height = size.height;
    // One time unit per frame: the frame index becomes the pts, so timing follows the frame count,
    // not the wall clock.
    codec.time_base = AVRational{1, kTimeScale};
    codec.framerate = AVRational{kTimeScale, 1};
    codec.pix_fmt = AV_PIX_FMT_YUV420P;
    // Containers with this flag want the codec headers in their own header, so the encoder is told
    // to put them there.
    if (writer->format->oformat->flags & AVFMT_GLOBALHEADER) codec.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    // Real-time input: every picture comes out as its packet at once,
    // nothing is held for look-ahead. Bit rate and key-frame interval stay
    // the encoder's own.
    AVDictionary* options = nullptr;
    av_dict_set(&options, "tune", "zerolatency", 0);
    const int opened = avcodec_open2(&codec, encoder, &options);
    // Freed after opening whether or not the encoder used the option.
    av_dict_free(&options);
    if (opened < 0) return fail(avError(opened));
    if (const int copied = avcodec_parameters_from_context(writer->stream->codecpar, &codec); copied < 0) {
        return fail(avError(copied));
    }
    // The stream starts in the encoder's time base; the muxing option below asks the MP4 track to
    // keep that scale.
    writer->stream->time_base = codec.time_base;
    // Same size on both sides: the scaler only converts RGBA to YUV 4:2:0, because placeBottomLeft
    // has already fitted the picture.
    writer->scaler = sws_getContext(size.width, size.height, AV_PIX_FMT_RGBA, size.width, size.height,
                                    AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!writer->scaler) return fail("no pixel conversion");
    // RGBA staging picture of width×height×4 bytes, reused for every frame.
    writer->picture.assign(size_t(size.width) * size_t(size.height) * 4, 0);

    if (const int result = avio_open(&writer->format->pb, path.c_str(), AVIO_FLAG_WRITE); result < 0) {
        log::error("FLVRecorder::InitializeVideoComponentsWithSize - Error setting video writer: {}",
                   avError(result));
        return false;
    }
    // The track keeps the encoder's two units a second instead of the
    // muxer's finer default.
    AVDictionary* muxing = nullptr;
    av_dict_set(&muxing, "video_track_timescale", std::to_string(kTimeScale).c_str(), 0);
    const int header = avformat_write_header(writer->format, &muxing);
    av_dict_free(&muxing);
    if (header < 0) {
        log::error("FLVRecorder::InitializeVideoComponentsWithSize - Error setting video writer: {}",
                   avError(header));
        return false;
    }
    writer->headerWritten = true;
    writer_ = std::move(writer);

    // Reset here as well, since a timeline starts only with a fully opened writer.
    frameCount_ = 0;
    width_ = size.width;
    height_ = size.height;
    log::info("FLVRecorder::InitializeVideoComponentsWithSize - Video Specifics - Width: {} Height: {}", size.width,
              size.height);
    timeToDie_ = false;
    isRecording_ = true;
    // Start time for the metadata's Duration and RecordingStart.
    startDate_.set(platform::Clock::shared()->wallNow());
    return true;
}

AVFrame* FLVRecorder::allocateFrame(int width, int height) {
    FramePtr frame(av_frame_alloc());
    if (!frame) return nullptr;
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = width;
    frame->height = height;
    // On failure the FramePtr frees the bare frame.
    if (av_frame_get_buffer(frame.get(), 0) < 0) return nullptr;
    // Ownership passes to the caller, which wraps it in a FramePtr again.
    return frame.release();
}

void FLVRecorder::addNewFrameToVideo(const RecorderImage& image) {
    // A quick check before taking the mutex, so frames arriving before a start or after a stop
    // return at once.
    if (width_ < 1 || height_ < 1 || timeToDie_) return;
    std::lock_guard lock(mutex_);
    // Checked again: a stop may have finished the file while this frame
    // waited for it.
    if (timeToDie_ || !writer_ || !isRecording_) return;
    try {
        // The first frame that reaches the writer becomes the PNG preview; a failed preview is
        // only logged and recording goes on.
        if (firstFrame_) savePreviewImage(image);
        firstFrame_ = false;
        appendFrame(image);
    } catch (const std::exception& e) {
        log::error("FLVRecorder::addNewFrameToVideo - Exception: {}", e.what());
    }
}

void FLVRecorder::appendFrame(const RecorderImage& image) {
    Writer& writer = *writer_;
    // The frame index is also its pts in encoder units.
    const int32_t index = frameCount_;
    FramePtr frame(allocateFrame(width_, height_));
    bool appended = false;
    if (!frame) {
        // Without a frame of the encoder's own there is nothing to append.
        log::error("FLVRecorder::addNewFrameToVideo - Error, bufferPool is null");
        // Counted over the whole recording and not reset by a success; at
        // kMaxFrameAllocationRetries failures, timeToDie_ turns away all further frames.
        if (++retries_ == kMaxFrameAllocationRetries) {
            log::error("FLVRecorder::addNewFrameToVideo - Reached maximum retries to fix buffer pool issue...stop "
                       "recording...");
            timeToDie_ = true;
        }
    } else {
        placeBottomLeft(image, writer.picture, width_, height_);
        const uint8_t* source[1] = {writer.picture.data()};
        const int sourceStride[1] = {width_ * 4};
        // Converts the whole staging picture into the frame's YUV planes, each with its own line
        // size.
        sws_scale(writer.scaler, source, sourceStride, 0, height_, frame->data, frame->linesize);
        frame->pts = index;
        const int sent = avcodec_send_frame(writer.codec.get(), frame.get());
        // The encoder wants its output read first; this frame is dropped, not retried.
        if (sent == AVERROR(EAGAIN)) {
            log::error("FLVRecorder::addNewFrameToVideo - adaptor not ready {}", index);
        } else if (sent == 0) {
            // Each accepted frame is followed by a drain, which writes the packet held before it
            // and holds the new one.
            const int drained = writer.drain();
            appended = drained >= 0;
            if (drained < 0) log::error("FLVRecorder::addNewFrameToVideo - Error: {}", avError(drained));
        } else {
            log::error("FLVRecorder::addNewFrameToVideo - Error: {}", avError(sent));
        }
    }
    // A frame that did not make it still takes its place, so the timeline
    // keeps its pace and the loss shows as a longer picture.
    if (!appended) log::error("FLVRecorder::addNewFrameToVideo - error appending image {}", index);
    // Counted even on failure, so the next frame's pts leaves a gap that lengthens the picture
    // before it.
    ++frameCount_;
}

void FLVRecorder::releaseVideoComponents() {
    std::lock_guard lock(mutex_);
    // exchange lets the release run only once, and a start after it is refused.
    if (released_.exchange(true)) return;
    // Cleared before finishing so frames waiting for the mutex see it and return.
    isRecording_ = false;
    try {
        finish();
    } catch (const std::exception& e) {
        log::error("FLVRecorder::releaseVideoComponents - Exception: {}", e.what());
    }
    log::info("FLVRecorder::releaseVideoComponents - Ended Video Session...");
}

void FLVRecorder::finish() {
    // writer_ is emptied first, so nothing can append after this point even if finishing fails.
    const std::unique_ptr<Writer> writer = std::move(writer_);
    if (!writer || !writer->headerWritten) return;
    // A null frame puts the encoder into flushing; drain then takes the remaining packets until
    // EOF.
    int result = avcodec_send_frame(writer->codec.get(), nullptr);
    if (result >= 0) result = writer->drain();
    // The last picture lasts until the end of the recording's timeline.
    const int64_t last = writer->pending ? writer->pending->pts : 0;
    // The earliest error is kept while the later steps still run, so the trailer and the file
    // close are attempted regardless.
    if (const int written = writer->writePending(int64_t(frameCount_) - last); result >= 0) result = written;
    if (const int trailer = av_write_trailer(writer->format); result >= 0) result = trailer;
    if (const int closed = avio_closep(&writer->format->pb); result >= 0) result = closed;
    // On any failure neither the stop date nor the metadata file is written.
    if (result < 0) {
        log::error("FLVRecorder::releaseVideoComponents - Error finishing video: {}", avError(result));
        return;
    }
    stopDate_.set(platform::Clock::shared()->wallNow());
    writeMetadata();
}

bool FLVRecorder::savePreviewImage(const RecorderImage& image) {
    const std::string path = previewFilePath().string();
    const auto failedDestination = [&] {
        log::error("FLVRecorder::savePreviewImage - Failed to create CGImageDestination for {}", path);
        return false;
    };
    const size_t stride = size_t(image.width) * 4;
    // Empty images and pixel buffers shorter than width×4×height are rejected before anything is
    // encoded.
    if (image.width < 1 || image.height < 1 || image.pixels.size() < stride * image.height) return failedDestination();
    const AVCodec* encoder = avcodec_find_encoder(AV_CODEC_ID_PNG);
    Writer::CodecPtr codec(encoder ? avcodec_alloc_context3(encoder) : nullptr);
    if (!codec) return failedDestination();
    codec->width = int(image.width);
    codec->height = int(image.height);
    codec->pix_fmt = AV_PIX_FMT_RGBA;
    codec->time_base = AVRational{1, 1};
    if (avcodec_open2(codec.get(), encoder, nullptr) < 0) return failedDestination();
    FramePtr frame(av_frame_alloc());
    if (!frame) return failedDestination();
    frame->format = AV_PIX_FMT_RGBA;
    frame->width = codec->width;
    frame->height = codec->height;
    if (av_frame_get_buffer(frame.get(), 0) < 0) return failedDestination();
    // Copied row by row because the frame's linesize may be padded beyond width×4.
    for (uint32_t row = 0; row < image.height; ++row) {
        std::memcpy(frame->data[0] + size_t(row) * size_t(frame->linesize[0]), image.pixels.data() + row * stride,
                    stride);
    }
    Writer::PacketPtr packet(av_packet_alloc());
    const auto failedWrite = [&] {
        log::error("FLVRecorder::savePreviewImage - Failed to write image to {}", path);
        return false;
    };
    // PNG encodes each picture on its own, so one send and one receive give the whole file.
    if (!packet || avcodec_send_frame(codec.get(), frame.get()) < 0 ||
        avcodec_receive_packet(codec.get(), packet.get()) < 0) {
        return failedWrite();
    }
    // Opened with "wb", so an existing preview of the same name is overwritten.
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return failedDestination();
    const bool written = std::fwrite(packet->data, 1, size_t(packet->size), file) == size_t(packet->size);
    if (std::fclose(file) != 0 || !written) return failedWrite();
    return true;
}

std::string FLVRecorder::metadataDate(platform::WallTime date) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(date);
    std::tm local{};
    localtime_r(&seconds, &local);
    // 12-hour clock: hours 0 and 12 both show as 12, so 00:05 reads 12:05 AM and 13:05 reads 1:05
    // PM.
    const int hour12 = local.tm_hour % 12 == 0 ? 12 : local.tm_hour % 12;
    // Local time as month/day/year, then hour:minutes:seconds and AM or PM, with zero-padded
    // fields except the hour.
    return fmt::format("{:02}/{:02}/{:04} {}:{:02}:{:02} {}", local.tm_mon + 1, local.tm_mday, local.tm_year + 1900,
                       hour12, local.tm_min, local.tm_sec, local.tm_hour < 12 ? "AM" : "PM");
}

std::string FLVRecorder::metadataText() const {
    const auto start = startDate_.get();
    const auto stop = stopDate_.get();
    int64_t duration = 0;
    // Whole seconds, truncated; a missing start or stop leaves 0.
    if (start && stop) duration = std::chrono::duration_cast<std::chrono::seconds>(*stop - *start).count();
    // A recording shorter than a second has no rate to speak of.
    const int64_t framesPerSecond = duration > 0 ? frameCount_ / duration : 0;
    // Key=value lines under an [flv] section; only the names, ids, key, size, duration, rate and
    // dates vary, and the other values are fixed.
    return fmt::format(
        "[flv]\nFLVFileName={}\nFLVThumbnail={}\nIdRequest={}\nRequestKey={}\nIdVideo={}\nBlockSize=0\nWidth={}\n"
        "Height={}\nLastUploadedBlock=-1\nIdFLVGateway=0\nUploadPriority=1\nUploadRetryCount=0\nUploadURL=\n"
        "Status=2\nDuration={}\nFramesPerSecond={}\nRecordingStart={}\nRecordingEnd={}\n",
        videoFilePath().string(), previewFilePath().string(), requestId_, requestKey_, magicId_, width_.load(),
        height_.load(), duration, framesPerSecond, start ? metadataDate(*start) : "",
        stop ? metadataDate(*stop) : "");
}

bool FLVRecorder::writeMetadata() {
    // Any I/O failure comes back as an error_code, whose errno message goes to the log.
    if (const std::error_code error = writePrivateFileAtomically(metadataFilePath(), metadataText())) {
        log::error("FLVRecorder::writeMetadata - Can't write metadata: {}", error.message());
        return false;
    }
    return true;
}

}  // namespace viewer
