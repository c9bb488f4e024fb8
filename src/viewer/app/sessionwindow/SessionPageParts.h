#pragma once

#include <QEvent>
#include <QLabel>
#include <QObject>
#include <QPalette>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "noxautils/uiqt/QtText.h"
#include "viewer/app/sessionwindow/ViewerController.h"

// Small widgets and event watchers of the session window's pages.
//
// Threads: main thread only.
namespace viewer {

// A feature's page with the black overlay that covers it while the remote
// user blocks the feature: white centred text, hidden until then.
class BlockablePage final : public QWidget {
public:
    BlockablePage(QWidget* content, const std::string& messageText, QWidget* parent) : QWidget(parent) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        content->setParent(this);
        layout->addWidget(content);
        overlay_ = new QWidget(this);
        overlay_->setAutoFillBackground(true);
        QPalette black = overlay_->palette();
        black.setColor(QPalette::Window, Qt::black);
        overlay_->setPalette(black);
        auto* message = new QLabel(noxa::ui::toQString(messageText), overlay_);
        message->setAlignment(Qt::AlignCenter);
        message->setWordWrap(true);
        message->setTextInteractionFlags(Qt::NoTextInteraction);
        message->setStyleSheet("QLabel { color: white; background: transparent; }");
        auto* centred = new QVBoxLayout(overlay_);
        centred->addWidget(message);
        overlay_->hide();
    }
    QWidget* overlay() const { return overlay_; }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        overlay_->setGeometry(rect());
    }

private:
    QWidget* overlay_ = nullptr;
};

// Hands one kind of event of a watched widget to a function.
class EventTap final : public QObject {
public:
    EventTap(QEvent::Type type, std::function<void(QObject*, QEvent*)> tap, QObject* parent)
        : QObject(parent), type_(type), tap_(std::move(tap)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == type_) tap_(watched, event);
        return QObject::eventFilter(watched, event);
    }

private:
    const QEvent::Type type_;
    const std::function<void(QObject*, QEvent*)> tap_;
};

// Tells the controller of every key, click, wheel turn and mouse move in
// the window or in a window it owns: the technician is at work.
class ActivityWatch final : public QObject {
public:
    ActivityWatch(QWidget* window, std::weak_ptr<ViewerController> controller)
        : QObject(window), window_(window), controller_(std::move(controller)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::KeyPress:
            case QEvent::MouseButtonPress:
            case QEvent::MouseMove:
            case QEvent::Wheel:
                if (inWindow(watched)) {
                    if (const auto controller = controller_.lock()) controller->UpdateLastActivityTime();
                }
                break;
            default:
                break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool inWindow(QObject* watched) const {
        for (auto* widget = qobject_cast<QWidget*>(watched); widget != nullptr; widget = widget->parentWidget()) {
            if (widget == window_) return true;
        }
        return false;
    }

    QWidget* const window_;
    const std::weak_ptr<ViewerController> controller_;
};

}  // namespace viewer
