#pragma once

#include <QByteArray>
#include <QPointer>
#include <QString>

#include <memory>
#include <string>

#include "console/widgets/NoxaCheckBox.h"

namespace console {

class RadioGroupMember;

// The kit's radio button. Buttons with one `groupKey`, or without a key but
// with the same target and action, form a group in which at most one is
// on. A click always turns the button on and sends its action.
//
// Threads: main thread only.
class NoxaRadioButton : public NoxaActionButton {
public:
    explicit NoxaRadioButton(QWidget* parent = nullptr);
    explicit NoxaRadioButton(const QString& title, QWidget* parent = nullptr);
    ~NoxaRadioButton() override;

    QString groupKey() const { return groupKey_; }
    void setGroupKey(const QString& key);

    // The action: the slot `member` (a name such as "choose") of `target`,
    // invoked on every click. Changing either regroups the button when it
    // is on.
    QObject* target() const { return target_; }
    void setTarget(QObject* target);
    QByteArray action() const { return action_; }
    void setAction(const QByteArray& member);

    // Turns the others of the group off when this one is on.
    void changeGroupState();

protected:
    void nextCheckState() override;
    void checkStateSet() override;

private:
    void sendAction();

    QString groupKey_;
    QPointer<QObject> target_;
    QByteArray action_;
    std::shared_ptr<RadioGroupMember> member_;
};

}  // namespace console
