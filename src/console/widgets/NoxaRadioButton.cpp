#include "console/widgets/NoxaRadioButton.h"

#include <QMetaObject>

#include "console/widgets/RadioGroupRegistry.h"

namespace console {

namespace {

// The registry's weak handle on one button; it lives exactly as long as the
// button does.
class RadioButtonMember : public RadioGroupMember {
public:
    explicit RadioButtonMember(NoxaRadioButton& button) : button_(button) {}
    bool isOn() const override { return button_.isChecked(); }
    void turnOff() override { button_.setChecked(false); }

private:
    NoxaRadioButton& button_;
};

}  // namespace

NoxaRadioButton::NoxaRadioButton(QWidget* parent)
    : NoxaActionButton(parent), member_(std::make_shared<RadioButtonMember>(*this)) {
    setAutoExclusive(false);
    setImageNames(radioButtonImageNames());
    connect(this, &QAbstractButton::clicked, this, [this] { sendAction(); });
}

NoxaRadioButton::NoxaRadioButton(const QString& title, QWidget* parent) : NoxaRadioButton(parent) { setText(title); }

NoxaRadioButton::~NoxaRadioButton() = default;

void NoxaRadioButton::setGroupKey(const QString& key) { groupKey_ = key; }

void NoxaRadioButton::setTarget(QObject* target) {
    target_ = target;
    changeGroupState();
}

void NoxaRadioButton::setAction(const QByteArray& member) {
    action_ = member;
    changeGroupState();
}

void NoxaRadioButton::changeGroupState() {
    const std::string key = RadioGroupRegistry::groupKeyFor(groupKey_.toStdString(), target_.data(),
                                                            action_.toStdString());
    RadioGroupRegistry::shared().changeGroupState(member_, key);
}

void NoxaRadioButton::nextCheckState() {
    // A click on a button that is already on leaves it on. Qt holds back
    // the check-state hook during a click, so the group is told here.
    setChecked(true);
    changeGroupState();
    applyLook();
}

void NoxaRadioButton::checkStateSet() {
    NoxaActionButton::checkStateSet();
    changeGroupState();
}

void NoxaRadioButton::sendAction() {
    if (target_ && !action_.isEmpty()) QMetaObject::invokeMethod(target_.data(), action_.constData());
}

}  // namespace console
