#pragma once

#include <QDialog>
#include <QList>
#include <QStringList>

#include <functional>

#include "console/widgets/NoxaAlertRules.h"

class QLabel;

namespace console {

class NoxaButton;

// The kit's alert: a frameless, application-modal window with a coloured
// separator and icon by type, a title, a message and a row of kit buttons.
// It is shown without waiting for it: the caller continues in the completion, which
// gets the index of the pressed button's title, so no nested event loop
// runs. It ends only through one of its buttons.
//
// Threads: main thread only.
class NoxaAlert : public QDialog {
public:
    using Completion = std::function<void(int index)>;

    // Builds the alert without showing it. With a parent it sits over the
    // parent's window.
    NoxaAlert(NoxaAlertType type, const QString& titleText, const QString& message, const QStringList& buttonTitles,
              Completion completion, QWidget* parent = nullptr);

    // Builds and opens an alert that deletes itself once it has ended.
    static NoxaAlert* showAlertWithType(NoxaAlertType type, const QString& titleText, const QString& message,
                                        const QStringList& buttonTitles, Completion completion,
                                        QWidget* parent = nullptr);

    // Ends the alert as if the button tagged `tag` was pressed: hides it,
    // then calls the completion once.
    void buttonAction(int tag);

    NoxaAlertType type() const { return type_; }
    const QList<NoxaButton*>& buttons() const { return buttons_; }
    QWidget* buttonsView() const { return buttonsView_; }

    // Escape does not end the alert; only its buttons do.
    void reject() override {}

protected:
    void showEvent(QShowEvent* event) override;

private:
    NoxaAlertType type_;
    QList<NoxaButton*> buttons_;
    QWidget* buttonsView_ = nullptr;
    Completion completion_;
    bool ended_ = false;
};

}  // namespace console
