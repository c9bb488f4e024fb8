#pragma once

#include <QString>

#include <functional>
#include <optional>

#include "console/widgets/NoxaAlertRules.h"
#include "console/widgets/NoxaViewController.h"

class QLabel;

namespace console {

class NoxaButton;
class NoxaTextField;

// A popup that asks for one line of text: a coloured marker and icon by
// type, a title, a message, a field and OK and Cancel. OK is enabled only
// once the user has typed text with content (a preset value keeps it off
// until edited). The confirm rule may refuse the value, with or without a
// message, and the popup then stays open.
//
// Threads: main thread only.
class NoxaTextInputPopup : public NoxaViewController {
public:
    // Answers whether the value is taken; may set the message to show.
    using Confirm = std::function<bool(NoxaTextInputPopup& popup, std::optional<QString>& error)>;

    // The button titles are texts the caller has localised.
    NoxaTextInputPopup(NoxaAlertType type, const QString& title, const QString& message,
                       const QString& okTitle = QStringLiteral("OK"),
                       const QString& cancelTitle = QStringLiteral("Cancel"), QWidget* parent = nullptr);

    void setType(NoxaAlertType type);
    void setMessage(const QString& message);
    void setValue(const QString& value);
    QString value() const;
    void setDoSuccessAndShouldClose(Confirm confirm) { confirm_ = std::move(confirm); }

    NoxaTextField* valueField() const { return valueField_; }
    NoxaButton* okButton() const { return okButton_; }
    NoxaButton* cancelButton() const { return cancelButton_; }
    QLabel* iconView() const { return iconView_; }

    void okAction();
    void cancelAction() { dismissFromParentVC(); }

private:
    void refreshTypeLook();

    NoxaAlertType type_ = 0;
    Confirm confirm_;
    QWidget* colorBoxView_;
    QLabel* iconView_;
    QLabel* titleLabel_;
    QLabel* messageLabel_;
    NoxaTextField* valueField_;
    NoxaButton* okButton_;
    NoxaButton* cancelButton_;
};

}  // namespace console
