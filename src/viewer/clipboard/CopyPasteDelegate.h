#pragma once

namespace viewer {

// What the copy-and-paste menu reports: the technician chose to fetch the
// remote clipboard, to send the local one, or to type the local text on the
// remote computer. The session window implements it and calls the shared
// clipboard.
class CopyPasteDelegate {
public:
    virtual ~CopyPasteDelegate() = default;
    virtual void onGetRemoteClipboardSelected() = 0;
    virtual void onSendRemoteClipboardSelected() = 0;
    virtual void onInsertedCopiedPasswordSelected() = 0;
};

}  // namespace viewer
