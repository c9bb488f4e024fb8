#pragma once

#include <functional>
#include <vector>

#include "console/signin/NoxaLoginAccountOption.h"
#include "console/widgets/NoxaViewController.h"

class QListView;
class QStandardItemModel;

namespace console {

class NoxaButton;
class NoxaLabel;

// The sheet in which the technician picks one of the accounts the web
// sign-in offered: a flat list of "label (region)" rows, OK enabled only
// while a row is selected; Return chooses the selected row as OK does.
//
// Threads: main thread only.
class NoxaSelectRegionViewController : public NoxaViewController {
public:
    explicit NoxaSelectRegionViewController(QWidget* parent = nullptr);

    void setLoginOptions(std::vector<NoxaLoginAccountOption> options);
    void setOnSuccess(std::function<void(const NoxaLoginAccountOption&)> block) { onSuccess_ = std::move(block); }
    void setOnCancel(std::function<void()> block) { onCancel_ = std::move(block); }

    void okAction();
    void cancelAction();

    QListView* outlineView() const { return outlineView_; }
    NoxaButton* okButton() const { return okButton_; }
    NoxaButton* cancelButton() const { return cancelButton_; }
    NoxaLabel* selectAccountLabel() const { return selectAccountLabel_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void selectionChanged();

    std::function<void(const NoxaLoginAccountOption&)> onSuccess_;
    std::function<void()> onCancel_;
    std::vector<NoxaLoginAccountOption> loginOptions_;
    NoxaLabel* titleLabel_ = nullptr;
    NoxaLabel* selectAccountLabel_ = nullptr;
    QListView* outlineView_ = nullptr;
    QStandardItemModel* model_ = nullptr;
    NoxaButton* cancelButton_ = nullptr;
    NoxaButton* okButton_ = nullptr;
};

}  // namespace console
