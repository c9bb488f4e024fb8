#pragma once

#include <QPointer>

#include <memory>
#include <vector>

#include "viewer/admin/RegistryRecords.h"
#include "viewer/app/sessionwindow/SessionWindowFeature.h"

namespace viewer {

class YelmRegEditViewController;

// The session window's registry tab. Its page stays empty until the tab is
// first shown; then the editor is made on the session and opens the
// registry, and from then on the registry packets reach it. A new
// connection opens the registry afresh the next time the tab shows.
//
// Threads: main thread only.
class RegistryTabFeature final : public SessionWindowFeature {
public:
    explicit RegistryTabFeature(RegEditTranslate translate) : translate_(std::move(translate)) {}

    void sessionInterfaceBuilt(const SessionWindowContext& context) override;
    void connectionFlushed() override;
    std::vector<SessionTabEntry> tabEntries() const override;

    // The editor once the tab was shown; null before.
    YelmRegEditViewController* editor() const;
    // Opens the editor now when its page shows and has none open.
    void pageShown();

private:
    const RegEditTranslate translate_;
    SessionWindowContext context_;
    bool sessionLive_ = false;
    bool opened_ = false;
    mutable QPointer<QWidget> page_;
    QPointer<YelmRegEditViewController> editor_;
};

}  // namespace viewer
