/*
 * Tracks the pointer over the path text. Each move clears the underline, finds the word under the
 * pointer, records its start, and underlines it when isGroupWord accepts it. A press hands that
 * recorded start to groupIndexBefore and then to the controller.
 */
#include "console/widgets/MouseOverTextView.h"

#include <QAbstractTextDocumentLayout>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTextBlock>

#include "console/widgets/HoverControlRules.h"

namespace console {

MouseOverTextView::MouseOverTextView(QWidget* parent) : QTextBrowser(parent) {
    setMouseTracking(true);
    // The viewport is the widget that receives the moves; without tracking on it, hovering would
    // register only while a button is held.
    viewport()->setMouseTracking(true);
}

void MouseOverTextView::hoverAt(QPoint point) {
    setExtraSelections({});
    viewport()->unsetCursor();
    // hitTest works in document coordinates, so the scroll offsets are added.
    const QPointF inDocument(point.x() + horizontalScrollBar()->value(), point.y() + verticalScrollBar()->value());
    const int position = document()->documentLayout()->hitTest(inDocument, Qt::ExactHit);
    if (position < 0) return;
    QTextCursor cursor(document());
    cursor.setPosition(position);
    cursor.select(QTextCursor::WordUnderCursor);
    // The word, kept within its line.
    const QTextBlock block = cursor.block();
    const int start = std::max(cursor.selectionStart(), block.position());
    // block.length() counts the block's separator, hence the -1.
    const int end = std::min(cursor.selectionEnd(), block.position() + block.length() - 1);
    if (end <= start) return;
    // The start is recorded before the group-word test, so a word that is not underlined still
    // sets it.
    wordStart_ = start;
    wordLength_ = end - start;
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    if (!isGroupWord(cursor.selectedText().toStdU32String())) return;
    viewport()->setCursor(Qt::PointingHandCursor);
    QTextEdit::ExtraSelection underline;
    underline.cursor = cursor;
    underline.format.setFontUnderline(true);
    setExtraSelections({underline});
}

void MouseOverTextView::mouseMoveEvent(QMouseEvent* event) {
    QTextBrowser::mouseMoveEvent(event);
    hoverAt(event->position().toPoint());
}

void MouseOverTextView::mousePressEvent(QMouseEvent* event) {
    QTextBrowser::mousePressEvent(event);
    if (!controller_ || wordStart_ < 0) return;
    controller_->goToGroupIndex(
        groupIndexBefore(toPlainText().toStdU32String(), static_cast<std::size_t>(wordStart_)));
}

}  // namespace console
