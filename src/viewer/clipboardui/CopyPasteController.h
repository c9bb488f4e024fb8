#pragma once

#include <QPointer>

#include <functional>
#include <string>

#include "viewer/clipboard/CopyPasteDelegate.h"
#include "viewer/widgets/VuMenuButton.h"
#include "viewer/widgets/VuPopoverV2.h"

namespace viewer {

// The small copy-and-paste menu under the interaction menu: fetch the
// remote clipboard, send the local one, type the local text on the remote
// computer. A choice is reported to the delegate and closes this menu and
// the one that opened it.
//
// Threads: main thread only.
class CopyPasteController final : public VuPopoverV2 {
public:
    // Looks a language key up.
    using TextLookup = std::function<std::string(const std::string& key)>;

    // `delegate` is not owned and must outlive the menu.
    CopyPasteController(CopyPasteDelegate* delegate, TextLookup lookup, QWidget* parent = nullptr);

    CopyPasteDelegate* delegate() const { return delegate_; }
    void setDelegate(CopyPasteDelegate* delegate) { delegate_ = delegate; }

    VuMenuButton* getRemoteClipboardBtn() const { return getRemoteClipboardBtn_; }
    VuMenuButton* sendLocalClipboardBtn() const { return sendLocalClipboardBtn_; }
    VuMenuButton* insertCopiedPasswdBtn() const { return insertCopiedPasswdBtn_; }

    void translateMenu();

    void getRemoteClipboardClick();
    void sendRemoteClipboardClick();
    void insertCopiedPasswdClick();

protected:
    void loadView() override;
    void onViewDidLoad() override;

private:
    CopyPasteDelegate* delegate_;
    const TextLookup lookup_;
    QPointer<VuMenuButton> getRemoteClipboardBtn_;
    QPointer<VuMenuButton> sendLocalClipboardBtn_;
    QPointer<VuMenuButton> insertCopiedPasswdBtn_;
};

}  // namespace viewer
