// The icons of the session window's alerts as the technician meets them:
// the picture each names, the caution sign where its message warns, the
// program's own icon for the plain alert; never a caution sign on news
// that something worked.

#include <gtest/gtest.h>

#include <QMessageBox>

#include <functional>
#include <string>

#include "viewer/appui/SessionWindowFixture.h"

namespace {

using namespace viewertest;

class SessionAlertIconsTest : public SessionWindowFixture {
protected:
    // The alert over the window: the session window's own sheet, or
    // another message box on it.
    QMessageBox* shownAlert() const {
        if (QMessageBox* sheet = window->openAlert()) return sheet;
        for (QMessageBox* box : window->findChildren<QMessageBox*>()) {
            if (box->isVisible()) return box;
        }
        return nullptr;
    }
};

enum class Shown { programIcon, question, caution };

TEST_F(SessionAlertIconsTest, EachAlertCarriesTheIconItsMessageCallsFor) {
    startSession(Session{});
    if (HasFatalFailure()) return;
    ASSERT_TRUE(showing(window->sessionPage()));
    viewer::RemoteAudioFeature remoteAudio(remoteAudioNotices());

    struct Case {
        const char* alert;
        std::function<void()> show;
        Shown expected;
    };
    const Case cases[] = {
        // The dialogs that name the question mark, and tell or ask.
        {"request details saved", [&] { controller->handleSaveCustomerDetailsResult(true); }, Shown::question},
        {"disconnect", [&] { controller->disconnectSession(); }, Shown::question},
        {"one-button dialog", [&] { controller->DisplayModalWindowWithOneButton("Note", "text", "ok", {}); },
         Shown::question},
        // Plain alerts of the warning style: the program's icon.
        {"end the session", [&] { controller->showCloseSessionAlert(); }, Shown::programIcon},
        // Messages that warn.
        {"restart the computer", [&] { controller->showRestartShutdownAlert(0); }, Shown::caution},
        {"one-button warning",
         [&] {
             controller->DisplayModalWindowWithOneButton(viewer::VuLanguage::get("event_warning"), "text", "ok", {});
         },
         Shown::caution},
        {"remote audio cannot play", [&] { remoteAudio.showCannotPlayNotice(); }, Shown::caution},
        {"session error", [&] { controller->handleErrorMessage("The agent refused the session", false); },
         Shown::caution},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.alert);
        c.show();
        ASSERT_TRUE(running([&] { return shownAlert() != nullptr; }));
        QMessageBox* box = shownAlert();
        switch (c.expected) {
            case Shown::programIcon:
                EXPECT_EQ(box->icon(), QMessageBox::NoIcon);
                EXPECT_FALSE(box->iconPixmap().isNull()) << "the program's icon";
                break;
            case Shown::question:
                EXPECT_EQ(box->icon(), QMessageBox::Question);
                break;
            case Shown::caution:
                EXPECT_EQ(box->icon(), QMessageBox::Warning);
                break;
        }
        // Put away without an answer: nothing is carried out.
        if (window->openAlert() == box) window->endAlert();
        box->done(0);
        ASSERT_TRUE(running([&] { return shownAlert() == nullptr; }));
    }
}

}  // namespace
