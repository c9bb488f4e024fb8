// The desktop's quit requests reach the program on the main thread: a
// signal is an order the program carries out without asking anyone, and
// it ends nothing behind the program's back.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>

#include <csignal>

#include "platform/qt/QuitRequests.h"
#include "support/QtApplication.h"

namespace {

TEST(QuitRequests, ASignalIsAnOrderToTheProgramNotAQuestion) {
    auto* application = qobject_cast<QGuiApplication*>(&farlink::test::qtApplication());
    ASSERT_NE(application, nullptr);
    for (const int number : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(number);
        int asked = 0;
        int orders = 0;
        {
            const platform::QuitRequests requests(
                *application,
                [&] {
                    ++asked;
                    return false;
                },
                [&] { ++orders; });
            ::raise(number);
            for (int i = 0; i < 100 && orders == 0; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            EXPECT_EQ(orders, 1);
            EXPECT_EQ(asked, 0) << "nobody is asked";
        }
        struct sigaction now {};
        ::sigaction(number, nullptr, &now);
        EXPECT_EQ(now.sa_handler, SIG_DFL) << "the default comes back with the object";
    }
}

}  // namespace
