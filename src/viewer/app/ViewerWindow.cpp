/*
 * A Qt widget that implements the controller's View and shows the session's flavour tag and status
 * line. Two centred labels sit between stretches, so they stay in the middle of the window. Alerts
 * and the close question are window-modal message boxes that delete themselves when closed and
 * report back through callbacks. Closing the window first asks the controller, which can keep it
 * open.
 */
#include "viewer/app/ViewerWindow.h"

#include <QCloseEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "viewer/app/VuLanguage.h"

namespace viewer {

namespace {

constexpr int kDefaultWidth = 1024;
constexpr int kDefaultHeight = 700;

QString text(const std::string& utf8) { return QString::fromStdString(utf8); }

}  // namespace

ViewerWindow::ViewerWindow(std::weak_ptr<ViewerController> controller)
    : controller_(std::move(controller)), loadingViewerType_(new QLabel(this)), status_(new QLabel(this)) {
    setWindowTitle("farlink-viewer");
    resize(kDefaultWidth, kDefaultHeight);
    auto* layout = new QVBoxLayout(this);
    layout->addStretch();
    for (QLabel* label : {loadingViewerType_, status_}) {
        label->setAlignment(Qt::AlignCenter);
        layout->addWidget(label);
    }
    layout->addStretch();
    QFont large = loadingViewerType_->font();
    // The flavour label is half again as large as the default font; for example, 10pt becomes
    // 15pt.
    large.setPointSizeF(large.pointSizeF() * 1.5);
    loadingViewerType_->setFont(large);
    status_->setText(text(VuLanguage::get("connecting", "Connecting...")));
}

void ViewerWindow::show(bool bringToFront) {
    QWidget::show();
    if (!bringToFront) return;
    raise();
    activateWindow();
}

void ViewerWindow::setLoadingViewerType(const std::string& value) { loadingViewerType_->setText(text(value)); }

void ViewerWindow::setStatusText(const std::string& value) { status_->setText(text(value)); }

void ViewerWindow::setComputerName(const std::string& name) {
    setWindowTitle(text(name) + " - farlink-viewer");
    // The name fills the loading label only when no flavour tag was set, so a tag that was set is
    // kept.
    if (loadingViewerType_->text().isEmpty()) loadingViewerType_->setText(text(name));
}

void ViewerWindow::showAlert(const std::string& title, const std::string& message, const std::string& buttonTitle,
                             std::function<void()> onClick) {
    auto* box = new QMessageBox(QMessageBox::Warning, text(title), text(message), QMessageBox::NoButton, this);
    box->addButton(text(buttonTitle), QMessageBox::AcceptRole);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    // The slot runs on finished, so onClick runs when the box is dismissed, not only on its
    // button; with the window as context, the connection goes away together with the window.
    connect(box, &QMessageBox::finished, this, [onClick = std::move(onClick)] {
        if (onClick) onClick();
    });
    box->open();
}

void ViewerWindow::askToCloseSession(std::function<void(bool close)> answer) {
    auto* box = new QMessageBox(QMessageBox::Warning, windowTitle(),
                                text(VuLanguage::get("close_viewer", "Close Viewer")), QMessageBox::NoButton, this);
    box->setInformativeText(text(VuLanguage::get("end_the_current_session", "End the current session?")));
    QPushButton* yes = box->addButton(text(VuLanguage::get("yes", "Yes")), QMessageBox::YesRole);
    box->addButton(text(VuLanguage::get("no", "No")), QMessageBox::NoRole);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    // Any close other than the yes button, including no, answers false.
    connect(box, &QMessageBox::finished, this,
            [box, yes, answer = std::move(answer)] { answer(box->clickedButton() == yes); });
    box->open();
}

// With no controller left the window closes. Otherwise the controller decides, and
// windowShouldClose always answers false, so the event is ignored while the close question is
// open.
void ViewerWindow::closeEvent(QCloseEvent* event) {
    const auto controller = controller_.lock();
    if (controller && !controller->windowShouldClose()) {
        event->ignore();
        return;
    }
    event->accept();
}

}  // namespace viewer
