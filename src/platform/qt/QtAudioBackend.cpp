/*
 * Implements the audio backend on Qt Multimedia, with every Qt audio object made, used and stopped
 * on a dedicated "audio" thread. `runOnAudioThread` runs tasks there and waits for them. Capture
 * starts a `QAudioSource` in push mode and regroups its `readyRead` pieces into whole buffers for
 * the callback. Playback starts a `QAudioSink` in pull mode on a `PullDevice`, which calls the
 * playback callback to refill one buffer at a time. The stream objects own these Qt objects and
 * tear them down on the audio thread.
 */
#include "platform/qt/QtAudioBackend.h"

#include <QAudioDevice>
#include <QAudioSink>
#include <QAudioSource>
#include <QIODevice>
#include <QMediaDevices>
#include <QMetaObject>
#include <QThread>

#include <algorithm>
#include <cstring>
#include <optional>

namespace platform {

namespace {

// Only rate, channel count and either float or 16-bit integer samples are carried over.
QAudioFormat toQt(const AudioFormat& format) {
    QAudioFormat qt;
    qt.setSampleRate(format.sampleRate);
    qt.setChannelCount(format.channels);
    qt.setSampleFormat(format.floatSamples ? QAudioFormat::Float : QAudioFormat::Int16);
    return qt;
}

// The return after the switch covers values outside the listed enumerators.
AudioError fromQt(QAudio::Error error) {
    switch (error) {
        case QAudio::NoError: return AudioError::None;
        case QAudio::OpenError: return AudioError::NotRunning;
        case QAudio::IOError:
        case QAudio::UnderrunError:
        case QAudio::FatalError: return AudioError::Unspecified;
    }
    return AudioError::Unspecified;
}

// The named device of the list, the default one for an empty name.
std::optional<QAudioDevice> findDevice(const QList<QAudioDevice>& list, const QAudioDevice& fallback,
                                       const std::string& id) {
    if (id.empty()) {
        // Without a default (a server whose only source is a monitor), the
        // first device of the list.
        if (!fallback.isNull()) return fallback;
        // No default and no devices means no device, which `streamDevice` reports as BadDevice.
        if (list.isEmpty()) return std::nullopt;
        return list.front();
    }
    for (const QAudioDevice& device : list) {
        // A named device must match a Qt id exactly; no match gives BadDevice.
        if (device.id().toStdString() == id) return device;
    }
    return std::nullopt;
}

// The device a stream asks for, when it takes the stream's format; the
// reason in `result` otherwise.
std::optional<QAudioDevice> streamDevice(const QList<QAudioDevice>& list, const QAudioDevice& fallback,
                                         const AudioStreamRequest& request, AudioOpenResult& result) {
    const auto device = findDevice(list, fallback, request.deviceId);
    if (!device) {
        result.error = AudioError::BadDevice;
        return std::nullopt;
    }
    // Checking the format first reports UnsupportedFormat instead of a failure when the stream
    // starts.
    if (!device->isFormatSupported(toQt(request.format))) {
        result.error = AudioError::UnsupportedFormat;
        return std::nullopt;
    }
    return device;
}

// Feeds a sink from the playback callback, one whole buffer at a time.
class PullDevice final : public QIODevice {
public:
    PullDevice(size_t bufferBytes, AudioBackend::PlaybackCallback callback)
        : buffer_(bufferBytes), callback_(std::move(callback)) {}

    // Always reports at least one whole buffer, so the sink never sees the device run dry.
    qint64 bytesAvailable() const override { return qint64(buffer_.size()) + QIODevice::bytesAvailable(); }
    bool isSequential() const override { return true; }

protected:
    // Always fills `maxSize`, calling the callback whenever the buffer is used up. With a
    // 1024-byte buffer and `maxSize` 1500, it refills, copies 1024, refills, and copies 476,
    // leaving 548 bytes for the next read.
    qint64 readData(char* data, qint64 maxSize) override {
        qint64 written = 0;
        while (written < maxSize) {
            if (offset_ == buffer_.size()) {
                callback_(std::span<uint8_t>(buffer_));
                offset_ = 0;
            }
            const size_t take = std::min<size_t>(buffer_.size() - offset_, size_t(maxSize - written));
            std::memcpy(data + written, buffer_.data() + offset_, take);
            offset_ += take;
            written += qint64(take);
        }
        return written;
    }
    // The device is read-only; writes are refused with -1.
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    std::vector<uint8_t> buffer_;
    // Starting at the end makes the first read call the callback; `buffer_` is declared first, so
    // its size is set here.
    size_t offset_ = buffer_.size();
    AudioBackend::PlaybackCallback callback_;
};

// Holds a reference to the backend, so a stream must not outlive it.
class QtCaptureStream final : public AudioStream {
public:
    QtCaptureStream(QtAudioBackend& backend, std::unique_ptr<QAudioSource> source)
        : backend_(backend), source_(std::move(source)) {}
    ~QtCaptureStream() override { stop(); }

    // Teardown runs on the audio thread, where the source was made, and waits for it. After that,
    // the destructor's call finds `source_` empty and returns.
    void stop() override {
        if (!source_) return;
        backend_.runOnAudioThread([this] {
            source_->stop();
            source_.reset();
        });
    }
    // Capture ignores volume.
    void setVolume(float) override {}

private:
    QtAudioBackend& backend_;
    std::unique_ptr<QAudioSource> source_;
};

class QtPlaybackStream final : public AudioStream {
public:
    QtPlaybackStream(QtAudioBackend& backend, std::unique_ptr<QAudioSink> sink, std::unique_ptr<PullDevice> feed)
        : backend_(backend), sink_(std::move(sink)), feed_(std::move(feed)) {}
    ~QtPlaybackStream() override { stop(); }

    void stop() override {
        if (!sink_) return;
        backend_.runOnAudioThread([this] {
            sink_->stop();
            sink_.reset();
            // The feed is freed only after the sink has stopped reading from it.
            feed_.reset();
        });
    }
    void setVolume(float volume) override {
        backend_.runOnAudioThread([this, volume] {
            // Out-of-range volumes are clamped, e.g. 1.5 becomes 1.0.
            if (sink_) sink_->setVolume(std::clamp(volume, 0.0f, 1.0f));
        });
    }

private:
    QtAudioBackend& backend_;
    std::unique_ptr<QAudioSink> sink_;
    std::unique_ptr<PullDevice> feed_;
};

}  // namespace

QtAudioBackend::QtAudioBackend() : thread_(std::make_unique<QThread>()) {
    thread_->setObjectName("audio");
    // `context_` lives on the audio thread, so tasks invoked on it run there. It is deleted when
    // the thread finishes.
    context_ = new QObject;
    context_->moveToThread(thread_.get());
    QObject::connect(thread_.get(), &QThread::finished, context_, &QObject::deleteLater);
    thread_->start();
}

QtAudioBackend::~QtAudioBackend() {
    // Blocks until the audio thread's loop has ended.
    thread_->quit();
    thread_->wait();
}

void QtAudioBackend::runOnAudioThread(const std::function<void()>& task) {
    // Runs the task directly when already on the audio thread, because a blocking queued call to
    // the thread's own object would deadlock.
    if (QThread::currentThread() == thread_.get()) {
        task();
        return;
    }
    // Capturing `task` by reference is fine because the call waits for the task to finish.
    QMetaObject::invokeMethod(context_, [&task] { task(); }, Qt::BlockingQueuedConnection);
}

// Devices in both lists are merged by id into one entry with both flags set; the name comes from
// the input list, which is read first.
std::vector<AudioDeviceInfo> QtAudioBackend::devices() {
    std::vector<AudioDeviceInfo> list;
    runOnAudioThread([&list] {
        const auto add = [&list](const QAudioDevice& device, bool input) {
            const std::string id = device.id().toStdString();
            auto found = std::find_if(list.begin(), list.end(), [&](const auto& known) { return known.id == id; });
            if (found == list.end()) {
                list.push_back({.id = id, .name = device.description().toStdString()});
                found = std::prev(list.end());
            }
            (input ? found->hasInput : found->hasOutput) = true;
        };
        for (const QAudioDevice& device : QMediaDevices::audioInputs()) add(device, true);
        for (const QAudioDevice& device : QMediaDevices::audioOutputs()) add(device, false);
    });
    return list;
}

AudioOpenResult QtAudioBackend::openCapture(const AudioStreamRequest& request, CaptureCallback callback) {
    AudioOpenResult result;
    runOnAudioThread([&] {
        const auto device = streamDevice(QMediaDevices::audioInputs(), QMediaDevices::defaultAudioInput(), request, result);
        if (!device) return;
        const QAudioFormat format = toQt(request.format);
        auto source = std::make_unique<QAudioSource>(*device, format);
        source->setBufferSize(qsizetype(request.bufferBytes * 3));
        QIODevice* io = source->start();
        // A null device from `start` means the source could not run, reported as NotRunning.
        if (!io || source->error() != QAudio::NoError) {
            result.error = io ? fromQt(source->error()) : AudioError::NotRunning;
            return;
        }
        // Recorded bytes arrive in pieces of the sound system's size; the
        // callback gets them in whole buffers.
        auto pending = std::make_shared<std::vector<uint8_t>>();
        const size_t size = request.bufferBytes;
        // Leftover bytes wait in `pending`. With 960-byte buffers and 700-byte pieces, the first
        // piece is kept; the second makes 1400, giving one callback and 440 left.
        QObject::connect(io, &QIODevice::readyRead, io, [io, pending, size, callback] {
            const QByteArray bytes = io->readAll();
            pending->insert(pending->end(), bytes.begin(), bytes.end());
            size_t used = 0;
            while (pending->size() - used >= size) {
                callback(std::span<const uint8_t>(pending->data() + used, size));
                used += size;
            }
            // Only the bytes already handed out are dropped.
            pending->erase(pending->begin(), pending->begin() + std::ptrdiff_t(used));
        });
        result.stream = std::make_unique<QtCaptureStream>(*this, std::move(source));
    });
    return result;
}

AudioOpenResult QtAudioBackend::openPlayback(const AudioStreamRequest& request, PlaybackCallback callback) {
    AudioOpenResult result;
    runOnAudioThread([&] {
        const auto device = streamDevice(QMediaDevices::audioOutputs(), QMediaDevices::defaultAudioOutput(), request, result);
        if (!device) return;
        const QAudioFormat format = toQt(request.format);
        auto sink = std::make_unique<QAudioSink>(*device, format);
        // The sink gets room for six buffers, and the source above gets room for three.
        sink->setBufferSize(qsizetype(request.bufferBytes * 6));
        auto feed = std::make_unique<PullDevice>(request.bufferBytes, std::move(callback));
        // The device must be open before the sink can read from it.
        feed->open(QIODevice::ReadOnly);
        sink->start(feed.get());
        if (sink->error() != QAudio::NoError) {
            result.error = fromQt(sink->error());
            // Stopped before `sink` and `feed` are destroyed at the end of the lambda.
            sink->stop();
            return;
        }
        result.stream = std::make_unique<QtPlaybackStream>(*this, std::move(sink), std::move(feed));
    });
    return result;
}

}  // namespace platform
