#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/XmlElement.h"
#include "viewer/app/dialogs/NoxaTransferSessionNode.h"
#include "viewer/backend/VuComServerComm.h"

namespace viewer {

class ServerSessionData;

// The session-transfer window's decisions and back-end calls: it asks the
// back end which departments and technicians the session may go to
// ("getdepartments_techs.php"), builds their tree, and posts the transfer
// or the invitation the technician chooses ("transfer_session.php"). A
// successful transfer closes the window with YES (the session window then
// ends the session); a successful invitation closes it with NO. Every
// failure shows an error sheet whose Retry posts the last call again and
// whose Cancel closes the window.
//
// What the window shows goes to a `View`; the window on screen calls back
// the operations below. Create with `std::make_shared`.
//
// Threads: main thread only; the back-end answers arrive there too.
class NoxaTransferSessionWindowController : public VuComServerCommDelegate,
                                            public std::enable_shared_from_this<NoxaTransferSessionWindowController> {
public:
    static constexpr const char* kListPage = "getdepartments_techs.php";
    static constexpr const char* kTransferPage = "transfer_session.php";
    static constexpr const char* kInviteTag = "INVITE";
    static constexpr const char* kTransferTag = "TRANSFER";

    // The window's texts, looked up in the language table.
    struct Texts {
        std::string mainTitle;
        std::string secondaryTitle;
        std::string commentTitle;
        std::string cancelButton;
        std::string transferButton;
        std::string inviteButton;
    };

    // An error sheet: its message, informative text and two buttons
    // (Retry, Cancel), all language texts.
    struct ErrorSheet {
        std::string message;
        std::string informativeText;
        std::vector<std::string> buttons;
    };

    // Icon names of the icon font, by node type.
    static std::string iconNameForType(uint64_t type);

    class View {
    public:
        virtual ~View() = default;
        virtual void setTransferEnabled(bool enabled) = 0;
        virtual void setInviteEnabled(bool enabled) = 0;
        // The tree under one top-level item, every item expanded.
        virtual void reloadTree(std::shared_ptr<const NoxaTransferSessionNode> root) = 0;
        // The node of the selected row; none without a selection.
        virtual bool hasSelectedRow() const = 0;
        virtual std::shared_ptr<const NoxaTransferSessionNode> selectedNode() const = 0;
        virtual std::string commentText() const = 0;
        // A sheet on the window; `onEnd` gets 1000 for the first button and
        // 1001 for the second.
        virtual void showErrorSheet(const ErrorSheet& sheet, std::function<void(int64_t)> onEnd) = 0;
        virtual void closeWindow() = 0;
    };

    // `comserverURL`: the back end's base URL; `portNumber`: the port of
    // every call.
    NoxaTransferSessionWindowController(std::string comserverURL, std::shared_ptr<const ServerSessionData> session,
                                        uint32_t portNumber);

    // Not owned: the view clears itself before it goes.
    void setView(View* view) { view_ = view; }
    void setOnClose(std::function<void(bool transferred)> onClose) { onClose_ = std::move(onClose); }

    static Texts applyTranslations();
    // The window has loaded: both action buttons off, the list asked for.
    void windowDidLoad();
    // The selection is about to change, and did change.
    void selectionWillChange();
    void selectionDidChange();
    // The window's buttons.
    void transferTo() { transferToOrInviteToJoin(false); }
    void inviteToJoin() { transferToOrInviteToJoin(true); }
    void cancel() { close(false); }
    // Closes the window and tells the close handler, once.
    void close(bool transferred);

    // The tree once received; none before.
    std::shared_ptr<const NoxaTransferSessionNode> rootNode() const { return rootNode_; }
    // The last call made: the list or the transfer request.
    std::shared_ptr<VuComServerComm> detailsServerComm() const { return detailsServerComm_; }

    void VuComServerCommResponseReceived(VuComServerComm& client, const std::string& responseText,
                                         uint32_t preferredPort) override;
    void VuComServerCommRequestFailed(VuComServerComm& client, int64_t responseCode) override;

private:
    // A new call of `page` with the session's user name, login key and
    // request ID; it replaces `detailsServerComm_`.
    std::shared_ptr<VuComServerComm> createComServerCommForPage(const std::string& page);
    void transferToOrInviteToJoin(bool invite);
    void parseResponse(const platform::XmlElement* root);
    void displayErrorMessage(const std::string& key);

    const std::string comserverURL_;
    const std::shared_ptr<const ServerSessionData> session_;
    const uint32_t portNumber_;
    View* view_ = nullptr;
    std::function<void(bool)> onClose_;
    std::shared_ptr<VuComServerComm> detailsServerComm_;
    std::shared_ptr<const NoxaTransferSessionNode> rootNode_;
    bool closed_ = false;
};

}  // namespace viewer
