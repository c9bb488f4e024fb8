// The devices tab's action side: the context menus of the group tree and
// the device table, the prompts, confirmations and sheets in front of each
// action, the model's notices of succeeded actions, and the chat window.

#include <QDialog>
#include <QItemSelectionModel>
#include <QStandardItemModel>

#include "console/common/ConfigIniManager.h"
#include "console/common/NoxaLanguage.h"
#include "console/devices/DeviceActionRules.h"
#include "console/devices/MyComputersModel.h"
#include "console/devicesui/NoxaAddDeviceViewController.h"
#include "console/devicesui/NoxaDevicesViewController.h"
#include "console/devicesui/NoxaSelectGroupViewController.h"
#include "console/devicesui/NoxaUpdateDeviceViewController.h"
#include "console/devicesui/NoxaWOLViewController.h"
#include "console/widgets/NoxaAlert.h"
#include "console/widgets/NoxaOutlineView.h"
#include "console/widgets/NoxaPopUpMenu.h"
#include "console/widgets/NoxaTextInputPopup.h"
#include "noxautils/log/Log.h"

namespace console {

namespace {

// Alert types handed to NoxaAlert: the success notices use the information type, while
// confirmations and the wake-on-LAN warning use the warning type.
constexpr int kInformationAlert = 0;
constexpr int kWarningAlert = 2;
// Fixed width for the group menu; the device menu passes 0.0 instead and is sized to its widest
// row.
constexpr double kGroupMenuWidth = 200;

// Turns a language key into localized text as a QString, for menu rows, alert titles, buttons and
// prompt messages.
QString actionText(const std::string& key) { return QString::fromStdString(NoxaLocalizedString(key)); }

// The back end's close-chat call reports only its failure.
class CloseChatCall final : public VuComServerCommDelegate {
public:
    // Only a failed close-chat call is logged; a successful reply is ignored.
    void VuComServerCommRequestFailed(VuComServerComm&, const ComServerError& error) override {
        noxa::log::error("Can't call 'close chat' URL: {}", error.description);
    }
};

}  // namespace

// Fallback when the host has no web window: nothing opens and `willClose` is dropped unrun, so
// chatWindowWillClose is never reached and no close-chat call follows.
void DevicesTabHost::presentChatWindow(const std::string&, const std::string&, std::function<void()>) {
    noxa::log::error("NoxaDevicesViewController - no web window shows the chat page");
}

// Reports a sheet only while the QPointer still tracks a live controller and that controller still
// has its dialog. A sheet whose dialog has gone counts as closed even before its deferred deletion
// runs.
NoxaViewController* NoxaDevicesViewController::currentSheet() const {
    return sheet_ && sheet_->sheet() ? sheet_.data() : nullptr;
}

// Ownership leaves the unique_ptr here, and from then on only the deleteLater paths below free the
// sheet. sheet_ is a QPointer, so it turns null by itself once the sheet is deleted.
void NoxaDevicesViewController::presentSheet(std::unique_ptr<NoxaViewController> sheet) {
    // One sheet at a time: a newer one replaces one still shown.
    if (sheet_ && sheet_->sheet()) sheet_->dismissFromParentVC();
    sheet_ = sheet.release();
    // view_ may already be null if the tab's view was destroyed, and presentFromParentVC then gets
    // no parent.
    sheet_->presentFromParentVC(view_);
    // A dismissed sheet is handed back without a parent; it goes with its
    // dialog. A sheet still in the dialog goes with it anyway.
    if (QDialog* dialog = sheet_->sheet()) {
        // The sheet is the connection's context, so if it is deleted first the connection is
        // dropped. deleteLater defers the deletion out of the dialog's own destroyed signal.
        QObject::connect(dialog, &QObject::destroyed, sheet_.data(), [view = sheet_.data()] { view->deleteLater(); });
    } else {
        // With no dialog nothing else would own the sheet, so it is freed on the next turn of the
        // event loop.
        sheet_->deleteLater();
    }
}

// The alert is parented to the tab's top-level window, or to nothing once the view has gone.
void NoxaDevicesViewController::showAlert(int type, const std::string& titleKey, const std::string& message,
                                          const QStringList& buttons, std::function<void(int)> completion) {
    NoxaAlert::showAlertWithType(type, actionText(titleKey), QString::fromStdString(message), buttons, std::move(completion),
                                 view_ ? view_->window() : nullptr);
}

void NoxaDevicesViewController::confirm(const std::string& message, std::function<void()> onYes) {
    // Button order matters: index 0 is "no" and index 1 is "yes", and only index 1 runs `onYes`.
    showAlert(kWarningAlert, "event_warning", message, {actionText("no"), actionText("yes")},
              [onYes = std::move(onYes)](int index) {
                  if (index == 1) onYes();
              });
}

// An invalid or stale index gives an item with no entry in rowGroups_, and the result is then
// nullptr. Callers must treat that as "no group".
std::shared_ptr<ComputerGroup> NoxaDevicesViewController::groupOfTreeRow(const QModelIndex& index) const {
    const auto found = rowGroups_.find(groupsModel_->itemFromIndex(index));
    return found == rowGroups_.end() ? nullptr : found->second;
}

// True when `group` is the model's root, either as the same pointer or by isEqual. It is false
// whenever either side is null or there is no model.
bool NoxaDevicesViewController::isModelRoot(const std::shared_ptr<ComputerGroup>& group) const {
    const auto root = computersModel_ ? computersModel_->root() : nullptr;
    return group && root && (group == root || group->isEqual(*root));
}

// MARK: - Menus

void NoxaDevicesViewController::showGroupMenuForRow(int row, QPoint screenPoint) {
    if (!groupRowHasMenu(row) || !groupsOutlineView_) return;
    // Rows count the visible rows from the top.
    QModelIndex index = groupsModel_->index(0, 0);
    // Walks down the visible rows with indexBelow, so children of a collapsed group are skipped.
    // With the first top-level group collapsed, row 1 is the second top-level group. A row past
    // the end leaves an invalid index, and the early return below follows.
    for (int at = 0; at < row && index.isValid(); ++at) index = groupsOutlineView_->indexBelow(index);
    const auto group = groupOfTreeRow(index);
    if (!group) return;
    // Assigning menu_ destroys any menu still held, so only one context menu exists at a time.
    menu_ = std::make_unique<NoxaPopUpMenu>(view_.data());
    // The root group gets its own entry set, chosen by the isModelRoot flag.
    for (const auto& entry : groupMenuEntries(isModelRoot(group))) {
        menu_->addItemWithTitle(actionText(entry.title), entry.enabled, entry.tag);
    }
    // The group is captured by shared_ptr, so the chosen action still has it even if the tree is
    // rebuilt while the menu is open.
    menu_->presentMenuFromPoint(screenPoint, kGroupMenuWidth, [this, group](int tag) { groupMenuChosen(group, tag); });
}

void NoxaDevicesViewController::showComputerMenuForComputer(const std::shared_ptr<Computer>& computer,
                                                            QPoint screenPoint) {
    if (!computer) return;
    menu_ = std::make_unique<NoxaPopUpMenu>(view_.data());
    // Entries depend on the device's current status. Literal titles are shown as given, and the
    // others are localized.
    for (const auto& entry : deviceMenuEntries(computer->status())) {
        menu_->addItemWithTitle(entry.literal ? QString::fromStdString(entry.title) : actionText(entry.title), entry.enabled,
                                entry.tag);
    }
    // As wide as its widest row.
    menu_->presentMenuFromPoint(screenPoint, 0.0, [this, computer](int tag) { computerMenuChosen(computer, tag); });
}

void NoxaDevicesViewController::groupMenuChosen(const std::shared_ptr<ComputerGroup>& group, int tag) {
    // An unknown tag maps to no action, and a null group or device also ends here without effect.
    const auto action = groupMenuAction(tag);
    if (!action || !group) return;
    switch (*action) {
    case GroupMenuAction::newGroup: return createNewGroupWithParent(group);
    case GroupMenuAction::rename: return renameGroup(group);
    case GroupMenuAction::remove: return deleteGroup(group);
    case GroupMenuAction::moveTo: return moveGroupTo(group);
    }
}

void NoxaDevicesViewController::computerMenuChosen(const std::shared_ptr<Computer>& computer, int tag) {
    const auto action = deviceMenuAction(tag);
    if (!action || !computer) return;
    switch (*action) {
    case DeviceMenuAction::edit: return updateDevice(computer);
    case DeviceMenuAction::rename: return renameDevice(computer);
    case DeviceMenuAction::remove: return deleteDevice(computer);
    case DeviceMenuAction::moveTo: return moveDeviceTo(computer);
    case DeviceMenuAction::restartService: return restartRemoteService(computer);
    case DeviceMenuAction::wakeOnLan: return wolComputer(computer);
    case DeviceMenuAction::ticket: return createSupportTicket(computer);
    case DeviceMenuAction::chat: return startChatWithComputer(computer);
    }
}

// MARK: - Group actions

namespace {

// A one-line prompt whose confirm rule names the refusal's language key.
std::unique_ptr<NoxaTextInputPopup> namePrompt(const std::string& messageKey, const std::string& preset,
                                               std::function<std::optional<std::string>(const std::string&)> refusal,
                                               std::function<void(const std::string&)> take) {
    auto prompt = std::make_unique<NoxaTextInputPopup>(0, actionText("event_information"), actionText(messageKey), actionText("ok"),
                                                       actionText("cancel"));
    prompt->setValue(QString::fromStdString(preset));
    // Returning false keeps the prompt open and shows the localized refusal. Returning true closes
    // it after `take` has run with the typed name.
    prompt->setDoSuccessAndShouldClose([refusal = std::move(refusal), take = std::move(take)](
                                           NoxaTextInputPopup& popup, std::optional<QString>& error) {
        const std::string name = popup.value().toStdString();
        // The rule returns a language key only when it refuses the name.
        if (const auto key = refusal(name)) {
            error = actionText(*key);
            return false;
        }
        take(name);
        return true;
    });
    return prompt;
}

}  // namespace

// The selected group may be null, in which case the new group gets no parent ID.
void NoxaDevicesViewController::newGroupAction() { createNewGroupWithParent(state_.selectedGroup()); }

void NoxaDevicesViewController::createNewGroupWithParent(const std::shared_ptr<ComputerGroup>& parent) {
    // The synthetic rows stand for the top of the tree: their ID is "0".
    const OptionalText parentId = parent ? parent->ID : std::nullopt;
    // A weak reference lets the prompt outlive the model without keeping it alive; if the model is
    // gone, the confirmed name is dropped.
    std::weak_ptr<MyComputersModel> model = computersModel_;
    presentSheet(namePrompt(
        "CREATE_NEW_GROUP_POPUP_MESSAGE", "", [](const std::string& name) { return groupNameError(name, false); },
        [model, parentId](const std::string& name) {
            if (const auto strong = model.lock()) strong->createNewGroup(parentId, name);
        }));
}

void NoxaDevicesViewController::renameGroup(const std::shared_ptr<ComputerGroup>& group) {
    // The caller must pass a non-null group; groupMenuChosen checks this before dispatching here.
    std::weak_ptr<MyComputersModel> model = computersModel_;
    presentSheet(namePrompt(
        "RENAME_GROUP_POPUP_MESSAGE", group->name.value_or(""),
        [](const std::string& name) { return groupNameError(name, true); },
        [model, id = group->ID](const std::string& name) {
            if (const auto strong = model.lock()) strong->renameGroup(id, name);
        }));
}

void NoxaDevicesViewController::deleteGroup(const std::shared_ptr<ComputerGroup>& group) {
    std::weak_ptr<MyComputersModel> model = computersModel_;
    // The confirmation text has its "#group#" token replaced by the group's name, or by an empty
    // string if it has none.
    confirm(replacingToken(NoxaLocalizedString("delete_group_warning"), "#group#", group->name.value_or("")),
            [model, id = group->ID] {
                if (const auto strong = model.lock()) strong->deleteGroup(id);
            });
}

void NoxaDevicesViewController::moveGroupTo(const std::shared_ptr<ComputerGroup>& group) {
    // The picker needs the model's root tree, so without a model nothing is shown.
    if (!computersModel_) return;
    std::weak_ptr<MyComputersModel> model = computersModel_;
    presentSheet(std::make_unique<NoxaSelectGroupViewController>(
        computersModel_->root(), group, true, [model, id = group->ID](const std::shared_ptr<ComputerGroup>& parent) {
            // The group is moved under the chosen parent's ID; the tree changes only after the
            // model refreshes.
            if (const auto strong = model.lock()) strong->moveGroup(id, parent->ID);
        }));
}

// MARK: - Device actions

void NoxaDevicesViewController::updateDevice(const std::shared_ptr<Computer>& computer) {
    if (!computersModel_) return;
    std::weak_ptr<MyComputersModel> model = computersModel_;
    // The edit form receives the device and the whole tree to choose a new group from.
    presentSheet(std::make_unique<NoxaUpdateDeviceViewController>(
        computer, computersModel_->root(),
        [model, computer](const std::shared_ptr<Computer>& edited, const std::shared_ptr<ComputerGroup>& group) {
            const auto strong = model.lock();
            if (!strong || !edited) return;
            // Compares the original with the edited copy and yields only the changes. Each one
            // becomes its own model request, sent in order: rename, details, move.
            const auto requests = deviceEditRequests(*computer, *edited, group);
            if (requests.newName) strong->renameServer(computer->UID, *requests.newName);
            if (requests.details) strong->savePCDetails(*requests.details, computer->UID);
            if (requests.newGroupId) strong->moveServer(computer->UID, *requests.newGroupId);
        }));
}

void NoxaDevicesViewController::renameDevice(const std::shared_ptr<Computer>& computer) {
    std::weak_ptr<MyComputersModel> model = computersModel_;
    presentSheet(namePrompt(
        "RENAME_DEVICE_POPUP_MESSAGE", computer->name.value_or(""),
        [](const std::string& name) { return deviceNameError(name, false); },
        [model, uid = computer->UID](const std::string& name) {
            if (const auto strong = model.lock()) strong->renameServer(uid, name);
        }));
}

void NoxaDevicesViewController::deleteDevice(const std::shared_ptr<Computer>& computer) {
    std::weak_ptr<MyComputersModel> model = computersModel_;
    // The "#computer#" token is replaced by the device's name, or by an empty string if it has
    // none.
    confirm(replacingToken(NoxaLocalizedString("delete_server_warning"), "#computer#", computer->name.value_or("")),
            [model, uid = computer->UID] {
                if (const auto strong = model.lock()) strong->deleteServer(uid);
            });
}

void NoxaDevicesViewController::moveDeviceTo(const std::shared_ptr<Computer>& computer) {
    if (!computersModel_) return;
    std::weak_ptr<MyComputersModel> model = computersModel_;
    presentSheet(std::make_unique<NoxaSelectGroupViewController>(
        computersModel_->root(), computer->parent(), false,
        [model, uid = computer->UID](const std::shared_ptr<ComputerGroup>& group) {
            if (const auto strong = model.lock()) strong->moveServer(uid, group->ID);
        }));
}

void NoxaDevicesViewController::restartRemoteService(const std::shared_ptr<Computer>& computer) {
    std::weak_ptr<MyComputersModel> model = computersModel_;
    // The restart request is sent only on "yes"; its success arrives later through
    // handleRestartRemoteServiceSuccess.
    confirm(NoxaLocalizedString("restart_remote_service_question"), [model, uid = computer->UID] {
        if (const auto strong = model.lock()) strong->restartRemoteService(uid);
    });
}

void NoxaDevicesViewController::wolComputer(const std::shared_ptr<Computer>& computer) {
    if (!computer || !computersModel_) return;
    // The warning always leads on to the host choice.
    showAlert(kWarningAlert, "event_warning", NoxaLocalizedString("wol_warning"), {actionText("ok")},
              [this, guard = QPointer<QObject>(guard_.get()), computer](int) {
                  if (!guard || !computersModel_) return;
                  std::weak_ptr<MyComputersModel> model = computersModel_;
                  presentSheet(std::make_unique<NoxaWOLViewController>(
                      computer, computersModel_->getGroupsAndOnlinePCsAndExcludeServerWithUID(computer->UID),
                      host_.settings(), [model](const std::string& hostUid, const std::string& targetUid) {
                          // The first UID is the chosen waking host and the second is the device
                          // to wake.
                          if (const auto strong = model.lock()) strong->sendWakeOnLan(hostUid, targetUid);
                      }));
              });
}

void NoxaDevicesViewController::createSupportTicket(const std::shared_ptr<Computer>& computer) {
    // Only starts the request; the ticket link comes back through the model.
    if (computersModel_) computersModel_->createTicketLinkForServerUID(computer->UID);
}

void NoxaDevicesViewController::startChatWithComputer(const std::shared_ptr<Computer>& computer) {
    // A missing UID or name is passed as an empty string.
    if (computersModel_ && computer) computersModel_->chatToPC(computer->UID.value_or(""), computer->name.value_or(""));
}

void NoxaDevicesViewController::addDeviceAction() {
    if (!computersModel_) return;
    // The all-devices row is no group to add to: the form starts at the
    // root then.
    auto selected = state_.selectedGroup();
    if (selected && selected == state_.allDevicesGroup()) selected = nullptr;
    std::weak_ptr<MyComputersModel> model = computersModel_;
    presentSheet(std::make_unique<NoxaAddDeviceViewController>(
        computersModel_->root(), selected, [model](const NoxaAddDeviceViewController::Parameters& params) {
            if (const auto strong = model.lock()) {
                // The form's parameters are copied entry by entry into the model's Details type
                // through its iterator-range constructor.
                strong->addServerWithParams(MyComputersModel::Details(params.begin(), params.end()));
            }
        }));
}

// MARK: - Notices

void NoxaDevicesViewController::handleRestartRemoteServiceSuccess() {
    // The success notices have only an OK button and no completion, so answering them does nothing
    // further.
    showAlert(kInformationAlert, "event_information", NoxaLocalizedString("restart_remote_service_confirmation"),
              {actionText("ok")});
}

void NoxaDevicesViewController::handleSavePCDetails() {
    showAlert(kInformationAlert, "client_details", NoxaLocalizedString("client_details_saved_success"), {actionText("ok")});
}

void NoxaDevicesViewController::handleWOLSentSuccess() {
    showAlert(kInformationAlert, "event_information", NoxaLocalizedString("wol_success"), {actionText("ok")});
}

void NoxaDevicesViewController::computerWasAddedWithPin(const std::string& pin, const std::string& installLink,
                                                        const std::string& mailtoSubject,
                                                        const std::string& mailtoBody) {
    // Like any sheet, the results sheet replaces one still shown, for example the add form.
    presentSheet(std::make_unique<NoxaAddDeviceResultsViewController>(pin, installLink, mailtoSubject, mailtoBody));
}

// MARK: - Chat

void NoxaDevicesViewController::newChatRequestForURL(const std::string& url, const std::string& serverName,
                                                     const std::string& chatToken) {
    // The close URL is built from the page URL and the chat token. If either the page check or
    // this derivation fails, no window opens.
    const auto closeURL = chatCloseURL(url, chatToken);
    if (!chatPageAllowed(url) || !closeURL) {
        noxa::log::error("NoxaDevicesViewController - refused a chat page that is no web page");
        return;
    }
    // closeURL is copied into the callback, and the guard keeps a window closed after the tab's
    // destruction from reaching `this`.
    host_.presentChatWindow(url, chatWindowTitle(serverName), [guard = QPointer<QObject>(guard_.get()), this, closeURL = *closeURL] {
        if (guard) chatWindowWillClose(closeURL);
    });
}

void NoxaDevicesViewController::chatWindowWillClose(const std::string& closeURL) { sendCloseChat(closeURL); }

void NoxaDevicesViewController::sendCloseChat(const std::string& closeURL) {
    // The call outlives the tab if need be; it carries no session data.
    static const auto closeChatDelegate = std::make_shared<CloseChatCall>();
    // Each close creates a new call. Clearing its parameters means only the URL itself is sent,
    // and the outcome is reported only through CloseChatCall's failure log.
    const auto call = VuComServerComm::create(closeChatDelegate);
    call->clearParams();
    call->callComServerURL(closeURL);
}

}  // namespace console
