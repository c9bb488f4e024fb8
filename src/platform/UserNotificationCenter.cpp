/*
 * Keeps one process-wide notification centre behind a mutex: install replaces it and shared
 * returns it, or a null pointer while none is installed. Both accessors hold function-local
 * statics, so they exist before first use.
 */
#include "platform/UserNotificationCenter.h"

#include <mutex>

namespace platform {

namespace {

std::mutex& centerMutex() {
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<UserNotificationCenter>& installedCenter() {
    static std::shared_ptr<UserNotificationCenter> center;
    return center;
}

}  // namespace

std::shared_ptr<UserNotificationCenter> UserNotificationCenter::shared() {
    std::lock_guard lock(centerMutex());
    return installedCenter();
}

void UserNotificationCenter::install(std::shared_ptr<UserNotificationCenter> center) {
    std::lock_guard lock(centerMutex());
    installedCenter() = std::move(center);
}

}  // namespace platform
