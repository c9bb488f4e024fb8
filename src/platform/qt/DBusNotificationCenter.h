#pragma once

#include <QDBusConnection>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QString>

#include <cstdint>
#include <map>
#include <memory>

#include "platform/UserNotificationCenter.h"

namespace platform {

// The desktop's notification service (org.freedesktop.Notifications) on
// the session bus: a notification is one Notify call with a "default"
// action (a click), removed with CloseNotification; the service's
// ActionInvoked signal is the click. The content picture, with its badge
// drawn over the bottom-right corner, goes as the "image-data" hint, and
// texts go as plain text (markup characters escaped).
//
// Without a notification service the first failed call is logged and the
// rest are dropped quietly; the application goes on.
//
// Threads: main thread only (Qt's event loop delivers the answers).
class DBusNotificationCenter final : public QObject, public UserNotificationCenter {
    Q_OBJECT

public:
    static constexpr const char* kService = "org.freedesktop.Notifications";
    static constexpr const char* kPath = "/org/freedesktop/Notifications";
    static constexpr const char* kInterface = "org.freedesktop.Notifications";

    // `imageFolder` holds the named pictures (a folder, or a Qt resource
    // prefix such as ":/images/requests").
    DBusNotificationCenter(QString applicationName, QString imageFolder,
                           QDBusConnection bus = QDBusConnection::sessionBus());
    ~DBusNotificationCenter() override;

    void setDelegate(std::weak_ptr<UserNotificationCenterDelegate> delegate) override;
    void deliverNotification(const UserNotification& notification) override;
    void removeDeliveredNotification(const std::string& identifier) override;
    void removeAllDeliveredNotifications() override;
    void requestUserAttention() override;

    // The named picture with the badge drawn over its bottom-right corner;
    // a null image when the picture is missing. The cached picture is never
    // drawn on.
    QImage composedImage(const QString& name, const QString& badge);
    size_t deliveredCount() const { return delivered_.size(); }

private slots:
    void actionInvoked(uint id, const QString& action);
    void notificationClosed(uint id, uint reason);

private:
    QImage namedImage(const QString& name);
    void reportUnavailable(const QString& why);
    // The delivered notification the service knows by `id`.
    std::map<uint32_t, UserNotification>::iterator findByIdentifier(const std::string& identifier);

    QString applicationName_;
    QString imageFolder_;
    QDBusConnection bus_;
    std::weak_ptr<UserNotificationCenterDelegate> delegate_;
    std::map<uint32_t, UserNotification> delivered_;
    QHash<QString, QImage> images_;
    bool unavailableLogged_ = false;
};

}  // namespace platform
