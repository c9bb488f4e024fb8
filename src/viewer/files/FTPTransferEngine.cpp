/*
 * Carries the work that every download and upload shares. Packets and session events go out
 * through the connection only while it still exists, and state changes report an ended element to
 * the queue. A once-per-second main-queue timer turns the bytes given to countBytes into speed,
 * percentage and time left on the queue element. startProgressTimer must run before any tick
 * counts anything; stopProgressTimer and the destructor both cancel the timer.
 */
#include "viewer/files/FTPTransferEngine.h"

#include <cstdio>

#include "noxautils/log/Log.h"
#include "platform/MainQueue.h"
#include "viewer/files/FTPTransferPackets.h"
#include "noxautils/files/VuFtpFunctions.h"

namespace viewer {

using noxa::VuFtpFunctions;

// 3725 seconds gives 01:02:05; the hours field is only a minimum width, so 100 hours print with
// three digits.
std::string transferTimeText(int64_t seconds) {
    char text[64];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", static_cast<int>(seconds / 3600),
                  static_cast<int>((seconds % 3600) / 60), static_cast<int>(seconds % 60));
    return text;
}

FTPTransferEngine::~FTPTransferEngine() { speedTimer.cancel(); }

std::shared_ptr<FTPQueueElement> FTPTransferEngine::getFTPItem() const { return item_.get(); }

void FTPTransferEngine::LogErrorData(uint16_t code) {
    if (const auto text = FTPTransferPackets::resultText(code)) noxa::log::error("[FTP] - {}", *text);
}

bool FTPTransferEngine::progressTimerRunning() const {
    std::lock_guard lock(mutex_);
    return timerRunning_;
}

void FTPTransferEngine::send(uint32_t type, noxa::Bytes body) {
    if (const auto sender = connection()) sender->sendPacketWithType(type, std::move(body));
}

void FTPTransferEngine::postEvent(uint32_t type, const std::string& text, int64_t size) {
    // The event carries the size's low 32 bits.
    if (const auto sender = connection()) sender->addSessionEvent(type, text, static_cast<int32_t>(size));
}

// Without an element nothing is set; only the finished and failed states tell the queue, which may
// then start the next transfer.
void FTPTransferEngine::setState(int32_t state) {
    if (!queueItem) return;
    queueItem->setState(state);
    if (state == FTPQueueElement::kFinished || state == FTPQueueElement::kFailed)
        if (const auto queue = delegate()) queue->TransferEnded(queueItem);
}

// Clears the five one-second slots and the per-second count. The running total starts at
// `counted`, which both timer functions take from speedRestart, so percentage and time left
// include the bytes reported there.
void FTPTransferEngine::resetSpeed(int64_t total, int64_t counted) {
    speedRemoteFileSize = total;
    speedBytesTransfered = 0;
    speedBytesTransferedTotal = counted;
    for (auto& slot : speedLastSpeedReached) slot = 0;
    speedCurrentSpeedDivision = 0;
    speedFirstGroup = false;
}

void FTPTransferEngine::countBytes(int64_t bytes) {
    speedBytesTransfered += bytes;
    speedBytesTransferedTotal += bytes;
}

// Without a main queue no timer starts and timerRunning_ stays false. The tick holds only a weak
// reference, so a tick that fires after the engine is gone does nothing.
void FTPTransferEngine::startProgressTimer() {
    if (timerRunning_) return;
    const auto main = platform::MainQueue::current();
    if (!main) return;
    resetSpeed(speedRemoteFileSize, speedRestart());
    timerRunning_ = true;
    const std::weak_ptr<FTPTransferEngine> weak = weak_from_this();
    speedTimer = main->every(std::chrono::seconds(1), [weak] {
        if (const auto engine = weak.lock()) engine->progressTick();
    });
}

void FTPTransferEngine::stopProgressTimer() {
    speedTimer.cancel();
    timerRunning_ = false;
    resetSpeed(speedRemoteFileSize, speedRestart());
}

// Example: slots of 100, 200 and 300 bytes give n 3 and an average of 200. With a 10 000-byte file
// and 600 counted, time left is 9400 / 200 = 47 seconds and progress is 6 percent. Once five slots
// are written, the average spans all five and each tick overwrites the oldest.
void FTPTransferEngine::progressTick() {
    std::lock_guard lock(mutex_);
    if (!timerRunning_ || !queueItem) return;
    speedLastSpeedReached[speedCurrentSpeedDivision] = speedBytesTransfered;
    const int32_t n = speedFirstGroup ? 5 : speedCurrentSpeedDivision + 1;
    int64_t sum = 0;
    for (int32_t i = 0; i < n; ++i) sum += speedLastSpeedReached[i];
    const int64_t average = sum / n;
    // Nothing counted yet: the next tick rewrites this slot.
    if (average == 0) return;
    const int64_t left = (speedRemoteFileSize - speedBytesTransferedTotal) / average;
    const int64_t progress = speedRemoteFileSize > 0 ? speedBytesTransferedTotal * 100 / speedRemoteFileSize : 0;
    if (++speedCurrentSpeedDivision > 4) {
        speedCurrentSpeedDivision = 0;
        speedFirstGroup = true;
    }
    speedBytesTransfered = 0;
    queueItem->setProgress(static_cast<int32_t>(progress));
    queueItem->setSpeed(VuFtpFunctions::bytesStringFormat(average));
    queueItem->setTimeRemaining(transferTimeText(left));
    if (const auto queue = delegate()) queue->UpdateProgressQueueItem(queueItem);
}

// 2 seconds elapsed give T 120 000, and 600 000 bytes over that give V 5000; a zero T gives V 0.
FTPTransferEngine::Timing FTPTransferEngine::transferTiming(int64_t size) const {
    const auto elapsed = platform::Clock::shared()->now() - TransferStartTime;
    Timing timing;
    // Sixty thousand per second: the figure the reports are read in.
    timing.T = static_cast<int64_t>(std::chrono::duration<double>(elapsed).count() * 60000.0);
    timing.V = timing.T > 0 ? static_cast<double>(size) * 1000.0 / static_cast<double>(timing.T) : 0.0;
    return timing;
}

}  // namespace viewer
