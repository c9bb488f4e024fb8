#include "console/signinui/SignInWebFormView.h"

#include <QWebEngineLoadingInfo>

namespace console {

class SignInWebFormView::Page final : public QWebEnginePage {
public:
    Page(SignInWebFormView& owner) : QWebEnginePage(&owner), owner_(owner) {
        connect(this, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& info) {
            CustomWKWebViewController* controller = owner_.controller_;
            if (controller == nullptr) return;
            switch (info.status()) {
                case QWebEngineLoadingInfo::LoadSucceededStatus:
                    controller->didFinish(200);
                    break;
                case QWebEngineLoadingInfo::LoadFailedStatus:
                    if (info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain) {
                        controller->didFinish(info.errorCode());
                    } else {
                        controller->didFail();
                    }
                    break;
                case QWebEngineLoadingInfo::LoadStoppedStatus:
                    controller->didFail();
                    break;
                case QWebEngineLoadingInfo::LoadStartedStatus:
                    break;
            }
        });
    }

    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
        CustomWKWebViewController* controller = owner_.controller_;
        if (controller == nullptr) return false;
        // Frames inside the form load as the page wants, web addresses only.
        if (!isMainFrame && type != NavigationTypeLinkClicked) {
            const QString scheme = url.scheme().toLower();
            return scheme == QLatin1String("http") || scheme == QLatin1String("https");
        }
        return controller->decideNavigation(type == NavigationTypeLinkClicked,
                                            url.toString(QUrl::FullyEncoded).toStdString());
    }

private:
    SignInWebFormView& owner_;
};

SignInWebFormView::SignInWebFormView(QWidget* parent) : QWebEngineView(parent) { setPage(new Page(*this)); }

SignInWebFormView::~SignInWebFormView() { controller_ = nullptr; }

void SignInWebFormView::loadUrl(const std::string& url) { load(QUrl(QString::fromStdString(url))); }

}  // namespace console
