/*
 * Opens a URL through xdg-open, watching the process from the main thread and calling `notOpened`
 * at most once when it fails to start or exits abnormally or with a nonzero code. Without xdg-open
 * it falls back to `QDesktopServices::openUrl`. `installDesktopURLOpener` registers this as the
 * process's opener.
 */
#include "platform/qt/DesktopURLOpener.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QThread>

#include <memory>

namespace platform {

void openOnDesktop(const QUrl& url, URLOpener::NotOpened notOpened) {
    QCoreApplication* application = QCoreApplication::instance();
    // From another thread the call is queued onto the application object's thread and repeated
    // there; with no application it runs on the caller's thread.
    if (application != nullptr && QThread::currentThread() != application->thread()) {
        // The opener's process is watched from the main thread's loop.
        QMetaObject::invokeMethod(application, [url, notOpened] { openOnDesktop(url, notOpened); });
        return;
    }
    // Told once, whichever of the process's ends comes first.
    auto told = std::make_shared<bool>(false);
    // `finished` and `errorOccurred` can both fire for one process, so `told` keeps the notice
    // single.
    const auto tell = [told, notOpened] {
        if (!notOpened || *told) return;
        *told = true;
        notOpened();
    };
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) {
        if (!QDesktopServices::openUrl(url)) tell();
        return;
    }
    // The application holds the process until it has ended.
    auto* process = new QProcess(application);
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    // Standard input comes from the null device so the opener never waits on the terminal.
    process->setStandardInputFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::finished, process, [process, tell](int code, QProcess::ExitStatus status) {
        if (status != QProcess::NormalExit || code != 0) tell();
        process->deleteLater();
    });
    QObject::connect(process, &QProcess::errorOccurred, process, [process, tell](QProcess::ProcessError error) {
        // Other errors, such as a crash, still produce `finished`, which handles them.
        if (error != QProcess::FailedToStart) return;
        tell();
        process->deleteLater();
    });
    process->start(opener, {url.toString(QUrl::FullyEncoded)});
}

void installDesktopURLOpener() {
    URLOpener::install([](const std::string& url, URLOpener::NotOpened notOpened) {
        openOnDesktop(QUrl(QString::fromStdString(url), QUrl::StrictMode), std::move(notOpened));
    });
}

}  // namespace platform
