/*
 * Tests FLVRecorder, which turns a series of RGBA pictures into an H.264 video, a PNG preview and
 * a metadata file, by reading the output back with FFmpeg. A recorder is prepared with
 * CheckRequirementsForRecorder, which makes the folder for a launch flavour, then
 * InitializeVideoComponentsWithSize; it takes frames through addNewFrameToVideo and finishes in
 * releaseVideoComponents or its destructor. A shared fake clock set in the fixture drives
 * timestamps and metadata dates, each recorded frame advancing it by one second. Static helpers
 * for size rounding, date text and file name parts are tested on their own.
 */
#include "viewer/recording/FLVRecorder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include "platform/Clock.h"
#include "platform/Paths.h"
#include "support/LogCapture.h"
#include "support/ScopedTimeZone.h"

namespace {

namespace fs = std::filesystem;
using viewer::FLVRecorder;
using viewer::RecorderImage;
using namespace std::chrono_literals;

std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// An RGBA picture of one colour.
std::vector<uint8_t> filled(uint32_t width, uint32_t height, uint8_t r, uint8_t g, uint8_t b) {
    // Four bytes per pixel; the size_t cast keeps width × height from being computed in 32 bits.
    // Alpha is 255, fully opaque.
    std::vector<uint8_t> pixels(size_t(width) * height * 4);
    for (size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = r;
        pixels[i + 1] = g;
        pixels[i + 2] = b;
        pixels[i + 3] = 255;
    }
    return pixels;
}

// What FFmpeg's own demuxer and decoder make of a video file.
struct Playback {
    // Set only when the file opens and holds exactly one stream; every field stays at its default
    // otherwise.
    bool opened = false;
    AVCodecID codec = AV_CODEC_ID_NONE;
    AVRational timeBase{0, 1};
    int width = 0;
    int height = 0;
    int packets = 0;
    int decoded = 0;
    int64_t end = 0;  // last packet's end, in the stream's time base
    std::vector<int64_t> pts;
    // Luma of the last decoded picture, rows top-down.
    std::vector<uint8_t> luma;
};

Playback play(const fs::path& path) {
    Playback result;
    AVFormatContext* format = nullptr;
    // An unreadable file returns the default Playback with opened false.
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) return result;
    std::unique_ptr<AVFormatContext, void (*)(AVFormatContext*)> closeFormat(
        format, [](AVFormatContext* f) { avformat_close_input(&f); });
    // The checks below read streams[0] only, so a file with any other stream count is treated as
    // not opened.
    if (avformat_find_stream_info(format, nullptr) < 0 || format->nb_streams != 1) return result;
    const AVStream* stream = format->streams[0];
    result.opened = true;
    result.codec = stream->codecpar->codec_id;
    result.timeBase = stream->time_base;
    result.width = stream->codecpar->width;
    result.height = stream->codecpar->height;

    const AVCodec* decoder = avcodec_find_decoder(result.codec);
    std::unique_ptr<AVCodecContext, void (*)(AVCodecContext*)> codec(
        avcodec_alloc_context3(decoder), [](AVCodecContext* c) { avcodec_free_context(&c); });
    avcodec_parameters_to_context(codec.get(), stream->codecpar);
    // A decoder that does not open leaves packets and decoded at zero but keeps the stream's
    // codec, time base and size.
    if (avcodec_open2(codec.get(), decoder, nullptr) < 0) return result;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    // Drains every frame the decoder has ready; each one overwrites luma, so after the loop it
    // holds the last picture.
    const auto receive = [&] {
        while (avcodec_receive_frame(codec.get(), frame) == 0) {
            ++result.decoded;
            result.luma.resize(size_t(frame->width) * frame->height);
            for (int row = 0; row < frame->height; ++row) {
                // Rows are copied one at a time because linesize may include padding past the
                // width.
                std::copy_n(frame->data[0] + size_t(row) * frame->linesize[0], frame->width,
                            result.luma.begin() + ptrdiff_t(row) * frame->width);
            }
        }
    };
    while (av_read_frame(format, packet) == 0) {
        ++result.packets;
        result.pts.push_back(packet->pts);
        // end becomes the largest pts plus duration: ten packets at pts 0..9 give an end of 10
        // only if the last lasts one tick.
        result.end = std::max(result.end, packet->pts + packet->duration);
        avcodec_send_packet(codec.get(), packet);
        av_packet_unref(packet);
        receive();
    }
    // A null packet starts draining, so frames the decoder still holds are counted too.
    avcodec_send_packet(codec.get(), nullptr);
    receive();
    av_frame_free(&frame);
    av_packet_free(&packet);
    return result;
}

// The recorder's dates follow this clock.
class RecorderTest : public testing::Test {
protected:
    // Every recorder reads this fake clock until TearDown clears it.
    void SetUp() override { platform::Clock::setShared(clock_); }
    void TearDown() override { platform::Clock::setShared(nullptr); }

    // Starts a recording of a `width` × `height` remote image in flavour 1.
    void start(FLVRecorder& recorder, double width, double height) {
        // Flavour 1 is one of the console flavours in the names test.
        ASSERT_TRUE(recorder.CheckRequirementsForRecorder(1));
        ASSERT_TRUE(recorder.InitializeVideoComponentsWithSize(width, height));
    }

    // One frame a second, as the image flow's timer takes them.
    void record(FLVRecorder& recorder, const RecorderImage& image, int frames) {
        for (int i = 0; i < frames; ++i) {
            // The clock moves before each frame, so the first frame comes one second after the
            // start.
            clock_->advance(1s);
            recorder.addNewFrameToVideo(image);
        }
    }

    const std::shared_ptr<platform::FakeClock> clock_ = std::make_shared<platform::FakeClock>();
};

// Each side is truncated to an integer and rounded to the nearest multiple of 8, remainder 4 going
// up: 4 gives 8, 3 gives 0, 12 and 20 give 16 and 24, and non-positive sides give 0.
TEST(FLVRecorderSizeTest, RoundsEachSideToTheNearestMultipleOf8) {
    struct Case {
        double width, height;
        FLVRecorder::Size expected;
    };
    const Case cases[] = {
        {1366, 768, {1368, 768}},   // remainder 6 rounds up
        {1364, 770, {1368, 768}},   // remainder 4 rounds up, 2 down
        {1366.9, 767.99, {1368, 768}},  // truncated before rounding: 1366, 767
        {3, 3, {0, 0}},
        {4, 11, {8, 8}},
        {12, 20, {16, 24}},
        {0, -5, {0, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FLVRecorder::getSizeDivisibleBy8(c.width, c.height), c.expected) << c.width << " x " << c.height;
    }
}

TEST(FLVRecorderNamesTest, MetadataDatesAreTwelveHourLocalTimes) {
    // The POSIX rule "<+03>-3" puts local time three hours ahead of UTC, so each UTC instant below
    // shows three hours later.
    ScopedTimeZone zone("<+03>-3");
    struct Case {
        std::chrono::sys_seconds utc;
        const char* expected;
    };
    using namespace std::chrono;
    // Month and day are zero-padded, the hour is not: 10:59:59 UTC is 13:59:59 local, written
    // 1:59:59 PM, and 21:00 UTC on the last day of 2025 is local midnight, 12:00:00 AM.
    const Case cases[] = {
        {sys_days(year(2026) / 1 / 1) - 3h, "01/01/2026 12:00:00 AM"},
        {sys_days(year(2026) / 3 / 9) + 9h + 5min + 7s, "03/09/2026 12:05:07 PM"},
        {sys_days(year(2026) / 12 / 31) + 10h + 59min + 59s, "12/31/2026 1:59:59 PM"},
        {sys_days(year(2026) / 7 / 4) + 5h, "07/04/2026 8:00:00 AM"},
    };
    for (const Case& c : cases) EXPECT_EQ(FLVRecorder::metadataDate(c.utc), c.expected);
}

// Flavours 1, 4 and 7 write under a console folder, all others under a second folder; the three
// files share the name FLV_<video id>_<request id> and differ only in extension.
TEST(FLVRecorderNamesTest, FolderAndFileNamesFollowTheLaunchFlavour) {
    const fs::path documents = platform::Paths::documents();
    for (const int64_t flavour : {-1, 0, 1, 2, 3, 4, 5, 6, 7}) {
        FLVRecorder recorder("20260101000000000", "REQ-42_a", "key");
        ASSERT_TRUE(recorder.CheckRequirementsForRecorder(flavour));
        const bool console = flavour == 1 || flavour == 4 || flavour == 7;
        const fs::path folder =
            console ? documents / "Farlink Files" / "Console" / "FLV" : documents / "Vendrill" / "FLV";
        EXPECT_EQ(recorder.recordingFolder(), folder) << flavour;
        EXPECT_TRUE(fs::is_directory(folder)) << flavour;
        EXPECT_EQ(recorder.videoFilePath(), folder / "FLV_20260101000000000_REQ-42_a.mp4");
        EXPECT_EQ(recorder.previewFilePath(), folder / "FLV_20260101000000000_REQ-42_a.png");
        EXPECT_EQ(recorder.metadataFilePath(), folder / "FLV_20260101000000000_REQ-42_a.dat");
    }
    // "Farlink Files" is made for every flavour.
    EXPECT_TRUE(fs::is_directory(documents / "Farlink Files"));
}

// The first recorder finds the folder missing, creates it and then finds it present; a second
// recorder only logs that it exists.
TEST(FLVRecorderNamesTest, LogsEachFolderItMakesOrFinds) {
    const fs::path folder = platform::Paths::documents() / "Vendrill" / "FLV";
    {
        LogCapture log;
        FLVRecorder recorder("1", "2", "3");
        ASSERT_TRUE(recorder.CheckRequirementsForRecorder(0));
        EXPECT_TRUE(log.contains("Folder: " + folder.string() + " does not exists...creating it..."));
        EXPECT_TRUE(log.contains("Folder: " + folder.string() + " was created successfully"));
        EXPECT_TRUE(log.contains("Folder: " + folder.string() + " already exists...everything is ready"));
    }
    LogCapture log;
    FLVRecorder again("1", "2", "3");
    ASSERT_TRUE(again.CheckRequirementsForRecorder(0));
    EXPECT_TRUE(log.contains("Folder already exists: " + folder.string()));
    EXPECT_FALSE(log.contains("creating it"));
}

TEST(FLVRecorderNamesTest, AFolderThatCannotBeMadeRefusesTheRecording) {
    const fs::path documents = platform::Paths::documents();
    fs::create_directories(documents);
    // A plain file takes the folder's name, so making the folder fails.
    std::ofstream(documents / "Vendrill") << "a file where the folder should be";
    LogCapture log;
    FLVRecorder recorder("1", "2", "3");
    EXPECT_FALSE(recorder.CheckRequirementsForRecorder(2));
    EXPECT_TRUE(log.contains("Folder: " + (documents / "Vendrill").string() + " wasn't created!!! Something failed"));
    // After the refused check, initialising also fails and no video file is written.
    EXPECT_FALSE(recorder.InitializeVideoComponentsWithSize(64, 48));
    EXPECT_FALSE(fs::exists(recorder.videoFilePath()));
}

TEST(FLVRecorderNamesTest, ARequestIdWithSeparatorsStaysInTheFolder) {
    // Each id holds slashes, backslashes, dots or a newline; the files must still sit directly in
    // the recording folder with no ".." in their names.
    for (const char* id : {"../../outside", "a/b", "..", "x\\y\n"}) {
        FLVRecorder recorder("20260101000000000", id, "key");
        ASSERT_TRUE(recorder.CheckRequirementsForRecorder(1));
        for (const fs::path& path :
             {recorder.videoFilePath(), recorder.previewFilePath(), recorder.metadataFilePath()}) {
            EXPECT_EQ(path.parent_path(), recorder.recordingFolder()) << path;
            EXPECT_EQ(path.filename().string().find(".."), std::string::npos) << path;
        }
    }
    // fileNamePart drops the dots and slashes and keeps letters, digits, '_' and '-'.
    EXPECT_EQ(FLVRecorder::fileNamePart("../../etc/x"), "etcx");
    EXPECT_EQ(FLVRecorder::fileNamePart("Req_1-Ab"), "Req_1-Ab");
}

TEST_F(RecorderTest, TenFramesMakeAFiveSecondH264VideoWithItsPreviewAndMetadata) {
    ScopedTimeZone zone("UTC0");
    // Wall time 13:04:05 UTC becomes RecordingStart 1:04:05 PM; after ten one-second frames
    // RecordingEnd is 1:04:15 PM.
    clock_->setWallTime(std::chrono::sys_days(std::chrono::year(2026) / 3 / 9) + 13h + 4min + 5s);
    FLVRecorder recorder("20260309130405000", "REQ1", "secret-key");
    start(recorder, 30, 20);  // records at 32 × 24
    EXPECT_TRUE(recorder.isRecording());
    EXPECT_EQ(recorder.width(), 32);
    EXPECT_EQ(recorder.height(), 24);

    // White, smaller than the recording: it sits at the lower-left corner.
    const auto pixels = filled(30, 20, 255, 255, 255);
    // Each of the ten frames advances the clock by a second, so the recording spans ten seconds.
    record(recorder, {30, 20, pixels}, 10);
    EXPECT_EQ(recorder.frameCount(), 10);
    recorder.releaseVideoComponents();
    EXPECT_FALSE(recorder.isRecording());

    const Playback video = play(recorder.videoFilePath());
    ASSERT_TRUE(video.opened);
    EXPECT_EQ(video.codec, AV_CODEC_ID_H264);
    // Time base 1/2 makes one tick half a second, so pts 0..9 with an end of 10 play for 5 s while
    // the metadata reports Duration=10.
    EXPECT_EQ(video.timeBase.num, 1);
    EXPECT_EQ(video.timeBase.den, 2);
    EXPECT_EQ(video.width, 32);
    EXPECT_EQ(video.height, 24);
    EXPECT_EQ(video.packets, 10);
    EXPECT_EQ(video.decoded, 10);
    EXPECT_EQ(video.pts, (std::vector<int64_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(video.end, 10);  // 5 s
    ASSERT_EQ(video.luma.size(), 32u * 24u);
    // Rows run top-down, so 23 × 32 + 0 is the bottom row's first pixel and 0 × 32 + 31 the top
    // row's last.
    EXPECT_GT(video.luma[23 * 32 + 0], 200);   // bottom-left: the image
    EXPECT_LT(video.luma[0 * 32 + 31], 60);    // top-right: nothing drawn

    // The preview is the first picture at its own size.
    const Playback preview = play(recorder.previewFilePath());
    ASSERT_TRUE(preview.opened);
    EXPECT_EQ(preview.codec, AV_CODEC_ID_PNG);
    EXPECT_EQ(preview.width, 30);
    EXPECT_EQ(preview.height, 20);

    const std::string folder = recorder.recordingFolder().string();
    // Width and height are the rounded recording size, 32 and 24; Duration=10 and
    // FramesPerSecond=1 match ten frames over ten seconds.
    EXPECT_EQ(readText(recorder.metadataFilePath()),
              "[flv]\nFLVFileName=" + folder + "/FLV_20260309130405000_REQ1.mp4\nFLVThumbnail=" + folder +
                  "/FLV_20260309130405000_REQ1.png\nIdRequest=REQ1\nRequestKey=secret-key\n"
                  "IdVideo=20260309130405000\nBlockSize=0\nWidth=32\nHeight=24\nLastUploadedBlock=-1\n"
                  "IdFLVGateway=0\nUploadPriority=1\nUploadRetryCount=0\nUploadURL=\nStatus=2\nDuration=10\n"
                  "FramesPerSecond=1\nRecordingStart=03/09/2026 1:04:05 PM\nRecordingEnd=03/09/2026 1:04:15 PM\n");
    struct stat info {};
    ASSERT_EQ(stat(recorder.metadataFilePath().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);  // it holds the request key
}

TEST_F(RecorderTest, ARecordingUnderASecondWritesZeroFramesPerSecond) {
    FLVRecorder recorder("1", "2", "3");
    start(recorder, 16, 16);
    const auto pixels = filled(16, 16, 0, 0, 255);
    recorder.addNewFrameToVideo({16, 16, pixels});
    // No clock step before the frame, then 999 ms: the recording lasts under a second, and both
    // Duration and FramesPerSecond are written as 0.
    clock_->advance(999ms);
    recorder.releaseVideoComponents();
    const std::string text = readText(recorder.metadataFilePath());
    EXPECT_NE(text.find("\nDuration=0\nFramesPerSecond=0\n"), std::string::npos) << text;
}

// The encoder's frames cannot be had after the first `good` ones.
class StarvedRecorder : public FLVRecorder {
public:
    StarvedRecorder(int good) : FLVRecorder("20260101000000000", "REQ", "key"), good_(good) {}

protected:
    // Post-decrement: with good 2 the first two calls get a real frame and every later one gets
    // null.
    AVFrame* allocateFrame(int width, int height) override {
        return good_-- > 0 ? FLVRecorder::allocateFrame(width, height) : nullptr;
    }

private:
    int good_;
};

TEST_F(RecorderTest, TenFrameAllocationFailuresStopFrameTakingAndTheStopStillFinishes) {
    LogCapture log;
    StarvedRecorder recorder(2);
    start(recorder, 16, 16);
    const auto pixels = filled(16, 16, 10, 200, 10);
    // Two good frames, then nine failed allocations: retries counts each failure.
    record(recorder, {16, 16, pixels}, 11);
    EXPECT_EQ(recorder.retries(), 9);
    EXPECT_FALSE(recorder.timeToDie());
    // The tenth failure reaches the limit and sets timeToDie.
    record(recorder, {16, 16, pixels}, 1);
    EXPECT_EQ(recorder.retries(), 10);
    EXPECT_TRUE(recorder.timeToDie());
    EXPECT_TRUE(log.contains("Error, bufferPool is null"));
    EXPECT_TRUE(log.contains("Reached maximum retries to fix buffer pool issue...stop recording..."));
    EXPECT_TRUE(log.contains("error appending image 11"));
    // Lost frames keep their places in the timeline; later ones are not taken.
    EXPECT_EQ(recorder.frameCount(), 12);
    record(recorder, {16, 16, pixels}, 3);
    // With timeToDie set, new frames are ignored, so the count stays at 12.
    EXPECT_EQ(recorder.frameCount(), 12);

    recorder.releaseVideoComponents();
    const Playback video = play(recorder.videoFilePath());
    ASSERT_TRUE(video.opened);
    EXPECT_EQ(video.packets, 2);
    EXPECT_EQ(video.end, 12);  // the video still lasts the whole 6 s
    EXPECT_TRUE(fs::exists(recorder.metadataFilePath()));
    // Duration counts clock seconds since the start, 11 + 1 + 3 = 15, including the seconds of
    // ignored frames.
    EXPECT_NE(readText(recorder.metadataFilePath()).find("\nDuration=15\nFramesPerSecond=0\n"), std::string::npos);
}

TEST_F(RecorderTest, StopPaths) {
    const auto pixels = filled(16, 16, 90, 90, 90);
    const RecorderImage image{16, 16, pixels};

    // Frames before the start, and a size that rounds to nothing, are ignored.
    FLVRecorder unstarted("1", "idle", "k");
    unstarted.addNewFrameToVideo(image);
    EXPECT_EQ(unstarted.frameCount(), 0);
    FLVRecorder narrow("1", "narrow", "k");
    ASSERT_TRUE(narrow.CheckRequirementsForRecorder(1));
    // A width of 3 rounds to 0, so initialising fails and later frames are ignored.
    EXPECT_FALSE(narrow.InitializeVideoComponentsWithSize(3, 600));
    narrow.addNewFrameToVideo(image);
    EXPECT_EQ(narrow.frameCount(), 0);

    // The connection's stop: time to die, then the finish; a second finish
    // and later frames change nothing.
    FLVRecorder stopped("1", "stopped", "k");
    start(stopped, 16, 16);
    record(stopped, image, 2);
    // Set before the third frame, which is then ignored, so only two frames count.
    stopped.setTimeToDie(true);
    record(stopped, image, 1);
    stopped.releaseVideoComponents();
    const std::string metadata = readText(stopped.metadataFilePath());
    // A second release must leave the metadata exactly as the first wrote it.
    stopped.releaseVideoComponents();
    stopped.setTimeToDie(false);
    // Clearing timeToDie after the release does not let frames in again.
    record(stopped, image, 1);
    EXPECT_TRUE(stopped.released());
    EXPECT_EQ(stopped.frameCount(), 2);
    EXPECT_EQ(play(stopped.videoFilePath()).packets, 2);
    EXPECT_EQ(readText(stopped.metadataFilePath()), metadata);
    EXPECT_FALSE(stopped.InitializeVideoComponentsWithSize(16, 16));  // a recorder records once

    // A recorder dropped while recording still leaves a playable file.
    fs::path dropped;
    {
        FLVRecorder recorder("1", "dropped", "k");
        start(recorder, 16, 16);
        record(recorder, image, 3);
        dropped = recorder.videoFilePath();
    }
    // The destructor finished the file: all three frames decode, and the metadata and preview
    // exist.
    EXPECT_EQ(play(dropped).decoded, 3);
    // replace_extension changes dropped in place, so the next line swaps .dat for .png.
    EXPECT_TRUE(fs::exists(dropped.replace_extension(".dat")));
    EXPECT_TRUE(fs::exists(dropped.replace_extension(".png")));

    // A recording stopped before its first frame is still finished.
    FLVRecorder empty("1", "empty", "k");
    start(empty, 16, 16);
    // Releasing before any frame still writes the video and the metadata files.
    empty.releaseVideoComponents();
    EXPECT_TRUE(fs::exists(empty.videoFilePath()));
    EXPECT_TRUE(fs::exists(empty.metadataFilePath()));
}

}  // namespace
