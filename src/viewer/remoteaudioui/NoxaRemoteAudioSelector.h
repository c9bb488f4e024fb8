#pragma once

#include <QDialog>

#include <functional>
#include <memory>
#include <string>

#include "viewer/remoteaudio/RemoteAudioSelectorRows.h"

class QLabel;
class QListWidget;
class QPushButton;

#include "viewer/widgets/NoxaPopowerWindowConttoller.h"

namespace viewer {

class RemoteAudioSession;
class NoxaRemoteAudioObserver;

// The endpoint selector: the remote computer's sound devices as the
// agent's latest list names them, the chosen one and the default marked;
// OK restarts remote audio on the selected row's endpoint. Each list that
// arrives while it is open replaces the rows.
//
// Threads: the window on the main thread; list updates arrive on
// "remote_audio_queue", where the rows are built, and are swapped in on
// the main queue.
class NoxaRemoteAudioSelector final : public NoxaPopowerWindowConttoller {
public:
    using Language = std::function<std::string(const std::string& key)>;

    NoxaRemoteAudioSelector(std::weak_ptr<RemoteAudioSession> connection, Language language, QWidget* parent);
    ~NoxaRemoteAudioSelector() override;

    // Rebuilds the rows from the connection's module, now.
    void loadList();
    // Shows rows built elsewhere, keeping no earlier selection.
    void showRows(RemoteAudioSelectorRows rows);
    void onButtonOk();
    void onButtonCancel() { close(); }

    QListWidget* table() const { return tvEndpoints_; }
    const std::vector<NoxaAudioEndpointInfo>& endpoints() const { return endpoints_; }

private:
    std::vector<NoxaAudioEndpointInfo> endpoints_;
    QListWidget* tvEndpoints_ = nullptr;
    std::weak_ptr<RemoteAudioSession> vuConnection_;
    QPushButton* btnOk_ = nullptr;
    QPushButton* btnCancel_ = nullptr;
    QLabel* lblTitle_ = nullptr;
    const Language language_;
    std::shared_ptr<NoxaRemoteAudioObserver> observer_;
};

// Tells the technician that the remote computer lacks the loopback driver
// through which its agent captures sound, with a link to the help page.
class NoxaRemoteAudioInfoWindow final : public NoxaPopowerWindowConttoller {
public:
    NoxaRemoteAudioInfoWindow(const std::function<std::string(const std::string& key)>& language,
                              std::string helpAddress, QWidget* parent);

    // Opens the help page in the browser (https only).
    void onInfoButton();
    QPushButton* infoButton() const { return infoButton_; }

private:
    QPushButton* okButton_ = nullptr;
    QPushButton* infoButton_ = nullptr;
    QLabel* infoLable_ = nullptr;
    const std::string helpAddress_;
};

}  // namespace viewer
