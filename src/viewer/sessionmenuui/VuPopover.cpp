/*
 * Builds a named popup menu of stacked buttons and routes their clicks through shared action
 * records. loadView first makes the optional background, then lets the subclass's buildEntries
 * call addEntry. addEntry places each button one row lower, records its tag and registers named
 * buttons in outlets_ for later lookups. onViewDidLoad and showPopup re-apply translated titles by
 * outlet name, and loading then widens the menu to its longest title. performAction handles each
 * click: it updates selection marks, calls the viewer, system-information view, delegate or block,
 * and closes menus before or after that call as the record says.
 */
#include "viewer/sessionmenuui/VuPopover.h"

#include <QFontMetricsF>
#include <QScrollArea>

#include <algorithm>
#include <cmath>
#include <exception>
#include <vector>

#include "noxautils/log/Log.h"

namespace viewer {

namespace {

// MonitorsPopover::setScreens writes the same property name as a literal, so tagOf reads both
// kinds of entry.
constexpr const char* kTagProperty = "popoverTag";

}  // namespace

VuPopover::VuPopover(std::string nibName, LanguageLookup lookup, Layout layout, QWidget* parent)
    : VuPopoverV2(parent), nibName_(std::move(nibName)), lookup_(std::move(lookup)), layout_(layout) {
    setObjectName(QString::fromStdString(nibName_));
}

VuPopover::~VuPopover() = default;

// Returns null for a name no entry registered; callers here either check for null or pass the
// result to mark, which ignores null.
VuMenuButton* VuPopover::outlet(std::string_view name) const {
    const auto found = outlets_.find(name);
    return found == outlets_.end() ? nullptr : found->second.data();
}

// A null button and a button without the property both give 0, so tag 0 also stands for no tag.
int VuPopover::tagOf(const QWidget* button) { return button ? button->property(kTagProperty).toInt() : 0; }

// Entries go into the background when one exists, else straight onto the popover; the const_cast
// is needed only because this accessor is const.
QWidget* VuPopover::entriesParent() const {
    return background_ ? background_ : const_cast<VuPopover*>(this);
}

void VuPopover::loadView() {
    if (layout_ == Layout::InBackground) {
        // The background comes first: the widening looks for it there.
        background_ = new VuPopoverView(this);
        background_->setAutoFillBackground(true);
        background_->setBackgroundRole(QPalette::Base);
    }
    // buildEntries must run after the background exists, because addEntry reads entriesParent() on
    // each call.
    buildEntries();
    // Height is one row per entry. For the screens' list, which has no entries, the one-row scroll
    // area sets the height instead.
    int height = entries_ * kEntryHeight;
    if (MonitorsScrollview_) height = std::max(height, MonitorsScrollview_->height());
    resize(kDefaultWidth, height);
    if (background_) background_->setGeometry(0, 0, kDefaultWidth, height);
}

void VuPopover::onViewDidLoad() {
    // Not the plain menu's own widening: this one has its own rule, below.
    NoxaViewController::onViewDidLoad();
    // The layout is built in the interface language, as a localized
    // layout would be, so that the widening measures the shown titles.
    for (const auto kind : popover::kShowOrder) ApplyTranslationsToMenu(kind);
    // The general pass runs after the menu-kind passes, so a title it sets for an outlet replaces
    // theirs.
    ApplyTranslations();
    checkIfNeedsToBeResized();
}

VuMenuButton* VuPopover::addEntry(const std::string& outletName, std::string_view actionName, int tag,
                                  const std::string& titleKey) {
    auto* button = new VuMenuButton(entriesParent());
    // The entry is placed before the count grows, so entry n (from 0) sits at n × kEntryHeight:
    // the third entry sits at 2 × kEntryHeight.
    button->setGeometry(0, entries_ * kEntryHeight, kDefaultWidth, kEntryHeight);
    ++entries_;
    button->setProperty(kTagProperty, tag);
    // Only entries with a title key get text here; named entries can be titled later by
    // ApplyTranslations.
    if (!titleKey.empty()) button->setText(QString::fromStdString(lookup_(titleKey)));
    if (!outletName.empty()) {
        button->setObjectName(QString::fromStdString(outletName));
        // A repeated outlet name replaces the earlier button in the map.
        outlets_[outletName] = button;
    }
    if (!actionName.empty()) {
        // The handler holds the button weakly and copies the action name, since the string_view
        // need not outlive this call.
        QPointer<VuMenuButton> sender(button);
        connect(button, &QPushButton::clicked, this,
                [this, sender, action = std::string(actionName)] { performAction(action, sender.data()); });
    }
    return button;
}

void VuPopover::addScrollView() {
    // The scroll area sits below any existing entries, one row high, until setScreens sizes it; it
    // takes ownership of its content widget.
    MonitorsScrollview_ = new QScrollArea(entriesParent());
    MonitorsScrollview_->setFrameShape(QFrame::NoFrame);
    MonitorsScrollview_->setWidget(new QWidget);
    MonitorsScrollview_->setGeometry(0, entries_ * kEntryHeight, kDefaultWidth, kEntryHeight);
}

void VuPopover::showPopup(QWidget* anchor) {
    // A null anchor leaves the popover hidden and skips re-translation and the delegate notice.
    if (anchor == nullptr) return;
    VuPopoverV2::showPopup(anchor);
    for (const auto kind : popover::kShowOrder) ApplyTranslationsToMenu(kind);
    ApplyTranslations();
    // Looks are reset after the titles are set, and the delegate is told last, if it is still
    // alive.
    setDefaultSettingsToAll();
    if (const auto delegate = delegate_.lock()) delegate->onMenuShown(*this);
}

void VuPopover::applyTitles(const std::vector<popover::Title>& titles) {
    // A thrown exception is logged and stops the remaining titles; titles for outlets absent from
    // this popover are skipped.
    try {
        for (const auto& title : titles) {
            if (auto* button = outlet(title.outlet)) button->setText(QString::fromStdString(title.text));
        }
    } catch (const std::exception& exception) {
        noxa::log::error("VuPopover - Error: {}", exception.what());
    }
}

void VuPopover::ApplyTranslations() {
    // Without a lookup function, titles stay as they were built.
    if (lookup_) applyTitles(popover::titles(lookup_));
}

void VuPopover::ApplyTranslationsToMenu(popover::MenuKind kind) {
    if (lookup_) applyTitles(popover::menuTitles(kind, lookup_));
}

void VuPopover::setDefaultSettingsToAll() {
    // Direct children get their look reset and, if their tag is the remembered one, are marked
    // again.
    for (QObject* child : children()) {
        if (auto* button = dynamic_cast<VuMenuButton*>(child)) {
            button->setDefaultSettings();
            if (hasSelectedItem_ && tagOf(button) == selectedTag_) button->setSelectedStateOn();
            continue;
        }
        // Any other widget child, such as background_, is searched one level down. Entries there,
        // where background layouts put them, get their look reset but the remembered tag is not
        // marked again.
        auto* view = qobject_cast<QWidget*>(child);
        if (view == nullptr) continue;
        // One level deeper only the look is restored.
        for (QObject* nested : view->children()) {
            if (auto* button = dynamic_cast<VuMenuButton*>(nested)) button->setDefaultSettings();
        }
    }
}

void VuPopover::checkIfNeedsToBeResized() {
    try {
        QWidget* first = nullptr;
        // The background is expected to be the first widget child, which holds because loadView
        // creates it before any entry.
        for (QObject* child : children()) {
            if ((first = qobject_cast<QWidget*>(child)) != nullptr) break;
        }
        auto* background = dynamic_cast<VuPopoverView*>(first);
        // Popovers built InView have no background and are never widened here.
        if (background == nullptr) return;
        std::vector<VuMenuButton*> buttons;
        std::vector<double> widths;
        for (QObject* child : background->children()) {
            auto* button = dynamic_cast<VuMenuButton*>(child);
            if (button == nullptr) continue;
            buttons.push_back(button);
            widths.push_back(QFontMetricsF(button->font()).horizontalAdvance(button->text()));
        }
        const double widened = popover::widenedWidth(width(), widths);
        // The popover only grows: a computed width at or below the current one leaves everything
        // as it is.
        if (widened <= width()) return;
        // Rounding up, for example 151.2 to 152, keeps the widest title from losing a fraction of
        // a pixel.
        const int newWidth = static_cast<int>(std::ceil(widened));
        resize(newWidth, height());
        background->resize(newWidth, background->height());
        // The entries stretch with their menu.
        for (auto* button : buttons) button->resize(newWidth, button->height());
    } catch (const std::exception& exception) {
        noxa::log::error("VuPopover::checkIfNeedsToBeResized - Error: {}", exception.what());
    }
}

void VuPopover::SetSubmenuToSpecificButton(std::string_view name, VuPopover* submenu) {
    if (submenu == nullptr) {
        noxa::log::error("VuPopover::SetSubmenuToSpecificButton - SUBMENU IS NULL");
        return;
    }
    // Names without a mapping and outlets absent from this popover are ignored silently, unlike a
    // null submenu, which is logged.
    const auto outletName = popover::outletForSubmenuName(name);
    if (!outletName) return;
    auto* button = outlet(*outletName);
    if (button == nullptr) return;
    // The qualified call uses VuPopoverV2's own setParent rather than QWidget's.
    submenu->VuPopoverV2::setParent(static_cast<VuPopoverV2*>(this));
    button->setSubmenuV2(submenu, this);
}

void VuPopover::mark(VuMenuButton* button, bool selected) {
    // Null is ignored, so callers can pass outlet lookups straight in.
    if (button == nullptr) return;
    if (selected) {
        button->setSelectedStateOn();
    } else {
        button->setSelectedStateOff();
    }
}

void VuPopover::SetSelectedElement(int tag) {
    // The tag is remembered so setDefaultSettingsToAll can mark the entry again on the next show.
    hasSelectedItem_ = true;
    selectedTag_ = tag;
    SetSelectedView(tag);
}

void VuPopover::SetSelectedView(int tag) {
    // Only direct children are visited. Each one whose tag differs is unmarked, and an untagged
    // button counts as tag 0.
    for (QObject* child : children()) {
        if (auto* button = dynamic_cast<VuMenuButton*>(child)) mark(button, tagOf(button) == tag);
    }
}

void VuPopover::ChangeFullScreenOptionStatus(bool selected) { mark(outlet("FullScreenButton"), selected); }

void VuPopover::setMenuOptionState(bool enabled, std::string_view name) {
    if (name != "viewOnly") return;
    if (auto* button = outlet("ViewOnlyBtn")) button->setEnabled(enabled);
}

void VuPopover::AddToScrollView(QWidget* view) {
    if (MonitorsScrollview_ == nullptr || view == nullptr) return;
    QWidget* content = MonitorsScrollview_->widget();
    view->setParent(content);
    view->show();
    // The content grows to cover all its children but never shrinks below 1 × 1: buttons spanning
    // 93 × 60 give a 93 × 60 content.
    content->resize(content->childrenRect().united(QRect(0, 0, 1, 1)).size());
}

void VuPopover::ChangeSelectedState(std::string_view name, bool selected) {
    if (name != "showremotecursor") return;
    mark(outlet("ShowRemoteBtn"), selected);
}

void VuPopover::ChangeButtonEnableStatus(std::string_view name, bool enabled) {
    const auto outletName = popover::outletForEnableName(name);
    if (!outletName) return;
    auto* button = outlet(*outletName);
    if (button == nullptr) return;
    button->setEnabled(enabled);
    if (!popover::isChecksOutlet(*outletName)) return;
    // A disabled checks entry leaves its menu for good, once.
    if (!enabled && !shrink_.resized) {
        resizePopover();
        button->hide();
    }
}

void VuPopover::resizePopover() {
    // The height is clamped at 0, so a popover already shorter than kShrinkHeight collapses to
    // zero height instead of going negative.
    const int height = std::max(0, this->height() - static_cast<int>(popover::kShrinkHeight));
    resize(width(), height);
    if (background_) background_->resize(background_->width(), height);
    // The outer popup, when there is one, is kept the same size as the popover.
    if (popover()) popover()->resize(size());
    shrink_.resized = true;
}

void VuPopover::setupStartTypeButtonForStatus(std::string_view status) {
    const auto outletName = popover::outletForStartType(status);
    if (!outletName) return;
    auto* button = outlet(*outletName);
    if (button == nullptr) return;
    mark(button, true);
    // Marking this button first and then clearing the others leaves only this one marked among the
    // selection outlets.
    DeselectAllExcept(button);
}

void VuPopover::DeselectAllExcept(const VuMenuButton* except) {
    for (const auto name : popover::selectionOutlets()) {
        auto* button = outlet(name);
        if (button != nullptr && button != except) mark(button, false);
    }
}

void VuPopover::SetButtonPermissions(const SessionPermissions* permissions, std::string_view menuName) {
    if (permissions == nullptr) {
        noxa::log::error("VuPopover::SetButtonPermissions - Error, server is null!!");
        return;
    }
    // Both missing inputs are logged and ignored; permission entries for outlets absent from this
    // popover are skipped.
    if (menuName.empty()) {
        noxa::log::error("VuPopover::SetButtonPermissions - Error, menu name is empty!");
        return;
    }
    for (const auto& state : popover::buttonPermissions(*permissions, menuName)) {
        if (auto* button = outlet(state.outlet)) button->setEnabled(state.enabled);
    }
}

void VuPopover::close(popover::Close close) {
    switch (close) {
        case popover::Close::Nothing:
            return;
        case popover::Close::Self:
            ClosePopover();
            return;
        case popover::Close::All:
        // Both of the wider closes end the parent before this popover.
        case popover::Close::ParentAndSelf:
            CloseParent();
            ClosePopover();
            return;
    }
}

void VuPopover::performAction(std::string_view name, VuMenuButton* sender) {
    const popover::Action* entry = popover::action(name);
    if (entry == nullptr) return;
    using popover::Marks;
    using popover::Target;
    if (entry->marks != Marks::Untouched) {
        // With Marks::Own the record's outlet is marked. Any other marking mode passes null, so
        // nothing is marked and DeselectAllExcept clears every selection outlet.
        VuMenuButton* own = entry->marks == Marks::Own ? outlet(entry->markedOutlet) : nullptr;
        mark(own, true);
        // The tag is remembered only when the record asks for it and the outlet exists.
        if (own != nullptr && entry->remembers) SetSelectedElement(tagOf(own));
        DeselectAllExcept(own);
    }
    // A target may end the window and this popover with it.
    QPointer<VuPopover> self(this);
    // The lambda captures by reference because it only runs within this call, before or after the
    // close.
    const auto call = [&] {
        switch (entry->target) {
            case Target::None:
                return;
            case Target::Viewer: {
                const auto viewer = viewer_.lock();
                if (!viewer) return;
                // The main operation is sent with an empty argument, then an optional follow-up
                // with the record's argument.
                viewer->popoverOperation(popover::operationFor(*entry, isLocal_), {});
                if (!entry->then.empty()) viewer->popoverOperation(entry->then, entry->argument);
                if (entry->operation == popover::kFullScreenOperation && self && sender) {
                    // The switch is under way: the state read now is the
                    // one being left.
                    mark(sender, !viewer->remoteDesktopFullScreen());
                }
                return;
            }
            case Target::SystemInfo:
                if (const auto systemInfo = systemInfo_.lock()) {
                    systemInfo->systemInfoOperation(entry->operation);
                } else if (entry->logsMissingTarget) {
                    noxa::log::error("VuPopover::{} - Invalid data...", entry->name);
                }
                return;
            case Target::Delegate:
                if (const auto delegate = delegate_.lock()) {
                    if (entry->operation == "onTOVANProcessesCheckSelected") {
                        delegate->onTOVANProcessesCheckSelected();
                    } else {
                        delegate->onTOVANServicesCheckSelected();
                    }
                }
                return;
            case Target::Block: {
                // A copy: the block may end this popover.
                const auto block =
                    entry->operation == "secretsVaultButtonAction" ? secretsVaultButtonAction : secureNotesButtonAction;
                if (block) block();
                return;
            }
        }
    };
    // Closing first ends the menus before the target runs. Otherwise the close waits for the call
    // and is skipped if the call destroyed this popover.
    if (entry->closesFirst) {
        close(entry->close);
        call();
    } else {
        call();
        if (self) close(entry->close);
    }
}

}  // namespace viewer
