#pragma once

#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QTest>
#include <QWidget>

namespace farlink::test {

// Types into a field as a user does: a click on the field gives it the
// focus, and the keys go to whatever widget then has the focus. A field
// that a click does not reach fails the test instead of being filled
// behind the user's back.
inline void clickAndType(QWidget& field, const QString& text) {
    // The field's window in front, as the user has it before clicking: the
    // offscreen platform activates a window only when told.
    QWidget* window = field.window();
    window->activateWindow();
    if (QApplication::activeWindow() != window) QApplication::setActiveWindow(window);
    auto* area = qobject_cast<QAbstractScrollArea*>(&field);
    QTest::mouseClick(area ? area->viewport() : &field, Qt::LeftButton);
    QWidget* focused = QApplication::focusWidget();
    ASSERT_EQ(focused, &field) << field.objectName().toStdString() << " did not take the focus from a click";
    for (const QChar character : text) {
        // QTest knows keys for ASCII only; other letters come as the text
        // of a key without a code, as an input method sends them.
        if (character.unicode() < 0x80) {
            QTest::keyClick(focused, character.toLatin1());
        } else {
            QTest::sendKeyEvent(QTest::Click, focused, Qt::Key_unknown, QString(character), Qt::NoModifier);
        }
    }
}

// Empties the focused field the way a user does: select all, delete.
inline void clickAndClear(QWidget& field) {
    clickAndType(field, {});
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
}

// Replaces what the field holds by typing: clear, then type.
inline void clickAndRetype(QWidget& field, const QString& text) {
    clickAndClear(field);
    clickAndType(field, text);
}

}  // namespace farlink::test
