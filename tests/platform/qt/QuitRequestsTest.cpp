// The desktop's quit requests reach the program as one question on the
// main thread, and a signal ends nothing the program did not agree to.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>

#include <csignal>

#include "platform/qt/QuitRequests.h"
#include "support/QtApplication.h"

namespace {

TEST(QuitRequests, ASignalAsksAndQuitsOnlyWhenTheProgramAgrees) {
    auto* application = qobject_cast<QGuiApplication*>(&farlink::test::qtApplication());
    ASSERT_NE(application, nullptr);
    for (const int number : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(number);
        bool mayQuit = false;
        int asked = 0;
        int quits = 0;
        {
            const platform::QuitRequests requests(
                *application,
                [&] {
                    ++asked;
                    return mayQuit;
                },
                [&] { ++quits; });
            ::raise(number);
            for (int i = 0; i < 100 && asked == 0; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            EXPECT_EQ(asked, 1);
            EXPECT_EQ(quits, 0) << "the program said no: it keeps running";

            mayQuit = true;
            ::raise(number);
            for (int i = 0; i < 100 && asked == 1; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            EXPECT_EQ(asked, 2);
            EXPECT_EQ(quits, 1);
        }
        struct sigaction now {};
        ::sigaction(number, nullptr, &now);
        EXPECT_EQ(now.sa_handler, SIG_DFL) << "the default comes back with the object";
    }
}

}  // namespace
