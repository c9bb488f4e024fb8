/*
 * Shows notifications through the freedesktop notification service on a D-Bus connection, as
 * asynchronous `Notify` calls. Each reply's id is recorded in `delivered_` against its
 * notification. The `ActionInvoked` and `NotificationClosed` signals, connected in the
 * constructor, look up or drop those ids, and removal sends `CloseNotification`. Pictures are
 * loaded by name from `imageFolder_` and cached in `images_`, optionally with a badge painted over
 * them. They go out as the `image-data` hint, a structure marshalled by the operators below.
 * Failed calls are logged once through `reportUnavailable`.
 */
#include "platform/qt/DBusNotificationCenter.h"

#include <QApplication>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QPainter>
#include <QPointer>
#include <QWidget>

#include <spdlog/spdlog.h>

namespace platform {

namespace {

// The "image-data" hint: a raw RGBA picture.
struct NotificationImageData {
    // Fields are marshalled in this exact order, the width, height, stride, alpha, bits, channels
    // and bytes of the spec's image-data structure.
    int width = 0;
    int height = 0;
    int rowStride = 0;
    // These defaults describe the RGBA8888 bytes that `imageData` produces: alpha, 8 bits per
    // sample, 4 channels.
    bool hasAlpha = true;
    int bitsPerSample = 8;
    int channels = 4;
    QByteArray data;
};

QDBusArgument& operator<<(QDBusArgument& argument, const NotificationImageData& image) {
    argument.beginStructure();
    argument << image.width << image.height << image.rowStride << image.hasAlpha << image.bitsPerSample
             << image.channels << image.data;
    argument.endStructure();
    return argument;
}

// `qDBusRegisterMetaType` needs both directions, so this reader exists even though only writing is
// used.
const QDBusArgument& operator>>(const QDBusArgument& argument, NotificationImageData& image) {
    argument.beginStructure();
    argument >> image.width >> image.height >> image.rowStride >> image.hasAlpha >> image.bitsPerSample >>
        image.channels >> image.data;
    argument.endStructure();
    return argument;
}

NotificationImageData imageData(const QImage& picture) {
    // Converting to RGBA8888 makes the byte order match the defaults above. For example, a 48×48
    // picture gives a stride of 192 and 9216 bytes.
    const QImage rgba = picture.convertToFormat(QImage::Format_RGBA8888);
    NotificationImageData data;
    data.width = rgba.width();
    data.height = rgba.height();
    data.rowStride = static_cast<int>(rgba.bytesPerLine());
    data.data = QByteArray(reinterpret_cast<const char*>(rgba.constBits()), static_cast<qsizetype>(rgba.sizeInBytes()));
    return data;
}

}  // namespace

}  // namespace platform

Q_DECLARE_METATYPE(platform::NotificationImageData)

namespace platform {

DBusNotificationCenter::DBusNotificationCenter(QString applicationName, QString imageFolder, QDBusConnection bus)
    : applicationName_(std::move(applicationName)), imageFolder_(std::move(imageFolder)), bus_(std::move(bus)) {
    // Registered before any check on the bus, so the type is known before any hint carrying it is
    // marshalled.
    qDBusRegisterMetaType<NotificationImageData>();
    // Without a connection no signals are watched, and `deliverNotification` reports the service
    // as unavailable.
    if (!bus_.isConnected()) return;
    bus_.connect(kService, kPath, kInterface, "ActionInvoked", this, SLOT(actionInvoked(uint, QString)));
    bus_.connect(kService, kPath, kInterface, "NotificationClosed", this, SLOT(notificationClosed(uint, uint)));
}

DBusNotificationCenter::~DBusNotificationCenter() = default;

void DBusNotificationCenter::setDelegate(std::weak_ptr<UserNotificationCenterDelegate> delegate) {
    delegate_ = std::move(delegate);
}

void DBusNotificationCenter::reportUnavailable(const QString& why) {
    if (unavailableLogged_) return;
    unavailableLogged_ = true;
    spdlog::warn("No desktop notification service ({}); notifications are not shown", why.toStdString());
}

void DBusNotificationCenter::deliverNotification(const UserNotification& notification) {
    const auto delegate = delegate_.lock();
    // While this application is in front, only what the delegate wants is
    // shown.
    if (QApplication::applicationState() == Qt::ApplicationActive && delegate &&
        !delegate->shouldPresentNotification(notification)) {
        return;
    }
    // Checked after the delegate's veto, so a suppressed notification logs nothing.
    if (!bus_.isConnected()) {
        reportUnavailable(QStringLiteral("no session bus"));
        return;
    }
    // Subtitle and informative text are joined by a newline only when both are present. Each is
    // escaped, e.g. "A<B" and "hi" give "A&lt;B\nhi".
    QString body = QString::fromStdString(notification.subtitle).toHtmlEscaped();
    if (!notification.informativeText.empty()) {
        if (!body.isEmpty()) body += QLatin1Char('\n');
        body += QString::fromStdString(notification.informativeText).toHtmlEscaped();
    }
    QVariantMap hints;
    // The spec types urgency as a byte, hence `uchar`; 1 is normal urgency.
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue(static_cast<uchar>(1)));
    if (notification.defaultSound) hints.insert(QStringLiteral("sound-name"), QStringLiteral("message-new-instant"));
    // A missing content picture gives a null image, and then no image-data hint is sent.
    const QImage picture = composedImage(QString::fromStdString(notification.contentImage),
                                         QString::fromStdString(notification.badgeImage));
    if (!picture.isNull()) {
        hints.insert(QStringLiteral("image-data"), QVariant::fromValue(imageData(picture)));
    }
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    // In order: app name, replaces-id 0 for a new notification, no icon, summary, body, the action
    // pair "default" labelled with the subtitle, hints, and timeout -1 for the server's default.
    call << applicationName_ << 0u << QString() << QString::fromStdString(notification.title).toHtmlEscaped() << body
         << QStringList{QStringLiteral("default"), QString::fromStdString(notification.subtitle)} << hints << -1;
    // The watcher is parented to this object and deletes itself after it reports.
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    QPointer<DBusNotificationCenter> self(this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [self, notification](QDBusPendingCallWatcher* done) {
        done->deleteLater();
        if (!self) return;
        const QDBusPendingReply<uint> reply = *done;
        if (reply.isError()) {
            self->reportUnavailable(reply.error().message());
            return;
        }
        // The id returned by the service is the key that later `ActionInvoked` and
        // `NotificationClosed` signals carry.
        self->delivered_[reply.value()] = notification;
        if (const auto delegate = self->delegate_.lock()) delegate->didDeliverNotification(notification);
    });
}

// Linear search in id order; with duplicate identifiers the lowest id is found.
std::map<uint32_t, UserNotification>::iterator DBusNotificationCenter::findByIdentifier(const std::string& identifier) {
    return std::find_if(delivered_.begin(), delivered_.end(),
                        [&](const auto& entry) { return entry.second.identifier == identifier; });
}

// The local entry is erased before the bus is checked, so it is forgotten even without a service;
// the reply to `CloseNotification` is ignored.
void DBusNotificationCenter::removeDeliveredNotification(const std::string& identifier) {
    const auto found = findByIdentifier(identifier);
    if (found == delivered_.end()) return;
    const uint32_t id = found->first;
    delivered_.erase(found);
    if (!bus_.isConnected()) return;
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("CloseNotification"));
    call << id;
    bus_.asyncCall(call);
}

// Each pass looks up the first entry's identifier, which the search from `begin` finds first, so
// the map shrinks by one per pass even with duplicate identifiers.
void DBusNotificationCenter::removeAllDeliveredNotifications() {
    while (!delivered_.empty()) removeDeliveredNotification(delivered_.begin()->second.identifier);
}

void DBusNotificationCenter::requestUserAttention() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        // A timeout of 0 makes Qt keep alerting until the window is activated.
        if (window->isVisible()) QApplication::alert(window, 0);
    }
}

void DBusNotificationCenter::actionInvoked(uint id, const QString& action) {
    const auto found = delivered_.find(id);
    // Only a click counts. Ids that are not in `delivered_`, such as another sender's
    // notifications or already closed ones, are ignored.
    if (found == delivered_.end() || action != QLatin1String("default")) return;
    // Copied first because the delegate may remove notifications, erasing the entry `found` points
    // to.
    const UserNotification notification = found->second;
    if (const auto delegate = delegate_.lock()) delegate->didActivateNotification(notification);
}

// Any close reason drops the entry, after which removing it by identifier does nothing.
void DBusNotificationCenter::notificationClosed(uint id, uint /*reason*/) { delivered_.erase(id); }

QImage DBusNotificationCenter::namedImage(const QString& name) {
    // Names containing '/' are refused, so lookups stay directly inside `imageFolder_`.
    if (name.isEmpty() || name.contains(QLatin1Char('/'))) return {};
    const auto cached = images_.constFind(name);
    if (cached != images_.constEnd()) return *cached;
    const QImage image(imageFolder_ + QLatin1Char('/') + name);
    if (image.isNull()) spdlog::warn("Notification picture \"{}\" not found", name.toStdString());
    // Missing pictures are cached too, as null images, so each name warns only once.
    images_.insert(name, image);
    return image;
}

QImage DBusNotificationCenter::composedImage(const QString& name, const QString& badge) {
    const QImage base = namedImage(name);
    if (base.isNull() || badge.isEmpty()) return base;
    const QImage mark = namedImage(badge);
    if (mark.isNull()) return base;
    // A copy of its own: the cached picture stays as it was loaded.
    QImage composed = base.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&composed);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // For example, a 64×64 picture with a 24×24 badge gets it drawn at (40,40).
    painter.drawImage(QPoint(composed.width() - mark.width(), composed.height() - mark.height()), mark);
    painter.end();
    return composed;
}

}  // namespace platform
