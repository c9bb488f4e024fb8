/*
 * Puts the form's controller in charge of the web view's page: main-frame navigations and link
 * clicks are decided by it, sub-frame loads that are not link clicks are allowed for http and
 * https only, and fragment moves that skip the navigation request are caught through urlChanged.
 * Each finished load is reported as didFinish with a status code or as didFail. With no controller
 * set, navigations are refused and load events dropped.
 */
#include "console/signinui/SignInWebFormView.h"

#include <QWebEngineLoadingInfo>

namespace console {

class SignInWebFormView::Page final : public QWebEnginePage {
public:
    Page(SignInWebFormView& owner) : QWebEnginePage(&owner), owner_(owner) {
        // A link to a fragment of the page itself moves within the page
        // without asking first: its address is decided when it is reached.
        connect(this, &QWebEnginePage::urlChanged, this, [this](const QUrl& url) {
            CustomWKWebViewController* controller = owner_.controller_;
            const bool undecided = url.hasFragment() && url != decided_;
            decided_ = QUrl();
            if (controller != nullptr && undecided) {
                controller->ProcessUrlClick(url.toString(QUrl::FullyEncoded).toStdString());
            }
        });
        connect(this, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& info) {
            CustomWKWebViewController* controller = owner_.controller_;
            if (controller == nullptr) return;
            switch (info.status()) {
                case QWebEngineLoadingInfo::LoadSucceededStatus:
                    // A successful load is reported as 200 whatever status the server sent.
                    controller->didFinish(200);
                    break;
                case QWebEngineLoadingInfo::LoadFailedStatus:
                    if (info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain) {
                        // An HTTP error such as 404 arrives as a failed load and is passed on as
                        // that status; network and other errors become didFail.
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
        // Recorded before the decision, so even a refused main-frame address is remembered.
        if (isMainFrame) decided_ = url;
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
    // The last main-frame address decided before the page moved.
    QUrl decided_;
};

SignInWebFormView::SignInWebFormView(QWidget* parent) : QWebEngineView(parent) { setPage(new Page(*this)); }

SignInWebFormView::~SignInWebFormView() { controller_ = nullptr; }

void SignInWebFormView::loadUrl(const std::string& url) { load(QUrl(QString::fromStdString(url))); }

}  // namespace console
