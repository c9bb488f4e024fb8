/*
 * Builds a three-entry popover menu of stacked buttons, labels them through the lookup function
 * and forwards each click to the delegate before closing the menu. loadView creates the buttons
 * and onViewDidLoad then labels them, so translateMenu relies on loadView having run and skips any
 * button already gone.
 */
#include "viewer/clipboardui/CopyPasteController.h"

namespace viewer {

namespace {

// Each entry is a fixed 180 by 24 box; the three entries stack at y = 0, 24 and 48, so the whole
// menu is 180 by 72.
constexpr int kEntryWidth = 180;
constexpr int kEntryHeight = 24;

}  // namespace

CopyPasteController::CopyPasteController(CopyPasteDelegate* delegate, TextLookup lookup, QWidget* parent)
    : VuPopoverV2(parent), delegate_(delegate), lookup_(std::move(lookup)) {}

void CopyPasteController::loadView() {
    auto* container = new VuPopoverView(this);
    // Makes one button at row `index` and binds its click to the given member function; `click` is
    // captured by value because the connection outlives this call.
    const auto entry = [&](int index, void (CopyPasteController::*click)()) {
        auto* button = new VuMenuButton(container);
        button->setGeometry(0, index * kEntryHeight, kEntryWidth, kEntryHeight);
        QObject::connect(button, &QPushButton::clicked, this, [this, click] { (this->*click)(); });
        return button;
    };
    getRemoteClipboardBtn_ = entry(0, &CopyPasteController::getRemoteClipboardClick);
    sendLocalClipboardBtn_ = entry(1, &CopyPasteController::sendRemoteClipboardClick);
    insertCopiedPasswdBtn_ = entry(2, &CopyPasteController::insertCopiedPasswdClick);
    container->setGeometry(0, 0, kEntryWidth, 3 * kEntryHeight);
    resize(kEntryWidth, 3 * kEntryHeight);
}

void CopyPasteController::onViewDidLoad() {
    VuPopoverV2::onViewDidLoad();
    translateMenu();
    checkIfNeedsToBeResized();
    checkIfNeedsToBeResized_V2();
}

void CopyPasteController::translateMenu() {
    const auto text = [this](const char* key) {
        // Without a lookup function the key itself is shown, for example the text "get_clipboard".
        return QString::fromStdString(lookup_ ? lookup_(key) : std::string(key));
    };
    // The buttons are held by QPointer, so a button already destroyed reads as null here and is
    // skipped.
    if (getRemoteClipboardBtn_) getRemoteClipboardBtn_->translate(text("get_clipboard"));
    if (sendLocalClipboardBtn_) sendLocalClipboardBtn_->translate(text("send_clipboard"));
    if (insertCopiedPasswdBtn_) insertCopiedPasswdBtn_->translate(text("insert_copied_passwd"));
}

void CopyPasteController::getRemoteClipboardClick() {
    // The delegate is told before CloseAll runs; with a null delegate the click only closes the
    // menu.
    if (delegate_) delegate_->onGetRemoteClipboardSelected();
    CloseAll();
}

void CopyPasteController::sendRemoteClipboardClick() {
    if (delegate_) delegate_->onSendRemoteClipboardSelected();
    CloseAll();
}

void CopyPasteController::insertCopiedPasswdClick() {
    if (delegate_) delegate_->onInsertedCopiedPasswordSelected();
    CloseAll();
}

}  // namespace viewer
