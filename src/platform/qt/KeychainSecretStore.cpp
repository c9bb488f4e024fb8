/*
 * Stores secrets through QtKeychain jobs under one service name, one job per read, write or
 * remove. Each job deletes itself after finishing and then runs its completion on Qt's event loop.
 * `secretServiceAvailable` asks the session bus whether a secret service exists, and
 * `openSecretStore` uses that, or an environment setting, to pick between this store and a file
 * store.
 */
#include "platform/qt/KeychainSecretStore.h"

#include <cstdlib>
#include <mutex>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QString>
#include <qt6keychain/keychain.h>
#include <spdlog/spdlog.h>

namespace platform {

namespace {

const QString kSecretServiceName = QStringLiteral("org.freedesktop.secrets");

template <class Job>
Job* makeJob(const std::string& service, const std::string& item) {
    auto* job = new Job(QString::fromStdString(service));
    // Auto-delete frees the job after it reports, so nothing keeps the pointer.
    job->setAutoDelete(true);
    // Keeps QtKeychain from storing the secret unencrypted when no keyring is available.
    job->setInsecureFallback(false);
    job->setKey(QString::fromStdString(item));
    return job;
}

}  // namespace

KeychainSecretStore::KeychainSecretStore(std::string service) : service_(std::move(service)) {}

void KeychainSecretStore::read(const std::string& item, ReadCompletion completion) {
    auto* job = makeJob<QKeychain::ReadPasswordJob>(service_, item);
    QObject::connect(job, &QKeychain::Job::finished, [item, completion = std::move(completion)](QKeychain::Job* done) {
        std::optional<std::string> value;
        if (done->error() == QKeychain::NoError) {
            value = static_cast<QKeychain::ReadPasswordJob*>(done)->textData().toStdString();
        } else if (done->error() != QKeychain::EntryNotFound) {
            spdlog::error("KeychainSecretStore - cannot read \"{}\": {}", item, done->errorString().toStdString());
        }
        if (completion) completion(std::move(value));
    });
    job->start();
}

void KeychainSecretStore::write(const std::string& item, const std::string& value, WriteCompletion completion) {
    auto* job = makeJob<QKeychain::WritePasswordJob>(service_, item);
    job->setTextData(QString::fromStdString(value));
    QObject::connect(job, &QKeychain::Job::finished, [item, completion = std::move(completion)](QKeychain::Job* done) {
        const bool stored = done->error() == QKeychain::NoError;
        if (!stored) {
            spdlog::error("KeychainSecretStore - cannot store \"{}\": {}", item, done->errorString().toStdString());
        }
        if (completion) completion(stored);
    });
    job->start();
}

void KeychainSecretStore::remove(const std::string& item, WriteCompletion completion) {
    auto* job = makeJob<QKeychain::DeletePasswordJob>(service_, item);
    QObject::connect(job, &QKeychain::Job::finished, [item, completion = std::move(completion)](QKeychain::Job* done) {
        // Removing an absent item counts as success, so repeated removes all report true.
        const bool removed = done->error() == QKeychain::NoError || done->error() == QKeychain::EntryNotFound;
        if (!removed) {
            spdlog::error("KeychainSecretStore - cannot remove \"{}\": {}", item, done->errorString().toStdString());
        }
        if (completion) completion(removed);
    });
    job->start();
}

bool secretServiceAvailable() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || bus.interface() == nullptr) return false;
    QDBusConnectionInterface* names = bus.interface();
    // A failed call yields false from `value()`, and the check falls through to the activatable
    // names.
    if (names->isServiceRegistered(kSecretServiceName).value()) return true;
    const auto activatable = names->activatableServiceNames();
    // A name that is only activatable counts, because the bus starts its service on first use.
    return activatable.isValid() && activatable.value().contains(kSecretServiceName);
}

std::shared_ptr<SecretStore> openSecretStore(const std::string& service) {
    const char* setting = std::getenv("FARLINK_SECRET_STORE");
    const std::string choice = setting ? setting : "auto";
    // Unknown values only warn; the checks below then treat them like "auto".
    if (choice != "auto" && choice != "keychain" && choice != "file") {
        spdlog::warn("FARLINK_SECRET_STORE=\"{}\" is not auto, keychain or file; choosing automatically", choice);
    }
    // "keychain" skips the probe entirely, and "file" never probes.
    if (choice == "keychain" || (choice != "file" && secretServiceAvailable())) {
        return std::make_shared<KeychainSecretStore>(service);
    }
    auto store = std::make_shared<FileSecretStore>(FileSecretStore::defaultFile(service));
    // A function-local `once_flag` limits the warning to one per process, even across several
    // services.
    static std::once_flag warned;
    std::call_once(warned, [&] {
        spdlog::warn("No secret service in use: saved sign-in details and device tokens are kept in {}, "
                     "readable by this user alone",
                     store->file().string());
    });
    return store;
}

}  // namespace platform
