#pragma once

#include <QDialog>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/requests/SessionQueue.h"

class QStandardItemModel;
class QTreeView;

namespace console {

class NoxaButton;
struct UserData;

// The classic queue picker: the "0x000000B0" list under one root, opened
// over the classic new-session form; the chosen entry goes to `onChoose`.
//
// Threads: main thread only.
class SessionQueueController final : public QDialog {
public:
    // A chosen entry: the global queue, the own queue, or a member of the
    // departments or technicians (its name and identifier).
    struct Choice {
        ClassicQueueEntry::Kind kind = ClassicQueueEntry::Kind::Global;
        std::optional<std::pair<std::string, std::string>> member;
    };

    // `url` empty: the endpoints manager's page.
    SessionQueueController(std::shared_ptr<UserData> userData, std::string techName, std::string url, QWidget* parent);

    // Opens over the parent with `initial` shown until an answer arrives,
    // and asks for the list; a later successful answer replaces it.
    void Show(const std::vector<ClassicQueueEntry>& initial = {});
    void okClick();
    void cancelClick();

    std::function<void(const Choice&)> onChoose;
    QTreeView* sessionQueueOv() const { return tree_; }
    const std::vector<ClassicQueueEntry>& sessionQueuesData() const { return shown_; }
    // The return code of the latest answer.
    std::string lastCode() const { return request_ ? request_->validation().Code : SessionQueueValidation::kNoAnswer; }

private:
    void reload();

    std::shared_ptr<UserData> userData_;
    std::string techName_;
    std::string url_;
    std::shared_ptr<SessionQueue> request_;
    std::vector<ClassicQueueEntry> shown_;
    std::vector<ClassicQueueRow> rows_;
    QTreeView* tree_ = nullptr;
    QStandardItemModel* model_ = nullptr;
};

}  // namespace console
