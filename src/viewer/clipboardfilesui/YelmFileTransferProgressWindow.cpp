/*
 * Shows and drives a paste's progress window and its alerts. The presenter owns at most one
 * window, and each setCurrentFile or offset update is passed to the window's
 * YelmFileTransferProgress before the labels and bar are refreshed from it. Replace questions and
 * paste errors open as window-modal boxes over that window, and they report their answers through
 * callbacks rather than by blocking. closeProgress cancels any pending question before it destroys
 * the window.
 */
#include "viewer/clipboardfilesui/YelmFileTransferProgressWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>

#include "noxautils/uiqt/AlertIcons.h"

namespace viewer {

namespace {

// Every text is looked up in the "YelmFileTransfer" translation context.
QString text(const char* english) { return QCoreApplication::translate("YelmFileTransfer", english); }

// The bar has 1000 steps, giving a resolution of 0.1 %.
constexpr int kBarSteps = 1000;

}  // namespace

YelmFileTransferProgressWindow::YelmFileTransferProgressWindow(std::vector<YelmRemoteFileItem> files,
                                                               std::function<void()> cancel, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint), progress_(std::move(files)) {
    setWindowTitle(text("Copying..."));
    setFixedSize(420, 120);
    fileName_ = new QLabel(this);
    currentCount_ = new QLabel(this);
    allCount_ = new QLabel(QString::number(progress_.files().size()), this);
    estimate_ = new QLabel(text("Estimating remaining time..."), this);
    bar_ = new QProgressBar(this);
    bar_->setRange(0, kBarSteps);
    bar_->setTextVisible(false);
    cancel_ = new QPushButton(text("Cancel"), this);
    // An empty cancel callback is allowed; a click then does nothing.
    QObject::connect(cancel_, &QPushButton::clicked, this, [cancel = std::move(cancel)] {
        if (cancel) cancel();
    });
    auto* counts = new QHBoxLayout;
    counts->addWidget(currentCount_);
    counts->addWidget(new QLabel(text("of"), this));
    counts->addWidget(allCount_);
    counts->addStretch();
    auto* layout = new QGridLayout(this);
    layout->addWidget(fileName_, 0, 0, 1, 2);
    layout->addLayout(counts, 1, 0);
    layout->addWidget(estimate_, 1, 1, Qt::AlignRight);
    layout->addWidget(bar_, 2, 0, 1, 2);
    layout->addWidget(cancel_, 3, 1, Qt::AlignRight);
}

void YelmFileTransferProgressWindow::setCurrentFile(size_t index) {
    progress_.setCurrentFile(index);
    refresh();
}

void YelmFileTransferProgressWindow::offsetUpdatedForCurrentFile(uint64_t bytes) {
    progress_.offsetUpdatedForCurrentFile(bytes);
    refresh();
}

void YelmFileTransferProgressWindow::refresh() {
    // Until a file is current, the name and number labels keep their starting text.
    if (progress_.currentFileNumber() > 0) {
        currentCount_->setText(QString::number(progress_.currentFileNumber()));
        fileName_->setText(QString::fromStdString(progress_.currentFileName()));
    }
    // The conversion truncates: a fraction of 0.4567 sets the bar to 456.
    bar_->setValue(int(progress_.fraction() * kBarSteps));
    // The "Estimating..." text stays until the first estimate, and after that the latest estimate
    // is shown.
    if (progress_.estimate()) estimate_->setText(QString::fromStdString(*progress_.estimate()));
}

QtYelmFileTransferPresenter::QtYelmFileTransferPresenter(std::function<QWidget*()> sessionWindow)
    : sessionWindow_(std::move(sessionWindow)) {}

QtYelmFileTransferPresenter::~QtYelmFileTransferPresenter() = default;

void QtYelmFileTransferPresenter::showProgress(const std::vector<YelmRemoteFileItem>& files,
                                               std::function<void()> cancel) {
    // Without a session-window callback, the window is top-level.
    QWidget* parent = sessionWindow_ ? sessionWindow_() : nullptr;
    // A second showProgress destroys the previous window.
    window_ = std::make_unique<YelmFileTransferProgressWindow>(files, std::move(cancel), parent);
    window_->show();
    window_->raise();
    window_->activateWindow();
}

void QtYelmFileTransferPresenter::setCurrentFile(size_t index) {
    if (window_) window_->setCurrentFile(index);
}

void QtYelmFileTransferPresenter::offsetUpdatedForCurrentFile(uint64_t bytes) {
    if (window_) window_->offsetUpdatedForCurrentFile(bytes);
}

void QtYelmFileTransferPresenter::closeProgress() {
    // A pending replace question is answered with Cancel first; exchange clears it, so it runs
    // once.
    if (const auto cancel = std::exchange(cancelQuestion_, nullptr)) cancel();
    window_.reset();
}

void QtYelmFileTransferPresenter::askReplace(const std::string& name,
                                             std::function<void(ReplaceAnswer, bool applyToAll)> answer) {
    // The alert is parented to the progress window when one exists, and to nothing otherwise.
    auto* box = new QMessageBox(QMessageBox::NoIcon, text("File transfer"),
                                text("An item named") + " \"" + QString::fromStdString(name) + "\" " +
                                    text("already exists in this location. Do you want to replace it with the one "
                                         "you're transfering?"),
                                QMessageBox::NoButton, window_.get());
    noxa::ui::setAlertIcon(*box, noxa::ui::alertIcon(noxa::ui::AlertStyle::warning));
    auto* replace = box->addButton(text("Replace"), QMessageBox::AcceptRole);
    auto* skip = box->addButton(text("Skip"), QMessageBox::RejectRole);
    box->addButton(text("Cancel"), QMessageBox::DestructiveRole);
    auto* all = new QCheckBox(text("Apply to All"), box);
    box->setCheckBox(all);
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // One answer only, from the alert or from the window's closing.
    auto once = std::make_shared<std::function<void(ReplaceAnswer, bool)>>(std::move(answer));
    const auto reply = [once](ReplaceAnswer choice, bool applyToAll) {
        if (const auto answer = std::exchange(*once, nullptr)) answer(choice, applyToAll);
    };
    cancelQuestion_ = [reply] { reply(ReplaceAnswer::Cancel, false); };
    QObject::connect(box, &QMessageBox::finished, box, [this, box, replace, skip, all, reply] {
        cancelQuestion_ = nullptr;
        const auto* clicked = box->clickedButton();
        // Any other button, or closing without one (a null clickedButton), counts as Cancel.
        reply(clicked == replace ? ReplaceAnswer::Replace
              : clicked == skip  ? ReplaceAnswer::Skip
                                 : ReplaceAnswer::Cancel,
              all->isChecked());
    });
    // open() returns at once; the answer arrives through the finished signal.
    box->open();
}

void QtYelmFileTransferPresenter::showPasteError(const std::string& description, std::function<void()> closed) {
    auto* box = new QMessageBox(QMessageBox::NoIcon, text("The error was occured during transfer"),
                                text("The error was occured during transfer"), QMessageBox::NoButton, window_.get());
    noxa::ui::setAlertIcon(*box, noxa::ui::alertIcon(noxa::ui::AlertStyle::critical));
    box->setInformativeText(QString::fromStdString(description));
    box->addButton(text("Ok"), QMessageBox::AcceptRole);
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // closed runs however the box is dismissed.
    QObject::connect(box, &QMessageBox::finished, box, [closed = std::move(closed)] {
        if (closed) closed();
    });
    box->open();
}

void QtYelmFileTransferPresenter::showUploadError(const std::string& description) {
    QWidget* parent = sessionWindow_ ? sessionWindow_() : nullptr;
    // Upload errors are parented to the session window, not to the progress window.
    auto* box = new QMessageBox(QMessageBox::NoIcon, text("The error was occured during transfer"),
                                text("The error was occured during transfer"), QMessageBox::NoButton, parent);
    noxa::ui::setAlertIcon(*box, noxa::ui::alertIcon(noxa::ui::AlertStyle::critical));
    box->setInformativeText(QString::fromStdString(description));
    box->addButton(text("Ok"), QMessageBox::AcceptRole);
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

}  // namespace viewer
