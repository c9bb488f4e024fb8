#pragma once

// A technician's clicks and typing, delivered through the application as
// the window system delivers them: a click gives the focus to a widget that
// takes it on clicks, and keys go to whichever widget has the focus. A
// field that a click cannot reach is never typed into: the test fails.

#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>
#include <QtTest/qtestspontaneevent.h>

#include <string>

namespace farlink::test {

// A left click at `point` of `surface`, delivered to the widget under that
// point and marked as coming from the window system: only such a click
// moves the focus, as a real one does.
inline void clickAt(QWidget& surface, QPoint point) {
    QWidget* target = surface.childAt(point);
    if (!target) target = &surface;
    const QPointF local = target->mapFrom(&surface, point);
    const QPointF global = surface.mapToGlobal(QPointF(point));
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QSpontaneKeyEvent::setSpontaneous(&press);
    QApplication::instance()->notify(target, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QSpontaneKeyEvent::setSpontaneous(&release);
    QApplication::instance()->notify(target, &release);
    QApplication::processEvents();
}

// A left click in the middle of `widget` (of a scroll area's viewport for a
// text view).
inline void clickOn(QWidget& widget) {
    auto* area = qobject_cast<QAbstractScrollArea*>(&widget);
    QWidget& surface = area ? *area->viewport() : widget;
    clickAt(surface, QPoint(surface.width() / 2, surface.height() / 2));
}

// One key press and release carrying `character`. Printable ASCII gets its
// key code, as a keyboard sends it, and "\r" is the Return key; other
// letters come as the text of a key without a code, as an input method
// sends them.
inline void typeCharacter(QWidget& focused, QChar character) {
    const ushort code = character.unicode();
    int key = code >= 0x20 && code < 0x7f ? QChar(code).toUpper().unicode() : int(Qt::Key_unknown);
    if (character == QLatin1Char('\r')) key = Qt::Key_Return;
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(character));
    QApplication::sendEvent(&focused, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(character));
    QApplication::sendEvent(&focused, &release);
}

// Clicks `field`, then types `text` key by key into the focused widget.
inline void clickAndType(QWidget& field, const QString& text) {
    // The field's window in front, as the user has it before clicking: the
    // offscreen platform activates a window only when told.
    QWidget* window = field.window();
    window->activateWindow();
    QApplication::processEvents();
    if (QApplication::activeWindow() != window) QApplication::setActiveWindow(window);
    clickOn(field);
    QWidget* focused = QApplication::focusWidget();
    // The field, or the part of it that takes its typing.
    ASSERT_TRUE(focused && (focused == &field || field.isAncestorOf(focused)))
        << "a click does not give the field the focus: " << field.metaObject()->className() << " "
        << field.objectName().toStdString() << " (visible " << field.isVisible() << ", enabled " << field.isEnabled()
        << ", policy " << int(field.focusPolicy()) << ", window active " << field.window()->isActiveWindow()
        << "); the focus is on " << (focused ? focused->metaObject()->className() : "nothing") << " "
        << (focused ? focused->objectName().toStdString() : std::string());
    for (const QChar character : text) typeCharacter(*focused, character);
}

// Clicks `field` and empties it the way a user does: select all, delete.
inline void clickAndClear(QWidget& field) {
    clickAndType(field, QString());
    QWidget* focused = QApplication::focusWidget();
    if (!focused) return;
    QKeyEvent selectAll(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier, QStringLiteral("a"));
    QApplication::sendEvent(focused, &selectAll);
    QKeyEvent erase(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(focused, &erase);
}

// Replaces what the field holds by typing: clear, then type.
inline void clickAndRetype(QWidget& field, const QString& text) {
    clickAndClear(field);
    clickAndType(field, text);
}

}  // namespace farlink::test
