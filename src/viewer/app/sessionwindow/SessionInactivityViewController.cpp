/*
 * Builds the inactivity warning's dialog: a word-wrapped label above two fixed-size buttons,
 * aligned right with cancel before ok, in a dialog of fixed width. Its window hints give it a
 * title bar without the usual close or resize buttons. The buttons only call the given callbacks
 * and never close the dialog, while a rejection such as Escape calls onCancel. ShowWindow sizes
 * the dialog to its content and centres it over the parent's frame.
 */
#include "viewer/app/sessionwindow/SessionInactivityViewController.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "viewer/widgets/NoxaButton.h"

namespace viewer {

namespace {

constexpr int kWidth = 420;
constexpr int kButtonWidth = 110;
constexpr int kButtonHeight = 28;

}  // namespace

SessionInactivityViewController::SessionInactivityViewController(QWidget* mainWindow, const std::string& text,
                                                                 const std::string& okTitle,
                                                                 const std::string& cancelTitle,
                                                                 std::function<void()> onOk,
                                                                 std::function<void()> onCancel)
    : QDialog(mainWindow, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      InformativeText_(new QLabel(this)),
      OKButton_(new NoxaButton(this)),
      CancelBtn_(new NoxaButton(this)) {
    setObjectName("SessionInactivityView");
    setFixedWidth(kWidth);
    InformativeText_->setWordWrap(true);
    setInformativeText(text);
    // The pairs hold pointers to the titles, so both buttons get the same styling without copying
    // the strings.
    for (auto [button, title] : {std::pair{OKButton_, &okTitle}, std::pair{CancelBtn_, &cancelTitle}}) {
        button->applyTextBasedSettings();
        button->setTitle(QString::fromStdString(*title));
        button->setFixedSize(kButtonWidth, kButtonHeight);
    }
    // The answer goes to the warning, which closes this window itself;
    // closing it by other means counts as keeping the session.
    OKButton_->addTarget([onOk = std::move(onOk)] {
        if (onOk) onOk();
    });
    // onCancel is copied here because the rejected connection below moves it; in the other order,
    // this button would get an empty function.
    CancelBtn_->addTarget([onCancel] {
        if (onCancel) onCancel();
    });
    connect(this, &QDialog::rejected, this, [onCancel = std::move(onCancel)] {
        if (onCancel) onCancel();
    });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(CancelBtn_);
    buttons->addWidget(OKButton_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(InformativeText_);
    layout->addLayout(buttons);
}

void SessionInactivityViewController::ShowWindow() {
    // The dialog is sized first, so that the width and height used for centring fit its content.
    adjustSize();
    if (const QWidget* main = parentWidget()) {
        const QRect frame = main->frameGeometry();
        // The dialog's top-left corner is placed half its size back from the centre of the
        // parent's frame.
        move(frame.center() - QPoint(width() / 2, height() / 2));
    }
    show();
    raise();
}

void SessionInactivityViewController::setInformativeText(const std::string& text) {
    InformativeText_->setText(QString::fromStdString(text));
}

}  // namespace viewer
