#pragma once

// A technician's clicks and typing, delivered through the application as
// the window system delivers them: a click gives the focus to a widget that
// takes it on clicks, and keys go to whichever widget has the focus. A
// field that a click cannot reach is never typed into.

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>
#include <QtTest/qtestspontaneevent.h>

#include <string>

namespace farlink::test {

// A left click in the middle of `widget`, delivered to the widget under
// that point and marked as coming from the window system (only such a
// click moves the focus, as a real one does).
inline void clickOn(QWidget& widget) {
    const QPoint middle(widget.width() / 2, widget.height() / 2);
    QWidget* target = widget.childAt(middle);
    if (!target) target = &widget;
    const QPointF local = target->mapFrom(&widget, middle);
    const QPointF global = widget.mapToGlobal(QPointF(middle));
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QSpontaneKeyEvent::setSpontaneous(&press);
    QApplication::instance()->notify(target, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QSpontaneKeyEvent::setSpontaneous(&release);
    QApplication::instance()->notify(target, &release);
    QApplication::processEvents();
}

// Clicks `field`, then types `text` key by key into the focused widget.
inline void clickAndType(QWidget& field, const QString& text) {
    field.window()->activateWindow();
    QApplication::processEvents();
    clickOn(field);
    QWidget* focused = QApplication::focusWidget();
    // The field, or the part of it that takes its typing.
    ASSERT_TRUE(focused && (focused == &field || field.isAncestorOf(focused)))
        << "a click does not give the field the focus: " << field.metaObject()->className() << " "
        << field.objectName().toStdString() << " (visible " << field.isVisible() << ", enabled " << field.isEnabled()
        << ", policy " << int(field.focusPolicy()) << ", window active " << field.window()->isActiveWindow()
        << "); the focus is on "
        << (focused ? focused->metaObject()->className() : "nothing") << " "
        << (focused ? focused->objectName().toStdString() : std::string());
    for (const QChar character : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(character));
        QApplication::sendEvent(focused, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(character));
        QApplication::sendEvent(focused, &release);
    }
}

// Clicks `field`, selects all its text and deletes it, then types `text`.
inline void clickAndRetype(QWidget& field, const QString& text) {
    clickAndType(field, QString());
    QWidget* focused = QApplication::focusWidget();
    if (!focused) return;
    QKeyEvent selectAll(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier, QStringLiteral("a"));
    QApplication::sendEvent(focused, &selectAll);
    QKeyEvent erase(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
    QApplication::sendEvent(focused, &erase);
    clickAndType(field, text);
}

}  // namespace farlink::test
