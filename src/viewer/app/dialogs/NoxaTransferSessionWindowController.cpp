/*
 * Runs the session-transfer window. On load it posts the list request; the untagged answer becomes
 * a node tree for the view. Transfer and invite post a tagged request, and the tag decides how its
 * answer closes the window. Each new request replaces detailsServerComm_, which is what Retry
 * posts again. The closed_ flag, together with cancelling that request, makes late answers and
 * sheet callbacks do nothing after close().
 */
#include "viewer/app/dialogs/NoxaTransferSessionWindowController.h"

#include "noxautils/log/Log.h"
#include "viewer/app/dialogs/TransferSessionAnswer.h"
#include "viewer/app/config/VuLanguage.h"
#include "viewer/session/ServerSessionData.h"

namespace viewer {

namespace log = noxa::log;

namespace {

// The error sheet's first button, Retry.
constexpr int64_t kRetryButton = 1000;

}  // namespace

NoxaTransferSessionWindowController::NoxaTransferSessionWindowController(
    std::string comserverURL, std::shared_ptr<const ServerSessionData> session, uint32_t portNumber)
    : comserverURL_(std::move(comserverURL)), session_(std::move(session)), portNumber_(portNumber) {}

// Headings and any unknown type fall through to the folder icon.
std::string NoxaTransferSessionWindowController::iconNameForType(uint64_t type) {
    switch (type) {
        case NoxaTransferSessionNode::kGlobalQueue:
            return "domain";
        case NoxaTransferSessionNode::kDepartment:
            return "section_customers";
        case NoxaTransferSessionNode::kTechnician:
            return "Service_Desk";
        default:
            return "folder_open";
    }
}

NoxaTransferSessionWindowController::Texts NoxaTransferSessionWindowController::applyTranslations() {
    return Texts{.mainTitle = VuLanguage::get("Rask_TEXT_VIEWER_TRANSFER_SESSION_FORM_TITLE"),
                 .secondaryTitle = VuLanguage::get("Rask_TEXT_VIEWER_TRANSFER_SESSION_FORM_SUB_TITLE"),
                 .commentTitle = VuLanguage::get("Rask_TEXT_VIEWER_TRANSFER_SESSION_FORM_TRANSFER_COMMENT_TITLE"),
                 .cancelButton = VuLanguage::get("Rask_TEXT_VIEWER_TRANSFER_SESSION_FORM_BT_CANCEL"),
                 .transferButton = VuLanguage::get("Rask_TEXT_VIEWER_TRANSFER_SESSION_FORM_BT_TRANSFER_SESSION"),
                 .inviteButton = VuLanguage::get("Rask_TEXT_VIEWER_TRANSFER_SESSION_FORM_BT_INVITE_TECH")};
}

// The buttons stay off until a selectable row is chosen in selectionDidChange.
void NoxaTransferSessionWindowController::windowDidLoad() {
    if (view_) {
        view_->setTransferEnabled(false);
        view_->setInviteEnabled(false);
    }
    createComServerCommForPage(kListPage)->postDataAsync();
}

std::shared_ptr<VuComServerComm> NoxaTransferSessionWindowController::createComServerCommForPage(
    const std::string& page) {
    // Passing weak_from_this() needs the controller to be owned by a shared_ptr, hence
    // std::make_shared.
    auto client = std::make_shared<VuComServerComm>(weak_from_this(), comserverURL_, page, portNumber_);
    // With no session or no launch data, the three parameters are passed as std::nullopt.
    const auto launched = session_ ? session_->launch() : nullptr;
    client->addParam("username", launched ? launched->Username : std::nullopt);
    client->addParam("loginkey", launched ? launched->LoginKey : std::nullopt);
    client->addParam("idrequest", session_ ? session_->RequestID() : std::nullopt);
    detailsServerComm_ = client;
    return client;
}

void NoxaTransferSessionWindowController::transferToOrInviteToJoin(bool invite) {
    if (!view_ || !view_->hasSelectedRow()) {
        log::error("NoxaTransferSessionWindowController::transferToOrInviteToJoin - No row selected");
        return;
    }
    const auto node = view_->selectedNode();
    if (!node || node->type == NoxaTransferSessionNode::kHeading) {
        log::error(
            "NoxaTransferSessionWindowController::transferToOrInviteToJoin - Can't get selected row or row type is "
            "incorrect.");
        return;
    }
    const auto client = createComServerCommForPage(kTransferPage);
    // Technicians go as idtechto. The global queue and departments both go as iddepartment; the
    // global queue's identifier is "0".
    if (node->type == NoxaTransferSessionNode::kTechnician) {
        client->addParam("idtechto", node->identifier);
    } else {
        client->addParam("iddepartment", node->identifier);
    }
    // The tag is what VuComServerCommResponseReceived uses to tell a transfer answer from an
    // invite answer and from the list answer.
    if (invite) {
        client->addParam("invitetojoin", "1");
        client->tagStr = kInviteTag;
    } else {
        client->tagStr = kTransferTag;
    }
    const std::string comment = view_->commentText();
    // An empty comment sends no tcomment parameter at all.
    if (!comment.empty()) client->addParam("tcomment", comment);
    client->postDataAsync();
}

void NoxaTransferSessionWindowController::selectionWillChange() {
    if (!view_) return;
    view_->setTransferEnabled(false);
    view_->setInviteEnabled(false);
}

void NoxaTransferSessionWindowController::selectionDidChange() {
    if (!view_) return;
    const auto node = view_->selectedNode();
    // No node counts as a heading, so both buttons go off. A queue or department enables only
    // Transfer; a technician enables both.
    const uint64_t type = node ? node->type : NoxaTransferSessionNode::kHeading;
    view_->setTransferEnabled(type != NoxaTransferSessionNode::kHeading);
    view_->setInviteEnabled(type == NoxaTransferSessionNode::kTechnician);
}

void NoxaTransferSessionWindowController::close(bool transferred) {
    // The flag makes close idempotent: the first call wins, and the handler's argument comes from
    // that call.
    if (closed_) return;
    closed_ = true;
    // An answer still on its way finds the window gone.
    if (detailsServerComm_) detailsServerComm_->setCancelled(true);
    if (view_) view_->closeWindow();
    // Moving the handler out calls it at most once and drops it afterwards.
    if (auto onClose = std::move(onClose_)) onClose(transferred);
}

void NoxaTransferSessionWindowController::VuComServerCommResponseReceived(VuComServerComm& client,
                                                                          const std::string& responseText,
                                                                          uint32_t /*preferredPort*/) {
    // Answers that arrive after close() are ignored.
    if (closed_) return;
    const TransferSessionAnswer answer = TransferSessionAnswer::read(responseText);
    // Only transfer and invite requests carry a tag, so an empty tag means the list answer. The
    // tag also selects the error text below.
    const bool tagged = !client.tagStr.empty();
    if (!answer.succeeded()) {
        log::error("NoxaTransferSessionWindowController::VuComServerCommResponseReceived - Incorrect retcode: {}",
                   responseText);
        displayErrorMessage(tagged ? "Rask_TEXT_VIEWER_DO_TRANSFER_SESSION_ERROR_INVALID_RESPONSE"
                                   : "Rask_TEXT_VIEWER_TRANSFER_SESSION_FORM_ERROR_INVALID_RESPONSE");
        return;
    }
    // An invite leaves the session with this technician and closes with false. Any other tagged
    // success is a transfer and closes with true.
    if (client.tagStr == kInviteTag) {
        log::info("NoxaTransferSessionWindowController::VuComServerCommResponseReceived - Invitation is OK");
        close(false);
    } else if (tagged) {
        log::info("NoxaTransferSessionWindowController::VuComServerCommResponseReceived - Transfer is OK");
        close(true);
    } else {
        log::info(
            "NoxaTransferSessionWindowController::VuComServerCommResponseReceived - Got information about "
            "techics/departments");
        // The answer may have no root; nullptr is then passed on.
        parseResponse(answer.root ? &*answer.root : nullptr);
    }
}

void NoxaTransferSessionWindowController::VuComServerCommRequestFailed(VuComServerComm& client,
                                                                       int64_t responseCode) {
    // A network failure gets the same Retry/Cancel sheet; Retry posts detailsServerComm_ again.
    if (closed_) return;
    log::error("NoxaTransferSessionWindowController::VuComServerCommRequestFailed - Can't perform request (tag = "
               "{}), error: {}",
               client.tagStr.empty() ? "(null)" : client.tagStr, responseCode);
    displayErrorMessage("Rask_TEXT_VIEWER_TRANSFER_SESSION_FORM_ERROR_NETWORK_ERROR");
}

void NoxaTransferSessionWindowController::parseResponse(const platform::XmlElement* root) {
    // The tree is stored before the view reloads, so rootNode() returns what the view shows.
    rootNode_ = buildTransferSessionTree(root);
    if (view_) view_->reloadTree(rootNode_);
}

void NoxaTransferSessionWindowController::displayErrorMessage(const std::string& key) {
    if (!view_) return;
    ErrorSheet sheet{.message = VuLanguage::get("Rask_TEXT_VIEWER_TRANSFER_SESSION_FORM_TITLE"),
                     .informativeText = VuLanguage::get(key),
                     .buttons = {VuLanguage::get("retry"), VuLanguage::get("cancel")}};
    // The weak capture keeps the sheet from holding the controller alive. A callback after
    // destruction or close() does nothing.
    view_->showErrorSheet(sheet, [weak = weak_from_this()](int64_t response) {
        const auto self = weak.lock();
        if (!self || self->closed_) return;
        // 1000 is the first button, Retry. Any other value, such as 1001 for Cancel, closes the
        // window without a transfer.
        if (response == kRetryButton) {
            // The same call, with the same parameters and tag.
            if (self->detailsServerComm_) self->detailsServerComm_->postDataAsync();
        } else {
            self->close(false);
        }
    });
}

}  // namespace viewer
