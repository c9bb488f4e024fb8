#pragma once

#include <QDialog>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

class QButtonGroup;
class QLabel;
class QRadioButton;

namespace viewer {

class NoxaButton;

// The sheet over the session window from which the technician picks a
// restart and reconnect, a restart into safe mode or a shut-down. OK hands
// over the chosen option's tag, the index of its confirmation alert;
// Cancel hands over none. Both close the sheet.
//
// Threads: main thread only.
class RestartShutdownPanel final : public QDialog {
public:
    using Completion = std::function<void(std::optional<int64_t> tag)>;

    // The options' tags: restart and reconnect, safe mode, shut down.
    static constexpr std::array<int64_t, 3> kOptionTags{1, 2, 3};

    explicit RestartShutdownPanel(QWidget* mainWindow);

    // Shows the sheet; `onEnd` gets its answer once.
    void showPanel(Completion onEnd);

    // Takes the safe-mode restart out of the choice, for sessions whose
    // permissions deny it: its row and description go, the rows after move up.
    void removeSafeModeRow();

    // None once its row was removed.
    QRadioButton* option(size_t index) const { return options_[index]; }
    NoxaButton* okButton() const { return btnRestartPanelOk_; }
    NoxaButton* cancelButton() const { return btnRestartPanelCancel_; }

private:
    // Texts, fonts and colours, once.
    void configureRestartPanel();
    void closeRestartPanel(std::optional<int64_t> tag);

    QLabel* RestartShutdownPanelTfPleaseSelect_ = nullptr;
    QButtonGroup* RestartShutdownPanelOptions_ = nullptr;
    std::array<QRadioButton*, 3> options_{};
    std::array<QLabel*, 3> descriptions_{};
    NoxaButton* btnRestartPanelOk_ = nullptr;
    NoxaButton* btnRestartPanelCancel_ = nullptr;
    Completion onEnd_;
};

}  // namespace viewer
