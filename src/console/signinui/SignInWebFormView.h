#pragma once

#include <QWebEnginePage>
#include <QWebEngineView>

#include <memory>

#include "console/signin/CustomWKWebViewController.h"

namespace console {

// The web view in which the sign-in view shows the back end's web form.
// Every navigation its page asks for is decided by the form's controller,
// and the end of each load is reported to it.
//
// Threads: main thread only.
class SignInWebFormView final : public QWebEngineView, public CustomWebFormView {
public:
    explicit SignInWebFormView(QWidget* parent = nullptr);
    ~SignInWebFormView() override;

    // The controller that decides this view's navigations (not owned; the
    // owner clears it before dropping the controller).
    void setController(CustomWKWebViewController* controller) { controller_ = controller; }

    void loadUrl(const std::string& url) override;
    bool isHidden() const override { return QWidget::isHidden(); }
    void setHidden(bool hidden) override { QWidget::setHidden(hidden); }

private:
    class Page;
    CustomWKWebViewController* controller_ = nullptr;
};

}  // namespace console
