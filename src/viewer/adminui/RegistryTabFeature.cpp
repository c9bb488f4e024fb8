/*
 * Builds the registry tab's page and starts its editor late, on the first show of the page while a
 * session is live. The page made by the tab entry's factory reports each show to the feature.
 * `pageShown` makes the editor under that page once and opens the registry with the session's
 * sender and packets, at most once per session interface. `sessionInterfaceBuilt` stores the new
 * context and clears the opened flag, and `connectionFlushed` ends the editor's session.
 */
#include "viewer/adminui/RegistryTabFeature.h"

#include <QEvent>
#include <QVBoxLayout>

#include "viewer/adminui/YelmRegEditViewController.h"

namespace viewer {

namespace {

// The tab's page: tells the feature when it shows.
class RegistryPage final : public QWidget {
public:
    RegistryPage(RegistryTabFeature& feature, QWidget* parent) : QWidget(parent), feature_(feature) {
        setObjectName("RemoteRegistryPage");
        // `pageShown` adds the editor to this layout, so every page must have one before it is
        // first shown.
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
    }

protected:
    void showEvent(QShowEvent* event) override {
        QWidget::showEvent(event);
        // Every show reaches the feature, including a return to the tab; the opened flag keeps
        // repeats from reopening the registry.
        feature_.pageShown();
    }

private:
    RegistryTabFeature& feature_;
};

}  // namespace

void RegistryTabFeature::sessionInterfaceBuilt(const SessionWindowContext& context) {
    context_ = context;
    sessionLive_ = true;
    opened_ = false;
    // A page already on screen gets no new show event, so a new session opens here instead of
    // waiting for the tab to be shown again.
    if (page_ && page_->isVisible()) pageShown();
}

void RegistryTabFeature::connectionFlushed() {
    sessionLive_ = false;
    // The editor pointer is guarded and reads null when the editor was never made or has been
    // destroyed.
    if (editor_) editor_->sessionEnded();
}

std::vector<SessionTabEntry> RegistryTabFeature::tabEntries() const {
    return {{.identifier = "remote-registry",
             .title = translate_("remote_registry"),
             .makePage = [this](QWidget* parent) -> QWidget* {
                 // `tabEntries` is const, but the page needs a feature it can change, and `page_`
                 // is mutable for the same reason; the factory captures `this`, so the feature
                 // must outlive it.
                 auto* page = new RegistryPage(const_cast<RegistryTabFeature&>(*this), parent);
                 page_ = page;
                 return page;
             },
             .builtInTab = SessionBuiltInTab::kRemoteRegistry}};
}

YelmRegEditViewController* RegistryTabFeature::editor() const { return editor_; }

void RegistryTabFeature::pageShown() {
    // Without a page, without a live session or once opened, a show does nothing.
    if (!page_ || !sessionLive_ || opened_) return;
    if (!editor_) {
        editor_ = new YelmRegEditViewController(translate_, page_);
        page_->layout()->addWidget(editor_);
        // Added to a page already on screen: shown at once, not on a later
        // turn of the layout.
        editor_->QWidget::show();
    }
    // This stays set until the next `sessionInterfaceBuilt`, so later shows of the tab keep the
    // open registry.
    opened_ = true;
    editor_->show(context_.sender, context_.packets);
}

}  // namespace viewer
