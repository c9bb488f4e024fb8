#include "viewer/remoteaudioui/NoxaRemoteAudioSelector.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "noxautils/log/Log.h"
#include "platform/MainQueue.h"
#include "platform/URLOpener.h"
#include "viewer/remoteaudio/RemoteAudioSession.h"

namespace viewer {

namespace {

// Qt reads the std::string as UTF-8.
QString qt(const std::string& text) { return QString::fromStdString(text); }

// Hears of new lists on the module's queue and hands the selector its new
// rows on the main queue, while the selector lives.
class SelectorObserver final : public NoxaRemoteAudioObserver {
public:
    SelectorObserver(NoxaRemoteAudioSelector* selector, std::weak_ptr<RemoteAudioSession> connection,
                     NoxaRemoteAudioSelector::Language language)
        : selector_(selector), connection_(std::move(connection)), language_(std::move(language)) {}

    void remoteAudioListUpdated(const std::shared_ptr<NoxaRemoteAudio>& module) override {
        const auto connection = connection_.lock();
        // Another connection's module, or one already replaced.
        if (!connection || !module || connection->remoteAudio() != module) return;
        // The rows are built here, on the notifying thread, so the main thread only swaps them in.
        auto rows = remoteAudioSelectorRows(module->remoteAudioDevices(), NoxaRemoteAudio::endpointID(), language_);
        // The QPointer copy turns null if the window was deleted before this task runs, and the
        // rows are then discarded.
        platform::MainQueue::shared().async([selector = selector_, rows = std::move(rows)]() mutable {
            if (selector) selector->showRows(std::move(rows));
        });
    }

private:
    const QPointer<NoxaRemoteAudioSelector> selector_;
    const std::weak_ptr<RemoteAudioSession> connection_;
    const NoxaRemoteAudioSelector::Language language_;
};

}  // namespace

NoxaRemoteAudioSelector::NoxaRemoteAudioSelector(std::weak_ptr<RemoteAudioSession> connection, Language language,
                                                 QWidget* parent)
    // The window sets its own translated texts.
    : NoxaPopowerWindowConttoller({}, parent), vuConnection_(std::move(connection)), language_(std::move(language)) {
    setObjectName("NoxaRemoteAudioSelector");
    // Closing deletes the window, so callers create it with new and keep no pointer to free.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::WindowModal);
    setMinimumSize(360, 260);
    auto* layout = new QVBoxLayout(this);
    setWindowTitle(qt(language_("Select Device")));
    lblTitle_ = new QLabel(qt(language_("Select Device")), this);
    QFont titleFont = lblTitle_->font();
    titleFont.setBold(true);
    lblTitle_->setFont(titleFont);
    layout->addWidget(lblTitle_);
    tvEndpoints_ = new QListWidget(this);
    tvEndpoints_->setObjectName("tvEndpoints");
    tvEndpoints_->setSelectionMode(QAbstractItemView::SingleSelection);
    layout->addWidget(tvEndpoints_, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnCancel_ = new QPushButton(qt(language_("cancel")), this);
    btnOk_ = new QPushButton(qt(language_("ok")), this);
    btnOk_->setDefault(true);
    buttons->addWidget(btnCancel_);
    buttons->addWidget(btnOk_);
    layout->addLayout(buttons);
    connect(btnOk_, &QPushButton::clicked, this, [this] { onButtonOk(); });
    connect(btnCancel_, &QPushButton::clicked, this, [this] { onButtonCancel(); });
    connect(tvEndpoints_, &QListWidget::itemDoubleClicked, this, [this] { onButtonOk(); });

    // The window's shared_ptr keeps the observer alive for as long as the window lives.
    observer_ = std::make_shared<SelectorObserver>(this, vuConnection_, language_);
    NoxaRemoteAudio::addObserver(observer_);
    if (const auto session = vuConnection_.lock()) {
        // This only requests a fresh list; the answer comes back through the observer.
        if (const auto module = session->remoteAudio()) module->listRemoteAudio();
    }
    // The module's current list is shown at once. A newer list posted meanwhile runs after this
    // constructor on the main queue, so it still replaces these rows.
    loadList();
}

NoxaRemoteAudioSelector::~NoxaRemoteAudioSelector() = default;

void NoxaRemoteAudioSelector::loadList() {
    const auto session = vuConnection_.lock();
    const auto module = session ? session->remoteAudio() : nullptr;
    // A missing session or module still goes through remoteAudioSelectorRows, giving an empty set
    // of rows.
    const auto devices = module ? module->remoteAudioDevices() : std::vector<NoxaRemoteAudioDevice>{};
    showRows(remoteAudioSelectorRows(devices, NoxaRemoteAudio::endpointID(), language_));
}

void NoxaRemoteAudioSelector::showRows(RemoteAudioSelectorRows rows) {
    endpoints_ = std::move(rows.endpoints);
    // Clearing drops any earlier selection before the new rows go in.
    tvEndpoints_->clear();
    for (const auto& endpoint : endpoints_) tvEndpoints_->addItem(qt(endpoint.name));
    // A missing or out-of-range selected row leaves nothing selected. For example, a selected row
    // of 3 with three endpoints selects none.
    if (rows.selectedRow && *rows.selectedRow < endpoints_.size()) tvEndpoints_->setCurrentRow(int(*rows.selectedRow));
}

void NoxaRemoteAudioSelector::onButtonOk() {
    const int row = tvEndpoints_->currentRow();
    // A current row is not enough: an item must also be selected, otherwise OK does nothing and
    // the window stays open.
    if (row < 0 || size_t(row) >= endpoints_.size() || tvEndpoints_->selectedItems().isEmpty()) return;
    // If the session has expired, the window still closes without starting anything.
    if (const auto session = vuConnection_.lock()) session->remoteAudioStart(endpoints_[size_t(row)].endpointID);
    close();
}

NoxaRemoteAudioInfoWindow::NoxaRemoteAudioInfoWindow(const std::function<std::string(const std::string& key)>& language,
                                                     std::string helpAddress, QWidget* parent)
    : NoxaPopowerWindowConttoller({}, parent), helpAddress_(std::move(helpAddress)) {
    setObjectName("NoxaRemoteAudioInfoWindow");
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::WindowModal);
    setMinimumWidth(420);
    auto* layout = new QVBoxLayout(this);
    infoLable_ = new QLabel(qt(language("REMOTE_AUDIO_WARNING")), this);
    infoLable_->setWordWrap(true);
    layout->addWidget(infoLable_);
    auto* buttons = new QHBoxLayout;
    infoButton_ = new QPushButton(qt(language("event_information")), this);
    okButton_ = new QPushButton(qt(language("ok")), this);
    okButton_->setDefault(true);
    buttons->addWidget(infoButton_);
    buttons->addStretch(1);
    buttons->addWidget(okButton_);
    layout->addLayout(buttons);
    connect(okButton_, &QPushButton::clicked, this, [this] { close(); });
    connect(infoButton_, &QPushButton::clicked, this, [this] { onInfoButton(); });
}

void NoxaRemoteAudioInfoWindow::onInfoButton() {
    if (helpAddress_.rfind("https://", 0) != 0) {
        noxa::log::warning("NoxaRemoteAudioInfoWindow::onInfoButton - help address is not https, not opened");
        return;
    }
    platform::URLOpener::open(helpAddress_);
}

}  // namespace viewer
