/*
 * Tests DBusNotificationCenter against a fake notification service exported on a private
 * dbus-daemon, and with a connection handle named none that no bus was opened under. The fixture
 * writes a 16-pixel grey picture and a 4-pixel red badge into a temporary folder that the center
 * reads pictures from. spinUntil runs short event loops so that D-Bus calls, replies and signals
 * are handled while the test waits. The bus test checks what Notify received and that only a click
 * signal carrying the id the service returned reaches the delegate. It also checks that removal
 * sends CloseNotification with that id.
 */
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include "platform/qt/DBusNotificationCenter.h"
#include "support/QtApplication.h"

namespace {

using namespace std::chrono_literals;

// A notification service of our own on a private bus: records Notify and
// CloseNotification calls and answers ids from 7 up.
class FakeNotificationService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    // One Notify call's arguments; replaces, icon and timeout are not kept.
    struct Notified {
        QString app, summary, body;
        QStringList actions;
        QVariantMap hints;
    };

public slots:
    // Exported as a D-Bus method by ExportAllSlots; returns 7, then 8 and so on, so the first
    // notification gets id 7.
    uint Notify(const QString& app, uint /*replaces*/, const QString& /*icon*/, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints, int /*timeout*/) {
        notified.push_back({app, summary, body, actions, hints});
        return nextId++;
    }
    void CloseNotification(uint id) { closed.push_back(id); }

public:
    std::vector<Notified> notified;
    std::vector<uint> closed;
    uint nextId = 7;
};

// Lets every notification be shown and records the identifiers of those delivered and clicked.
struct DelegateRecorder : platform::UserNotificationCenterDelegate {
    bool shouldPresentNotification(const platform::UserNotification&) override { return true; }
    void didDeliverNotification(const platform::UserNotification& n) override { delivered.push_back(n.identifier); }
    void didActivateNotification(const platform::UserNotification& n) override { activated.push_back(n.identifier); }
    std::vector<std::string> delivered, activated;
};

// Runs Qt's event loop until `done`, for at most ten seconds.
bool spinUntil(const std::function<bool()>& done) {
    QElapsedTimer clock;
    clock.start();
    // Each pass runs an event loop for 10 ms and then checks again; after 10000 ms it stops and
    // returns the last check.
    while (!done() && clock.elapsed() < 10000) {
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return done();
}

QImage filled(int size, QColor colour) {
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

class DBusNotificationCenterTest : public testing::Test {
protected:
    DBusNotificationCenterTest() {
        farlink::test::qtApplication();
        filled(16, Qt::gray).save(folder.filePath("cinza-global_new.png"));
        filled(4, Qt::red).save(folder.filePath("cinza-pause.png"));
    }
    ~DBusNotificationCenterTest() override {
        // Drops the named connections so that the next test's connectToBus under the same names
        // opens a fresh connection to its own daemon.
        QDBusConnection::disconnectFromBus(QStringLiteral("farlink-service"));
        QDBusConnection::disconnectFromBus(QStringLiteral("farlink-client"));
        if (daemon.state() != QProcess::NotRunning) {
            daemon.kill();
            daemon.waitForFinished();
        }
    }

    // A private bus daemon; its address, or empty when none can start.
    QString startBus() {
        // --print-address=1 writes the bus address to standard output, read below as the first
        // line.
        daemon.start(QStringLiteral("dbus-daemon"), {"--session", "--nofork", "--print-address=1"});
        if (!daemon.waitForStarted() || !daemon.waitForReadyRead(5000)) return {};
        return QString::fromUtf8(daemon.readLine()).trimmed();
    }

    QTemporaryDir folder;
    QProcess daemon;
};

TEST_F(DBusNotificationCenterTest, BadgeIsDrawnOnACopyAtTheBottomRight) {
    platform::DBusNotificationCenter center("farlink-tests", folder.path(), QDBusConnection(QStringLiteral("none")));
    const QImage badged = center.composedImage("cinza-global_new.png", "cinza-pause.png");
    ASSERT_EQ(badged.size(), QSize(16, 16));
    // The 4-pixel badge on the 16-pixel picture covers pixels 12 to 15 on each axis at the bottom
    // right, so (15,15) is red while (11,11) and the top-right (15,0) stay grey.
    EXPECT_EQ(badged.pixelColor(15, 15), QColor(Qt::red));
    EXPECT_EQ(badged.pixelColor(11, 11), QColor(Qt::gray)) << "outside the badge";
    EXPECT_EQ(badged.pixelColor(15, 0), QColor(Qt::gray)) << "the badge sits at the bottom";
    const QImage plain = center.composedImage("cinza-global_new.png", "");
    // Composing again without a badge still gives grey, so the badge went on a copy and not on the
    // cached picture.
    EXPECT_EQ(plain.pixelColor(15, 15), QColor(Qt::gray)) << "the cached picture was drawn on";
    // A name that leaves the folder and a file that does not exist both give a null image.
    EXPECT_TRUE(center.composedImage("../cinza-global_new.png", "").isNull());
    EXPECT_TRUE(center.composedImage("missing.png", "").isNull());
}

TEST_F(DBusNotificationCenterTest, WithoutServiceDeliveryIsDroppedQuietly) {
    platform::DBusNotificationCenter center("farlink-tests", folder.path(), QDBusConnection(QStringLiteral("none")));
    auto delegate = std::make_shared<DelegateRecorder>();
    center.setDelegate(delegate);
    platform::UserNotification notification;
    notification.identifier = "n-1";
    // With no service the delivery is dropped: the delegate hears nothing and nothing is counted.
    center.deliverNotification(notification);
    center.removeAllDeliveredNotifications();
    EXPECT_TRUE(delegate->delivered.empty());
    EXPECT_EQ(center.deliveredCount(), 0u);
}

TEST_F(DBusNotificationCenterTest, NotifyCloseAndClickOverTheBus) {
    const QString address = startBus();
    if (address.isEmpty()) GTEST_SKIP() << "no dbus-daemon";
    auto serviceBus = QDBusConnection::connectToBus(address, QStringLiteral("farlink-service"));
    auto clientBus = QDBusConnection::connectToBus(address, QStringLiteral("farlink-client"));
    ASSERT_TRUE(serviceBus.isConnected());
    FakeNotificationService service;
    // The center calls this service name and object path, so the fake takes both.
    ASSERT_TRUE(serviceBus.registerService(platform::DBusNotificationCenter::kService));
    ASSERT_TRUE(serviceBus.registerObject(platform::DBusNotificationCenter::kPath, &service,
                                          QDBusConnection::ExportAllSlots));

    platform::DBusNotificationCenter center("farlink-tests", folder.path(), clientBus);
    auto delegate = std::make_shared<DelegateRecorder>();
    center.setDelegate(delegate);
    platform::UserNotification notification;
    notification.identifier = "n-1";
    notification.title = "Steerwell";
    notification.subtitle = "New support request";
    notification.informativeText = "<B>OB & CO";
    notification.contentImage = "cinza-global_new.png";
    notification.badgeImage = "cinza-pause.png";
    notification.userInfo = {{"identifier", "1"}};
    center.deliverNotification(notification);
    // Once the delegate has heard of the delivery, the service has recorded the Notify call.
    ASSERT_TRUE(spinUntil([&] { return !delegate->delivered.empty(); }));
    ASSERT_EQ(service.notified.size(), 1u);
    const auto& sent = service.notified[0];
    EXPECT_EQ(sent.app, "farlink-tests");
    EXPECT_EQ(sent.summary, "Steerwell");
    // Subtitle and text are joined by a newline, with <, > and & escaped as markup entities.
    EXPECT_EQ(sent.body, "New support request\n&lt;B&gt;OB &amp; CO");
    EXPECT_EQ(sent.actions, (QStringList{"default", "New support request"}));
    EXPECT_TRUE(sent.hints.contains("image-data"));

    // The service's click signal reaches the delegate for our id only.
    for (uint id : {99u, 7u}) {
        QDBusMessage signal = QDBusMessage::createSignal(platform::DBusNotificationCenter::kPath,
                                                         platform::DBusNotificationCenter::kInterface, "ActionInvoked");
        signal << id << QStringLiteral("default");
        serviceBus.send(signal);
    }
    ASSERT_TRUE(spinUntil([&] { return !delegate->activated.empty(); }));
    EXPECT_EQ(delegate->activated, std::vector<std::string>{"n-1"});

    // Removing by identifier sends CloseNotification with the id 7 that the service returned.
    center.removeDeliveredNotification("n-1");
    ASSERT_TRUE(spinUntil([&] { return !service.closed.empty(); }));
    EXPECT_EQ(service.closed, std::vector<uint>{7u});
    EXPECT_EQ(center.deliveredCount(), 0u);
}

}  // namespace

#include "DBusNotificationCenterTest.moc"
