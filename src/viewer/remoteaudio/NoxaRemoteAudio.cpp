/*
 * Handles the agent's audio module through its packets: a module start leads to playback or a
 * listing, an endpoint list sets the stored devices and the chosen endpoint, a format brings a new
 * decoder and a new player, and audio data feeds the decoder's ring. The player pulls decoded
 * audio back through `onRequestAudioData` on the audio thread. Players are never reused:
 * `prepareAudioRender` makes a new one each time and hands the old one to the main queue to be
 * shut down. The process-wide active flag, endpoint and observers sit in one static with its own
 * mutex; the code takes that mutex and the module's `mutex_` one at a time.
 */
#include "viewer/remoteaudio/NoxaRemoteAudio.h"

#include <algorithm>
#include <cstring>

#include "noxautils/log/Log.h"
#include "platform/Clock.h"
#include "platform/MainQueue.h"

namespace viewer {

namespace P = RemoteAudioPackets;

namespace {

struct ClassWideState {
    std::mutex mutex;
    bool isActive = false;
    std::optional<std::string> endpointID;
    std::vector<std::weak_ptr<NoxaRemoteAudioObserver>> observers;
};

ClassWideState& classWide() {
    // A function-local static, built on first use; the language makes that first construction safe
    // under concurrent calls.
    static ClassWideState state;
    return state;
}

// Players are shut down on the main queue: never on the audio thread, whose
// pull may hold the last reference to a module, and never under a lock.
void shutDownLater(std::shared_ptr<AudioClientRender> render) {
    if (!render) return;
    // The posted lambda owns the player until it runs; without a main queue the shutdown happens
    // on the calling thread.
    if (const auto queue = platform::MainQueue::current()) {
        queue->async([render = std::move(render)] { render->shutDown(); });
    } else {
        render->shutDown();
    }
}

}  // namespace

std::shared_ptr<NoxaRemoteAudio> NoxaRemoteAudio::init(SendAnswerBlock send,
                                                       std::shared_ptr<platform::AudioBackend> audio,
                                                       CannotPlayHandler onCannotPlay) {
    // `weak_from_this` and `shared_from_this` need the module to be owned by a `shared_ptr`;
    // `shared_from_this` throws `std::bad_weak_ptr` otherwise.
    return std::make_shared<NoxaRemoteAudio>(std::move(send), std::move(audio), std::move(onCannotPlay));
}

NoxaRemoteAudio::NoxaRemoteAudio(SendAnswerBlock send, std::shared_ptr<platform::AudioBackend> audio,
                                 CannotPlayHandler onCannotPlay)
    : sendAnswerBlock(std::move(send)), audio_(std::move(audio)), onCannotPlay_(std::move(onCannotPlay)) {}

// The last reference may be dropped in a pull on the audio thread, where the player must not be
// destroyed, so its shutdown is deferred.
NoxaRemoteAudio::~NoxaRemoteAudio() { shutDownLater(std::move(audioRender_)); }

bool NoxaRemoteAudio::prepareAudioRender() {
    if (!audio_) return false;
    auto render = std::make_shared<AudioClientRender>(audio_);
    render->setAudioSource(weak_from_this());
    std::shared_ptr<AudioClientRender> previous;
    {
        std::lock_guard lock(mutex_);
        // Swapped under the lock; the old player is shut down outside it.
        previous = std::exchange(audioRender_, std::move(render));
    }
    shutDownLater(std::move(previous));
    return true;
}

void NoxaRemoteAudio::startRemoteAudioPlayback(const std::optional<std::string>& endpoint) {
    if (!prepareAudioRender()) return;
    setEndpointID(endpoint);
    bool started = false;
    {
        std::lock_guard lock(mutex_);
        started = isModuleStarted_;
    }
    // Once the module has started, only the endpoint goes to the agent. Otherwise the module is
    // started, and its start reply calls back here with the stored endpoint, because the module is
    // marked active below.
    if (started) {
        sendTextPacketType(P::kCaptureEndpoint, remoteAudioCaptureText(endpoint));
    } else {
        startRemoteAudioModule();
    }
    setIsActive(true);
}

void NoxaRemoteAudio::startRemoteAudioModule() {
    if (!prepareAudioRender()) return;
    sendPacketType(P::kModuleStart, P::kStartText);
    setIsActive(true);
}

void NoxaRemoteAudio::listRemoteAudio() {
    bool started = false;
    {
        std::lock_guard lock(mutex_);
        started = isModuleStarted_;
    }
    if (started) {
        sendTextPacketType(P::kListRequest, P::kListRequestText);
    } else {
        startRemoteAudioModule();
    }
}

void NoxaRemoteAudio::stopRemoteAudio() {
    // `self` keeps the module alive until the posted stop runs.
    auto stop = [self = shared_from_this()] {
        std::shared_ptr<AudioClientRender> render;
        {
            std::lock_guard lock(self->mutex_);
            // Taken out under the lock; from then on `audioRender()` returns null for the other
            // threads.
            render = std::move(self->audioRender_);
        }
        if (render) render->shutDown();
        // The technician's stop ends remote audio also when no player could
        // be made: the agent's module may run all the same.
        setIsActive(false);
        self->sendPacketType(P::kModuleStop, P::kStopText);
    };
    if (const auto queue = platform::MainQueue::current()) {
        queue->async(std::move(stop));
    } else {
        stop();
    }
}

std::vector<NoxaRemoteAudioDevice> NoxaRemoteAudio::remoteAudioDevices() const {
    std::lock_guard lock(mutex_);
    return remoteAudioDevices_;
}

void NoxaRemoteAudio::processRemotePacket(uint32_t type, noxa::ByteView data) {
    if (type == P::kModuleStart) {
        {
            std::lock_guard lock(mutex_);
            isModuleStarted_ = true;
        }
        // Active means playback was wanted, e.g. before a reconnection, so it resumes on the
        // stored endpoint; otherwise the endpoints are requested.
        if (isActive()) {
            startRemoteAudioPlayback(endpointID());
        } else {
            listRemoteAudio();
        }
        return;
    }
    if (type != P::kModuleMessage) return;
    const auto message = readRemoteAudioMessage(data);
    if (!message) {
        noxa::log::warning("NoxaRemoteAudio::processRemotePacket - message of {} bytes cut short, dropped", data.size());
        return;
    }
    switch (message->type) {
        case P::kEndpointList:
        // Both message types carry the same endpoint list.
        case P::kListRequest:
            parseEndpoints(message->payload);
            return;
        case P::kFormat:
            if (applyFormat(message->payload)) {
                sendTextPacketType(P::kStartSending, P::kStartSendingText);
                return;
            }
            noxa::log::info("Failed to init audio engine...");
            // Picks the refusal type by whether a player exists at that moment.
            sendPacketType(audioRender() ? P::kFormatRefused : P::kFormatRefusedNoPlayer, "");
            return;
        case P::kAudioData:
            if (!processAudioData(message->payload)) noxa::log::info("Error processing audio data packet...");
            return;
        default:
            return;
    }
}

bool NoxaRemoteAudio::applyFormat(noxa::ByteView payload) {
    const auto format = readRemoteAudioFormat(payload);
    if (!format) {
        noxa::log::info("Invalid format data...");
        return false;
    }
    // A format is taken only once playback has made a player.
    if (!audioRender()) return false;
    {
        std::lock_guard lock(mutex_);
        if (audioDecoder_) {
            noxa::log::info("Removing old decoder...");
            audioDecoder_.reset();
        }
    }
    auto decoder = std::make_shared<OpusDecoderWrapper>(format->channels, int32_t(format->sampleRate),
                                                        format->bitsPerSample, int32_t(soundNodeCount));
    {
        std::lock_guard lock(mutex_);
        audioDecoder_ = std::move(decoder);
    }
    // The format is set on the new player, so it is set after the replacement; it takes effect
    // when the first audio data starts that player.
    if (!prepareAudioRender()) return false;
    audioRender()->setDataFormat({.sampleRate = double(format->sampleRate),
                                  .channelsPerFrame = format->channels,
                                  .bitsPerChannel = format->bitsPerSample});
    return true;
}

bool NoxaRemoteAudio::processAudioData(noxa::ByteView payload) {
    const auto record = readRemoteAudioData(payload);
    if (!record) {
        noxa::log::warning("NoxaRemoteAudio::processAudioData - record of {} bytes cut short, dropped", payload.size());
        return false;
    }
    if (!record->hasAudio) return true;
    // Nothing can be heard: dropped quietly until the stop takes effect.
    if (outputCheck_.gaveUp()) return true;
    const auto decoder = audioDecoder();
    // Before any format there is no decoder, and the audio counts as handled.
    if (!decoder) return true;
    // Remembered so that the first refusal of a full ring can be told from the later ones.
    const bool wasDroppingFull = decoder->IsDroppingForFullRing();
    const bool accepted =
        decoder->AddEncodedBytes(record->opus.data(), int32_t(record->opus.size()),
                                 int32_t(std::min<uint32_t>(record->decodedLength, OpusDecoderWrapper::kDecodeBufferBytes)));
    // A player that paused itself after a long silence runs again.
    bool outputRefused = false;
    // A new player after a format is opened and primed here by the first audio; a player that
    // paused itself runs again. A failed start counts as a refused output.
    if (const auto render = audioRender(); render && !render->isRunning()) outputRefused = !render->start();
    const bool ringFull = !accepted && decoder->IsDroppingForFullRing();
    // The check decides from the refusal, the full ring, the pull count and the time; a `true`
    // gives up on the output.
    if (outputCheck_.cannotPlayAfter({.outputRefused = outputRefused,
                                      .ringFull = ringFull,
                                      .pulls = pulls_.load(),
                                      .now = platform::Clock::shared()->now()})) {
        cannotPlay();
        return true;
    }
    // The later refusals of a full ring were logged with its first.
    return accepted || (ringFull && wasDroppingFull);
}

void NoxaRemoteAudio::cannotPlay() {
    noxa::log::warning("NoxaRemoteAudio - The sound output cannot play the remote audio, stopping it...");
    const auto self = shared_from_this();
    // Observers are told before the module is stopped, by the handler or by itself.
    notifyObservers(&NoxaRemoteAudioObserver::remoteAudioCannotPlay, self);
    if (onCannotPlay_) {
        onCannotPlay_(self);
    } else {
        stopRemoteAudio();
    }
}

void NoxaRemoteAudio::parseEndpoints(noxa::ByteView payload) {
    const std::string_view xml(reinterpret_cast<const char*>(payload.data()), payload.size());
    // A list that cannot be read becomes an empty list, which still replaces the stored devices.
    auto devices = readRemoteAudioEndpoints(xml).value_or(std::vector<NoxaRemoteAudioDevice>{});
    std::optional<std::string> defaultID;
    for (const auto& device : devices) {
        if (!device.isDefault) continue;
        defaultID = device.deviceId;
        // A default device is chosen only when no endpoint is stored, so an endpoint kept from an
        // earlier connection wins.
        if (!endpointID()) setEndpointID(device.deviceId);
    }
    if (!endpointID()) setEndpointID(defaultID);
    {
        std::lock_guard lock(mutex_);
        remoteAudioDevices_ = std::move(devices);
    }
    // Observers are told after the list is stored, so `remoteAudioDevices()` already returns it.
    notifyObservers(&NoxaRemoteAudioObserver::remoteAudioListUpdated, shared_from_this());
}

bool NoxaRemoteAudio::onRequestAudioData(uint8_t* buffer, uint32_t& length, uint32_t capacity) {
    // Only a count for the output check, hence relaxed ordering.
    pulls_.fetch_add(1, std::memory_order_relaxed);
    // Zeroed first, so a failed read or a pre-buffering pull plays silence; on a successful read
    // `length` stays at `capacity`.
    std::memset(buffer, 0, capacity);
    const auto decoder = audioDecoder();
    if (!decoder) return true;
    // While pre-buffering, a pull returns length 0, which the player counts as idle, until enough
    // data is buffered.
    if (decoder->IsPreBuffering()) {
        if (!decoder->HasEnoughBufferedData()) {
            length = 0;
            return true;
        }
        decoder->SetPreBuffering(false);
        noxa::log::info("Data is again available, disabling pre buffering and going to play...");
    }
    if (!decoder->ReadDecodedDataFromStream(int32_t(capacity), buffer)) {
        length = 0;
        noxa::log::info("No available data, enabling pre buffering...");
        // An empty ring switches to pre-buffering, so playback waits until the ring has refilled.
        decoder->SetPreBuffering(true);
    }
    return true;
}

void NoxaRemoteAudio::sendTextPacketType(uint32_t messageType, std::string_view text) {
    if (!sendAnswerBlock) return;
    // Wraps the text in a `kModuleMessage` with `messageType` as its inner type; `sendPacketType`
    // sends its type at the top level.
    sendAnswerBlock(P::kModuleMessage, encodeRemoteAudioMessage(messageType, noxa::bytesOf(text)));
}

void NoxaRemoteAudio::sendPacketType(uint32_t type, std::string_view text) {
    if (!sendAnswerBlock) return;
    const noxa::ByteView bytes = noxa::bytesOf(text);
    sendAnswerBlock(type, noxa::Bytes(bytes.begin(), bytes.end()));
}

std::shared_ptr<AudioClientRender> NoxaRemoteAudio::audioRender() const {
    std::lock_guard lock(mutex_);
    return audioRender_;
}

std::shared_ptr<OpusDecoderWrapper> NoxaRemoteAudio::audioDecoder() const {
    std::lock_guard lock(mutex_);
    return audioDecoder_;
}

bool NoxaRemoteAudio::isModuleStarted() const {
    std::lock_guard lock(mutex_);
    return isModuleStarted_;
}

bool NoxaRemoteAudio::isActive() {
    std::lock_guard lock(classWide().mutex);
    return classWide().isActive;
}

void NoxaRemoteAudio::setIsActive(bool active) {
    std::lock_guard lock(classWide().mutex);
    classWide().isActive = active;
}

std::optional<std::string> NoxaRemoteAudio::endpointID() {
    std::lock_guard lock(classWide().mutex);
    return classWide().endpointID;
}

void NoxaRemoteAudio::setEndpointID(std::optional<std::string> endpoint) {
    std::lock_guard lock(classWide().mutex);
    classWide().endpointID = std::move(endpoint);
}

void NoxaRemoteAudio::addObserver(const std::shared_ptr<NoxaRemoteAudioObserver>& observer) {
    std::lock_guard lock(classWide().mutex);
    auto& list = classWide().observers;
    // Identity is checked through the locked pointers, so adding the same observer twice keeps one
    // entry.
    const bool known = std::any_of(list.begin(), list.end(), [&](const auto& entry) { return entry.lock() == observer; });
    if (!known) list.push_back(observer);
}

void NoxaRemoteAudio::notifyObservers(ObserverOperation operation, const std::shared_ptr<NoxaRemoteAudio>& module) {
    std::vector<std::weak_ptr<NoxaRemoteAudioObserver>> snapshot;
    {
        std::lock_guard lock(classWide().mutex);
        auto& list = classWide().observers;
        // Expired observers are pruned at each notification; the snapshot lets the callbacks run
        // without the lock, so they can call `addObserver`.
        list.erase(std::remove_if(list.begin(), list.end(), [](const auto& entry) { return entry.expired(); }),
                   list.end());
        snapshot = list;
    }
    for (const auto& entry : snapshot) {
        if (const auto observer = entry.lock()) ((*observer).*operation)(module);
    }
}

void NoxaRemoteAudio::resetClassWideStateForTests() {
    std::lock_guard lock(classWide().mutex);
    classWide().isActive = false;
    classWide().endpointID.reset();
    classWide().observers.clear();
}

}  // namespace viewer
