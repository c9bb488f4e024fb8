#include "viewer/webui/SurveyWebWindow.h"

#include <QWidget>

#include "viewer/webui/NoxaWebWindowLegacy.h"

namespace viewer {

namespace {

// Hands the survey window's reports to the end of the session.
class SurveyWindowAnswers final : public NoxaWebWindowLegacyDelegate {
public:
    explicit SurveyWindowAnswers(SurveyWindowEvents events) : events_(std::move(events)) {}
    void webWindowFailToNavigate(noxa::WebWindow&) override {
        if (events_.didFailToNavigate) events_.didFailToNavigate();
    }
    void webWindowSuccessToNavigate(noxa::WebWindow&, const std::string& url) override {
        if (events_.didNavigate) events_.didNavigate(url);
    }
    void webWindowWillClose(noxa::WebWindow&) override {
        if (events_.willClose) events_.willClose();
    }

private:
    SurveyWindowEvents events_;
};

// The window with the answers it reports to, which live as long as it.
class SurveyWindow final : public NoxaWindowController {
public:
    explicit SurveyWindow(SurveyWindowEvents events)
        : answers_(std::make_shared<SurveyWindowAnswers>(std::move(events))) {
        web_.setDelegate(answers_);
    }
    QWidget* window() override { return web_.window(); }
    NoxaWebWindowLegacy& web() { return web_; }

private:
    std::shared_ptr<SurveyWindowAnswers> answers_;
    NoxaWebWindowLegacy web_;
};

}  // namespace

std::shared_ptr<NoxaWindowController> openSurveyWebWindow(const std::string& url, double width, double height,
                                                          SurveyWindowEvents events) {
    auto survey = std::make_shared<SurveyWindow>(std::move(events));
    survey->web().setBaseUrl(url);
    QWidget* shown = survey->window();
    // A fixed size and a title bar without close, minimise or maximise: the
    // survey ends the viewer itself.
    shown->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    shown->setFixedSize(qRound(width), qRound(height));
    shown->show();
    shown->raise();
    shown->activateWindow();
    return survey;
}

void installSurveyWebWindow() { setSurveyWindowMaker(openSurveyWebWindow); }

}  // namespace viewer
