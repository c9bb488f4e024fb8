/*
 * Builds and runs the session window's top bar: tabs chosen by the menu rules, a fixed row of tool
 * buttons, a strip for the window's own entries, an overflow button and a connection indicator.
 * reload builds the model factory from the connection delegate, recreates the tabs and gives every
 * tool a fresh model; setTabStates, setConnectionActive and setConnectionModel then push session
 * state into tabs, tools and indicator. fitToolButtons reruns on resizes and layout requests and
 * decides which tools and entries move into the overflow menu. Menus are composed from rule codes,
 * validated each time they open and deleted when they hide; choices go to the weakly held
 * delegate.
 */
#include "viewer/sessionmenuui/YelmMainMenuViewController.h"

#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QMenu>
#include <QPainter>
#include <QIcon>
#include <QPixmap>
#include <QPushButton>
#include <QResizeEvent>

#include "noxautils/log/Log.h"
#include "noxautils/uiqt/UiExtensions.h"
#include "platform/MainQueue.h"
#include "viewer/session/ServerSessionData.h"
#include "viewer/widgets/NoxaColor.h"
#include "viewer/widgets/VuPopoverV2.h"

namespace viewer {

namespace {

using noxa::ui::toQColor;

// SourceIn paints the fill only where the image already has coverage, so alpha is kept and every
// colour becomes `color`. Used for the white bar images shown in light menus and for the chat
// blink.
QImage tinted(const QImage& image, const QColor& color) {
    QImage result = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&result);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(result.rect(), color);
    return result;
}

// The tool buttons in the order they follow the tabs, with the image each
// shows.
struct ToolButtonSpec {
    int64_t code;
    const char* image;
};
// This order is the order of the tools in the bar and in toolButtons_, which fitToolButtons walks
// front to back, so the last tools here are the first to overflow.
constexpr ToolButtonSpec kToolButtons[] = {
    {YelmMainMenuViewController::kSessionOptionsCode, "btn-options"},
    {YelmMainMenuViewController::kSystemInfoCode, "btn-info"},
    {YelmMainMenuViewController::kLockwellCode, "btn-lockwell"},
    {YelmMainMenuViewController::kVaultCode, "btn-vault"},
    {YelmMainMenuViewController::kMonitorsCode, "btn-monitors"},
    {YelmMainMenuViewController::kChatCode, "btn-chat"},
    {YelmMainMenuViewController::kUploadCode, "btn-upload"},
    {YelmMainMenuViewController::kRecordCode, "btn-recording-not"},
    {YelmMainMenuViewController::kFullscreenCode, "btn-fullscreen"},
    {YelmMainMenuViewController::kControlModeCode, "btn-control"},
    {YelmMainMenuViewController::kPreferencesCode, "btn-preferences"},
};

// The strip of the window's entries after the tabs: as wide as its entries
// where there is room, and narrower (clipping the last ones, which the
// overflow menu then lists) where there is not.
class YelmEntriesStrip final : public QWidget {
public:
    using QWidget::QWidget;
    // A zero minimum width lets the layout squeeze the strip below its entries' width; the default
    // height is kept so the bar does not collapse.
    QSize minimumSizeHint() const override { return {0, QWidget::minimumSizeHint().height()}; }
};

}  // namespace

YelmMenuItemAction::YelmMenuItemAction(YelmMenuItem item, QObject* parent)
    : QAction(QString::fromStdString(item.title()), parent), item_(std::move(item)) {
    // The tag is kept in the action's data as a qlonglong so it can be read back from the QAction.
    setData(QVariant::fromValue<qlonglong>(item_.tag()));
    const std::string shortcut = item_.shortcut();
    if (!shortcut.empty()) {
        // PortableText reads the shortcut in Qt's portable notation rather than the platform's
        // native key names.
        setShortcut(QKeySequence::fromString(QString::fromStdString(shortcut), QKeySequence::PortableText));
    }
    // Only checked items are made checkable; an unchecked item stays a plain action with no check
    // mark.
    if (item_.isChecked()) {
        setCheckable(true);
        setChecked(true);
    }
    setEnabled(item_.isEnabled());
}

// Forwards the indicator's clicks to the connection delegate.
class YelmMainMenuViewController::IndicatorListener final : public NoxaConnectionIndicatorViewDelegate {
public:
    explicit IndicatorListener(YelmMainMenuViewController& owner) : owner_(owner) {}
    void connectionIndicatorViewDidDetectClick(NoxaConnectionIndicatorView&) override {
        // The delegate is locked on each click; when it is gone the click is dropped.
        if (const auto delegate = owner_.connectionDelegate_.lock()) {
            delegate->mainMenuViewControllerDidDetectNetworkViewClick();
        }
    }
    bool connectionIndicatorViewHoveringEnabled(NoxaConnectionIndicatorView&) override { return false; }

private:
    YelmMainMenuViewController& owner_;
};

// Follows the connection model's updates for the indicator. The model holds
// it weakly; the bar owns it, so it goes with the bar.
class YelmMainMenuViewController::ModelListener final : public NoxaMainMenuConnectionInfoListener {
public:
    explicit ModelListener(YelmMainMenuViewController& owner) : owner_(owner) {}
    void connectionInfoUpdated(NoxaMainMenuConnectionInfo& model) override {
        // Only the current model moves the indicator.
        if (owner_.connectionModel_.get() != &model) return;
        owner_.updateIndicatorFromModel();
    }

private:
    YelmMainMenuViewController& owner_;
};

YelmMainMenuViewController::YelmMainMenuViewController(std::shared_ptr<const YelmMenuPreferences> configFileModel,
                                                       int64_t sessionType, LanguageLookup lookup, QWidget* parent)
    : NoxaViewController(parent),
      configFileModel_(std::move(configFileModel)),
      sessionType_(sessionType),
      lookup_(std::move(lookup)),
      indicatorListener_(std::make_unique<IndicatorListener>(*this)),
      modelListener_(std::make_shared<ModelListener>(*this)) {}

YelmMainMenuViewController::~YelmMainMenuViewController() {
    // Cancelled first so no pending tick animates a bar that is being destroyed.
    chatButtonAnimationTimer_.cancel();
    // indicatorListener_ is a member and is destroyed before QWidget deletes the indicator child,
    // so the indicator must stop pointing at it first.
    if (networkButton_) networkButton_->setDelegate(nullptr);
    // The menus go with the bar's children; their signals must not reach
    // the bar while it is taken down.
    for (QMenu* menu : findChildren<QMenu*>()) menu->disconnect(this);
}

// MARK: - Loading

void YelmMainMenuViewController::loadView() {
    setObjectName("YelmMainMenuViewController");
    setFixedHeight(kBarHeight);
    auto* root = new QHBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto* tabs = new QWidget(this);
    tabsContainerView_ = new QHBoxLayout(tabs);
    tabsContainerView_->setContentsMargins(0, 0, 0, 0);
    tabsContainerView_->setSpacing(0);
    tabsContainerView_->setAlignment(Qt::AlignLeft);

    // A 1-pixel line coloured only through its palette's Window role with auto-fill on; applyTheme
    // sets that colour.
    const auto separator = [this] {
        auto* line = new QFrame(this);
        line->setFixedWidth(1);
        line->setAutoFillBackground(true);
        return line;
    };
    leadingSeparator_ = separator();
    trailingSeparator_ = separator();

    buttonsContainerView_ = new QWidget(this);
    auto* buttons = new QHBoxLayout(buttonsContainerView_);
    buttons->setContentsMargins(4, 0, 4, 0);
    buttons->setSpacing(2);
    // Each tool carries its code in the "yelmCode" property; toolButton, reload and updateButton
    // find buttons by it.
    for (const auto& spec : kToolButtons) {
        auto* button = new YelmMainMenuButton(lookup_, buttonsContainerView_);
        button->setProperty("yelmCode", QVariant::fromValue<qlonglong>(spec.code));
        button->setImage(yelmMainMenuImage(spec.image), kButtonStateNormal);
        // The same square size that fitToolButtons uses as each tool's step (kBarHeight - 4 plus
        // the layout spacing of 2).
        button->setFixedSize(kBarHeight - 4, kBarHeight - 4);
        button->setFlat(true);
        toolButtons_.push_back(button);
        buttons->addWidget(button);
    }
    // Hidden until fitToolButtons finds a tool or an entry without room.
    overflowButton_ = new QPushButton(QStringLiteral("\u00BB"), buttonsContainerView_);
    overflowButton_->setObjectName("YelmMainMenuOverflow");
    overflowButton_->setFlat(true);
    overflowButton_->setFixedSize(kBarHeight - 4, kBarHeight - 4);
    overflowButton_->setStyleSheet("QPushButton { color: white; border: none; font-size: 16px; }");
    overflowButton_->hide();
    connect(overflowButton_, &QPushButton::clicked, this, [this] { showOverflowMenu(); });
    buttons->addWidget(overflowButton_);
    networkButton_ = new NoxaConnectionIndicatorView(buttonsContainerView_);
    networkButton_->setFixedSize(networkButton_->sizeHint());
    buttons->addWidget(networkButton_);
    // The bar may be narrower than all its tools: those without room go
    // into the overflow menu (fitToolButtons).
    buttonsContainerView_->setMinimumWidth(kBarHeight + networkButton_->width() + 8);

    // The window's own entries sit after the tabs, in the tabs' colours.
    entriesView_ = new YelmEntriesStrip(this);
    entriesView_->setObjectName("YelmMainMenuEntries");
    entriesLayout_ = new QHBoxLayout(entriesView_);
    entriesLayout_->setContentsMargins(4, 0, 4, 0);
    entriesLayout_->setSpacing(2);
    entriesView_->setStyleSheet(
        "QPushButton { color: white; background: transparent; border: none; padding: 0 10px; min-height: 30px; }"
        "QPushButton:checked { background: rgba(255, 255, 255, 40); }"
        "QPushButton:hover { background: rgba(255, 255, 255, 25); }"
        "QPushButton:disabled { color: rgba(255, 255, 255, 110); }");
    // Entries added or removed change the room the tools have.
    entriesView_->installEventFilter(this);
    // Layout requests from the tabs and the entries strip reach eventFilter, which refits the
    // tools.
    tabs->installEventFilter(this);

    // The stretch between the two separators takes all leftover width, pushing the tools to the
    // right end.
    root->addWidget(tabs);
    root->addWidget(entriesView_);
    root->addWidget(leadingSeparator_);
    root->addStretch(1);
    root->addWidget(trailingSeparator_);
    root->addWidget(buttonsContainerView_);
}

void YelmMainMenuViewController::onViewDidLoad() {
    NoxaViewController::onViewDidLoad();
    reload();
    // The tool buttons come from loadView and survive every reload, so their targets are attached
    // only once here.
    toolButton(kPreferencesCode)->addTarget([this] { showPreferencesMenu(); });
    toolButton(kSessionOptionsCode)->addTarget([this] { showSessionOptionsMenu(); });
    toolButton(kRecordCode)->addTarget([this] {
        if (const auto delegate = delegate_.lock()) delegate->didRecordButtonClick();
    });
    toolButton(kSystemInfoCode)->addTarget([this] {
        if (const auto delegate = delegate_.lock()) delegate->didSystemInfoButtonClick();
    });
    networkButton_->setDelegate(indicatorListener_.get());
    // The indicator starts at 0 until a connection model arrives.
    networkButton_->setConnectionValue(0);
    // Shows the record image for the current flag, which setVideoRecording may have changed before
    // the view loaded.
    refreshRecordImages();
}

void YelmMainMenuViewController::applyTheme() {
    for (auto* button : toolButtons_) button->applyBarButtonSettings();
    setAutoFillBackground(true);
    // With auto-fill on, the palette's Window colour paints the bar's background.
    QPalette bar = palette();
    bar.setColor(QPalette::Window, toQColor(NoxaColor::applicationTabDefaultColor()));
    setPalette(bar);
    for (QFrame* line : {leadingSeparator_, trailingSeparator_}) {
        QPalette linePalette = line->palette();
        linePalette.setColor(QPalette::Window, toQColor(NoxaColor::connectionIndicatorGreyColor()));
        line->setPalette(linePalette);
    }
}

void YelmMainMenuViewController::rebuildFactory() {
    // Without a connection delegate the factory is built with null connection and server data.
    const auto connectionDelegate = connectionDelegate_.lock();
    std::shared_ptr<const YelmMenuConnection> connection;
    std::shared_ptr<const ServerSessionData> serverData;
    if (connectionDelegate) {
        connection = connectionDelegate->mainMenuViewControllerConnection();
        serverData = connectionDelegate->mainMenuViewControllerServerData();
    }
    menuModelsFactory_ = std::make_unique<YelmMenuItemFactory>(connection, serverData, configFileModel_, dataSource_);
    // firstAvailableTab reads the tabs that exist at this moment; 0 is passed when none qualifies
    // or the chosen tab has no model.
    const auto* first = firstAvailableTab();
    menuModelsFactory_->setFirstAvailableTabType(
        first && first->model() ? menuItemTypeByTabModel(first->model()->type()) : 0);
}

void YelmMainMenuViewController::reload() {
    loadViewIfNeeded();
    rebuildFactory();

    // Each tab leaves the layout and is hidden at once, since deleteLater only deletes it later in
    // the event loop; its slot is cleared so makeTab can fill it again.
    for (auto*& tab : tabButtons_) {
        if (!tab) continue;
        tabsContainerView_->removeWidget(tab);
        tab->deleteLater();
        tab->hide();
        tab = nullptr;
    }
    for (size_t i = 0; i < YelmMainMenuRules::kTabs.size(); ++i) {
        auto model = menuModelsFactory_->modelForType(YelmMainMenuRules::kTabs[i].code);
        // Once setTabStates has run, its hidden flags decide instead of the model; a missing model
        // still skips the tab.
        const bool hidden = tabStates_ ? (*tabStates_)[i].hidden : (!model || model->isHidden());
        if (!model || hidden) continue;
        makeTab(i, std::move(model));
    }
    for (auto* button : toolButtons_) {
        // The state may have been told before the buttons existed.
        button->setConnected(connectionActive_);
        updateButton(button, button->property("yelmCode").toLongLong());
    }
    networkModel_ = menuModelsFactory_->modelForType(kNetworkCode);
    // Only the model and tooltip of the indicator are refreshed here; its value follows the
    // connection model.
    networkModel_->setConnected(connectionActive_);
    networkButton_->setToolTip(
        QString::fromStdString(YelmMenuItemModel::localizedHintForModel(*networkModel_, lookup_)));
}

YelmMainMenuTabButton* YelmMainMenuViewController::makeTab(size_t i, std::shared_ptr<YelmMenuItemModel> model) {
    const auto& spec = YelmMainMenuRules::kTabs[i];
    // Connected before the tab takes the model, so the first updateState already shows the right
    // state.
    model->setConnected(connectionActive_);
    auto* tab =
        new YelmMainMenuTabButton(lookup_, QString::fromLatin1(spec.identifier), tabsContainerView_->parentWidget());
    // Slot 0 is the remote-desktop tab: it alone gets the drop-down arrow, fixed margins and its
    // own click handler.
    const bool remoteDesktop = i == 0;
    if (remoteDesktop) tab->setAccessoryImage(yelmMainMenuImage("btn-dropdown"));
    tab->setConnected(connectionActive_);
    tab->setModel(std::move(model));
    if (tabStates_) tab->setAllowed((*tabStates_)[i].enabled);
    // Read after setModel, since updateState puts the localized title on the tab.
    const QString title = tab->titleForState(kButtonStateNormal);
    const double titleWidth = QFontMetrics(tab->font()).horizontalAdvance(title);
    if (remoteDesktop) {
        // paintEvent draws the title at 17 and the arrow 5 after the title's measured end.
        tab->titleMargin = 17;
        tab->titleWidth = titleWidth;
        tab->imageMargin = 5;
    }
    tab->setFixedSize(int(YelmMainMenuRules::tabWidth(titleWidth, remoteDesktop)), kBarHeight);
    const int64_t index = spec.index;
    if (remoteDesktop) {
        tab->addTarget([this] { remoteDesktopTabClick(); });
    } else {
        // Other tabs report their rule index; remote desktop reports 1 for a title click
        // (remoteDesktopTabClick).
        tab->addTarget([this, index] { tabClick(index); });
    }
    tabButtons_[i] = tab;
    // In bar order among the tabs that exist.
    int at = 0;
    for (size_t before = 0; before < i; ++before) at += tabButtons_[before] != nullptr ? 1 : 0;
    tabsContainerView_->insertWidget(at, tab, 0, Qt::AlignLeft);
    return tab;
}

void YelmMainMenuViewController::setTabStates(const TabStates& states) {
    loadViewIfNeeded();
    // Stored so the next reload decides hidden and allowed from these flags too.
    tabStates_ = states;
    for (size_t i = 0; i < states.size(); ++i) {
        auto*& tab = tabButtons_[i];
        // A tab hidden at the last reload but shown now is created here; this needs a factory, so
        // before the first reload nothing is created.
        if (tab == nullptr && !states[i].hidden && menuModelsFactory_) {
            if (auto model = menuModelsFactory_->modelForType(YelmMainMenuRules::kTabs[i].code)) {
                makeTab(i, std::move(model));
            }
        }
        if (tab == nullptr) continue;
        tab->setAllowed(states[i].enabled);
        tab->setHidden(states[i].hidden);
    }
    // Tabs shown, hidden or created change the room left for the tools.
    fitToolButtons();
}

void YelmMainMenuViewController::resizeEvent(QResizeEvent* event) {
    NoxaViewController::resizeEvent(event);
    fitToolButtons();
}

bool YelmMainMenuViewController::eventFilter(QObject* watched, QEvent* event) {
    // The event is only watched; it still goes on to the base class.
    if (event->type() == QEvent::LayoutRequest) fitToolButtons();
    return NoxaViewController::eventFilter(watched, event);
}

void YelmMainMenuViewController::fitToolButtons() {
    // Nothing to fit before loadView has created the containers.
    if (!buttonsContainerView_ || !overflowButton_) return;
    const auto* tabs = tabsContainerView_->parentWidget();
    const int spacing = buttonsContainerView_->layout()->spacing();
    const int step = kBarHeight - 4 + spacing;
    // Everything but the tools and the entries, which share the rest.
    const int fixed = tabs->sizeHint().width() + leadingSeparator_->width() + trailingSeparator_->width() +
                      networkButton_->width() + 8 + spacing;
    std::vector<YelmMainMenuButton*> shown;
    // Tools their model hides take no room; a tool without a model yet is counted.
    for (auto* button : toolButtons_) {
        if (!button->model() || !button->model()->isHidden()) shown.push_back(button);
    }
    // The entries keep their room first, as wide as they are unfolded; the
    // tools give theirs up.
    const QMargins margins = entriesLayout_->contentsMargins();
    int entriesWidth = margins.left() + margins.right();
    for (int i = 0; i < entriesLayout_->count(); ++i) {
        const QWidget* entry = entriesLayout_->itemAt(i)->widget();
        if (entry != nullptr && !entry->isHidden()) entriesWidth += entry->sizeHint().width() + entriesLayout_->spacing();
    }
    // Example with a step of 30: room 100 and four shown tools need 120 > 100, so the overflow
    // button is needed and toolsRoom is 70.
    const int room = width() - fixed - entriesWidth;
    const bool overflow = int(shown.size()) * step > room;
    const int toolsRoom = overflow ? room - step : room;
    int used = 0;
    for (auto* button : shown) {
        // Every tool takes the same step, so once one fails all later ones fail too; in the
        // example two tools fit (60) and the last two overflow.
        const bool fits = used + step <= toolsRoom;
        if (fits) used += step;
        button->setOverflowed(!fits);
    }
    // The overflow button's own step is counted so the entries do not use its room: 60 + 30 = 90
    // in the example.
    if (overflow) used += step;
    // Entries past the strip's room are folded to no width rather than
    // drawn squeezed or cut; the menu lists them. Folding leaves them shown
    // as far as their owners are concerned.
    clippedEntries_.clear();
    const int entriesRoom = width() - fixed - used;
    int reach = entriesLayout_->contentsMargins().left();
    for (int i = 0; i < entriesLayout_->count(); ++i) {
        auto* entry = qobject_cast<QPushButton*>(entriesLayout_->itemAt(i)->widget());
        if (entry == nullptr || entry->isHidden()) continue;
        reach += entry->sizeHint().width() + entriesLayout_->spacing();
        // Example: with entriesRoom 200, a margin of 4 and entries hinting 100 and 120 with
        // spacing 2, the reaches are 106 and 228, so only the second is folded.
        const bool clipped = reach > entriesRoom;
        const int maximum = clipped ? 0 : QWIDGETSIZE_MAX;
        // Folded entries keep their place and visibility; their maximum width goes back to
        // QWIDGETSIZE_MAX when room returns.
        if (entry->maximumWidth() != maximum) entry->setMaximumWidth(maximum);
        if (clipped) clippedEntries_.push_back(entry);
    }
    // Shown when either a tool or an entry has no room.
    overflowButton_->setVisible(overflow || !clippedEntries_.empty());
}

void YelmMainMenuViewController::showOverflowMenu() {
    // Built fresh each time; presentMenu deletes it once it hides.
    auto* menu = new QMenu(this);
    for (const QPointer<QPushButton>& entry : clippedEntries_) {
        // QPointer lets entries deleted since the last fit be skipped.
        if (!entry) continue;
        // A tooltip names an entry better than a bare count does.
        auto* action = menu->addAction(entry->icon(), entry->toolTip().isEmpty() ? entry->text() : entry->toolTip());
        action->setEnabled(entry->isEnabled());
        action->setCheckable(entry->isCheckable());
        action->setChecked(entry->isChecked());
        // Triggering clicks the real entry, so its own handlers run; with the entry as context the
        // connection goes when the entry is deleted.
        connect(action, &QAction::triggered, entry, [button = entry.data()] { button->click(); });
    }
    for (auto* button : toolButtons_) {
        // Lists only overflowed tools that their model does not hide, matching those
        // fitToolButtons counted.
        if (!button->overflowed() || (button->model() && button->model()->isHidden())) continue;
        // The bar's images are white: in the light menu they take its text
        // colour.
        const QImage image = button->imageForState(kButtonStateNormal);
        const QColor ink = menu->palette().color(QPalette::Text);
        auto* action = menu->addAction(image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(tinted(image, ink))),
                                       button->toolTip());
        action->setEnabled(button->isEnabled());
        connect(action, &QAction::triggered, button, [button] { button->click(); });
    }
    presentMenu(menu, overflowButton_);
    overflowMenu_ = menu;
}

void YelmMainMenuViewController::updateButton(YelmMainMenuButton* button, int64_t type) {
    // A fresh model of that type from the current factory.
    auto model = menuModelsFactory_->modelForType(type);
    // The button keeps its connected flag; its new model shares it.
    model->setConnected(button->isConnected());
    button->setModel(std::move(model));
}

// MARK: - State fed by the session window

void YelmMainMenuViewController::setVideoRecording(bool recording) {
    if (recording == videoRecording_) return;
    videoRecording_ = recording;
    refreshRecordImages();
}

void YelmMainMenuViewController::refreshRecordImages() {
    recordImageName_ = videoRecording_ ? "btn-recording" : "btn-recording-not";
    auto* record = toolButton(kRecordCode);
    if (!record) return;
    const QImage image = yelmMainMenuImage(recordImageName_);
    // Same image for normal, selected and hovered, so the recording state shows whatever the
    // button's state.
    for (uint64_t state : {kButtonStateNormal, kButtonStateSelected, kButtonStateHovered}) {
        record->setImage(image, state);
    }
}

void YelmMainMenuViewController::setConnectionActive(bool active) {
    // A repeated value changes nothing.
    if (active == connectionActive_) return;
    connectionActive_ = active;
    for (auto* tab : tabs()) tab->setConnected(active);
    for (auto* button : toolButtons_) button->setConnected(active);
    if (networkModel_) networkModel_->setConnected(active);
    // Connection state feeds the factory, so it is rebuilt, but only once reload has created one;
    // existing tab and tool models are kept.
    if (menuModelsFactory_) rebuildFactory();
    updateIndicatorFromModel();
}

void YelmMainMenuViewController::setConnectionModel(std::shared_ptr<NoxaMainMenuConnectionInfo> model) {
    if (model == connectionModel_) return;
    // A null model only drops the indicator to 0; the previous model stays in connectionModel_.
    if (!model) {
        if (networkButton_) networkButton_->setConnectionValue(0);
        return;
    }
    connectionModel_ = std::move(model);
    // The model holds the shared listener weakly; the bar keeps it alive.
    connectionModel_->addConnectionInfoListener(modelListener_);
    if (networkButton_) networkButton_->setIsP2PConnection(connectionModel_->isPeer2PeerConnection());
    updateIndicatorFromModel();
}

void YelmMainMenuViewController::updateIndicatorFromModel() {
    if (!networkButton_) return;
    const uint32_t ping = connectionModel_ ? connectionModel_->currentPing() : 0;
    // The rules combine whether a model exists, whether the connection is active and the ping into
    // one indicator value.
    networkButton_->setConnectionValue(
        YelmMainMenuRules::indicatorValue(connectionModel_ != nullptr, connectionActive_, ping));
}

// MARK: - Tabs

std::vector<YelmMainMenuTabButton*> YelmMainMenuViewController::tabs() const {
    std::vector<YelmMainMenuTabButton*> result;
    for (auto* tab : tabButtons_) {
        if (tab) result.push_back(tab);
    }
    return result;
}

YelmMainMenuTabButton* YelmMainMenuViewController::tabForCode(int64_t code) const {
    for (auto* tab : tabs()) {
        if (tab->model() && tab->model()->type() == code) return tab;
    }
    return nullptr;
}

YelmMainMenuButton* YelmMainMenuViewController::toolButton(int64_t code) const {
    for (auto* button : toolButtons_) {
        if (button->property("yelmCode").toLongLong() == code) return button;
    }
    return nullptr;
}

bool YelmMainMenuViewController::shouldDisplay() const {
    const auto* selected = selectedTab();
    // True unless the remote-desktop tab is the selected one; when that tab does not exist its
    // empty slot never equals a selected tab.
    return selected == nullptr || selected != tabButtons_[0];
}

void YelmMainMenuViewController::setSelectedTab(YelmMainMenuTabButton* selected) {
    // Marks exactly the given tab; a null or foreign pointer deselects all.
    for (auto* tab : tabs()) tab->setSelected(tab == selected);
}

YelmMainMenuTabButton* YelmMainMenuViewController::selectedTab() const {
    const auto all = tabs();
    for (auto* tab : all) {
        if (tab->selected()) return tab;
    }
    // While connected, an unmarked first tab counts as selected.
    if (!all.empty() && all.front()->isConnected()) return all.front();
    return nullptr;
}

// Searched in order: tabs, then tools, then the indicator; the first match wins.
std::shared_ptr<YelmMenuItemModel> YelmMainMenuViewController::modelForType(int64_t type) const {
    for (auto* tab : tabs()) {
        if (tab->model() && tab->model()->type() == type) return tab->model();
    }
    for (auto* button : toolButtons_) {
        if (button->model() && button->model()->type() == type) return button->model();
    }
    if (networkModel_ && networkModel_->type() == type) return networkModel_;
    return nullptr;
}

YelmMainMenuTabButton* YelmMainMenuViewController::firstAvailableTab() const {
    const auto all = tabs();
    std::vector<YelmMainMenuTabState> states;
    for (auto* tab : all) {
        // Dereferences each model; makeTab only creates tabs with a model.
        states.push_back({tab->model()->type(), tab->model()->isEnabled(), tab->model()->isHidden()});
    }
    std::optional<int64_t> stored;
    const auto connectionDelegate = connectionDelegate_.lock();
    const auto serverData = connectionDelegate ? connectionDelegate->mainMenuViewControllerServerData() : nullptr;
    if (configFileModel_ && serverData) {
        // The stored start tab is looked up per server UID, with an empty UID when the launch data
        // has none.
        stored = configFileModel_->readStartSessionTabForUID(serverData->launch()->serverUID.value_or(""));
    }
    const auto index = YelmMainMenuRules::firstAvailableTab(states, stored);
    // The rules' index is into `all`, built in the same order as `states`.
    return index ? all[*index] : nullptr;
}

void YelmMainMenuViewController::remoteDesktopTabClick() {
    auto* tab = tabButtons_[0];
    if (!tab) return;
    // The rules decide from the last release position whether the arrow was hit; a title click
    // selects index 1 instead.
    if (YelmMainMenuRules::isAccessoryClick(tab->lastClickPosition().x(), tab->width(), tab->height())) {
        showRemoteDesktopMenu();
        return;
    }
    tabClick(1);
}

void YelmMainMenuViewController::tabClick(int64_t index) {
    if (const auto delegate = delegate_.lock()) delegate->mainMenuViewControllerDidSelectTab(index);
}

// MARK: - Menus

YelmMainMenuInputs YelmMainMenuViewController::menuInputs() const {
    // Fields without a source keep their defaults: no connection model, data source or server data
    // leaves theirs untouched.
    YelmMainMenuInputs inputs;
    if (connectionModel_) {
        inputs.modelWindowsSession = connectionModel_->isWindowsSession();
        inputs.modelApplet = connectionModel_->isApplet();
        inputs.videoChatSupported = connectionModel_->videoChatSupported();
        inputs.remoteAudioSupported = connectionModel_->remoteAudioSupported();
        inputs.portMappingSupported = connectionModel_->portMappingSupported();
    }
    if (const auto source = dataSource()) {
        inputs.dataSourceApplet = source->isAppletSession();
        inputs.dataSourceWindowsSession = source->isWindowsSession();
    }
    if (const auto connectionDelegate = connectionDelegate_.lock()) {
        if (const auto serverData = connectionDelegate->mainMenuViewControllerServerData()) {
            inputs.disableRemoteAudio = serverData->permissions().DisableRemoteAudio;
        }
    }
    inputs.sessionType = sessionType_;
    // Read only once a factory exists.
    if (menuModelsFactory_) inputs.trueColorEnabled = menuModelsFactory_->modelForType(4372)->isEnabled();
    return inputs;
}

QMenu* YelmMainMenuViewController::buildMenu(int64_t code) {
    // A menu asked for before reload still gets a factory.
    if (!menuModelsFactory_) rebuildFactory();
    auto* menu = new QMenu(this);
    fillMenu(menu, code, menuInputs());
    return menu;
}

void YelmMainMenuViewController::fillMenu(QMenu* menu, int64_t code, const YelmMainMenuInputs& inputs) {
    // The rules turn the code into entry codes with separator markers; submenus recurse with the
    // same inputs.
    for (const int64_t entry : YelmMainMenuRules::menuComposition(code, inputs)) {
        if (entry == YelmMainMenuRules::kSeparator) {
            menu->addSeparator();
            continue;
        }
        auto* action =
            new YelmMenuItemAction(YelmMenuItem::itemWithModel(menuModelsFactory_->modelForType(entry), lookup_), menu);
        if (YelmMainMenuRules::isSubmenu(entry)) {
            auto* submenu = new QMenu(action->text(), menu);
            // This one submenu is filled from the data source's terminal sessions instead of by
            // composition.
            if (entry == 274) {
                fillTerminalSessions(submenu);
            } else {
                fillMenu(submenu, entry, inputs);
            }
            action->setMenu(submenu);
        } else {
            // The tag is captured by value, so the slot does not depend on the action still
            // existing.
            connect(action, &QAction::triggered, this, [this, tag = action->item().tag()] { handleMenuItem(tag); });
        }
        menu->addAction(action);
    }
}

void YelmMainMenuViewController::fillTerminalSessions(QMenu* menu) {
    const auto source = dataSource();
    if (!source) return;
    for (const auto& entry : YelmMainMenuRules::terminalSessionEntries(source->wtsSessions(),
                                                                            source->wtsLastSelectedId(lastSelectedSessionId_))) {
        auto* action = menu->addAction(QString::fromStdString(entry.title));
        action->setData(QVariant::fromValue<qlonglong>(entry.sessionId));
        action->setEnabled(entry.enabled);
        action->setCheckable(entry.checked);
        action->setChecked(entry.checked);
        connect(action, &QAction::triggered, this, [this, id = entry.sessionId] {
            // Remembered so the next fill marks this session as the last one chosen.
            lastSelectedSessionId_ = id;
            if (const auto delegate = delegate_.lock()) delegate->wtsSessionSelected(id);
        });
    }
}

void YelmMainMenuViewController::prepareMenu(QMenu* menu) {
    for (QAction* action : menu->actions()) {
        // Each item gets the current connected state before validation, recursing into submenus.
        if (auto* item = dynamic_cast<YelmMenuItemAction*>(action)) item->item().setConnected(connectionActive_);
        if (action->menu()) prepareMenu(action->menu());
    }
    validateMenu(menu);
    // Enabled states follow the session each time a menu opens.
    connect(menu, &QMenu::aboutToShow, this, [this, menu] { validateMenu(menu); });
}

void YelmMainMenuViewController::validateMenu(QMenu* menu) {
    const auto source = dataSource();
    const bool applet = source && source->isAppletSession();
    const bool passwordManager = source && source->isPasswordManagerEnabled();
    const bool addToMyPCs = source && source->isAddToMyPCsEnabled();
    const YelmMainMenuInputs inputs = menuInputs();
    for (QAction* action : menu->actions()) {
        auto* item = dynamic_cast<YelmMenuItemAction*>(action);
        if (!item || !item->item().model()) continue;
        const int64_t tag = item->item().tag();
        // This entry's enabled state comes from its own rule, not from the model.
        if (tag == 274) {
            item->setEnabled(YelmMainMenuRules::changeSessionEnabled(inputs));
            continue;
        }
        item->setEnabled(
            YelmMainMenuRules::validateMenuItem(tag, item->item().model()->isEnabled(), applet, passwordManager,
                                                addToMyPCs));
    }
}

void YelmMainMenuViewController::presentMenu(QMenu* menu, QWidget* button) {
    // Only one menu is open at a time; closing the previous one fires its aboutToHide, which
    // clears openedMenu_ and schedules its deletion.
    cancelOpenedMenu();
    prepareMenu(menu);
    openedMenu_ = menu;
    connect(menu, &QMenu::aboutToHide, this, [this, menu] {
        // Compared first, so a late hide of an older menu does not clear a newer one.
        if (openedMenu_ == menu) openedMenu_ = nullptr;
        menu->deleteLater();
    });
    const QRect place = popupGeometry(button ? button : static_cast<QWidget*>(this), menu->sizeHint());
    // A menu wider than the window is cut to it, as the other popovers are.
    if (place.width() < menu->sizeHint().width()) menu->setFixedWidth(place.width());
    menu->popup(place.topLeft());
}

void YelmMainMenuViewController::showRemoteDesktopMenu() {
    presentMenu(buildMenu(YelmMainMenuRules::kRemoteDesktopMenu), tabButtons_[0]);
}

void YelmMainMenuViewController::showSessionOptionsMenu() {
    presentMenu(buildMenu(YelmMainMenuRules::kSessionOptionsMenu), toolButton(kSessionOptionsCode));
}

void YelmMainMenuViewController::showPreferencesMenu() {
    presentMenu(buildMenu(YelmMainMenuRules::kPreferencesMenu), toolButton(kPreferencesCode));
}

QMenu* YelmMainMenuViewController::showMenuOfCode(int64_t code, QWidget* anchor) {
    // Only submenu codes produce a menu; any other code shows nothing and returns nullptr.
    if (!YelmMainMenuRules::isSubmenu(code)) return nullptr;
    QMenu* menu = buildMenu(code);
    presentMenu(menu, anchor);
    return menu;
}

void YelmMainMenuViewController::cancelOpenedMenu() {
    // Closing runs the menu's aboutToHide cleanup.
    if (openedMenu_) openedMenu_->close();
}

void YelmMainMenuViewController::handleMenuItem(int64_t tag) {
    if (const auto delegate = delegate_.lock()) delegate->mainMenuViewControllerDidSelectAction(tag);
}

// MARK: - Chat blink

void YelmMainMenuViewController::startChatButtonAnimation() {
    // The previous timer is cancelled so two timers never toggle the colour together.
    chatButtonAnimationTimer_.cancel();
    chatButtonAnimationTimer_ =
        platform::MainQueue::shared().every(kChatBlinkInterval, [bar = QPointer<YelmMainMenuViewController>(this)] {
            if (bar) bar->animate();
        });
}

void YelmMainMenuViewController::stopChatButtonAnimation() {
    chatButtonAnimationTimer_.cancel();
    chatButtonAnimationTimer_ = {};
    // animate paints white for a true flag, then flips it to false, so the next start's first tick
    // shows the hovered colour.
    restoreChatColor_ = true;
    animate();
}

void YelmMainMenuViewController::animate() {
    chatButtonTint_ = restoreChatColor_ ? QColor(Qt::white) : toQColor(NoxaColor::applicationTabIconHoveredColor());
    if (auto* chat = toolButton(kChatCode)) {
        chat->setImage(tinted(yelmMainMenuImage("btn-chat"), chatButtonTint_), kButtonStateNormal);
    }
    restoreChatColor_ = !restoreChatColor_;
}

}  // namespace viewer
