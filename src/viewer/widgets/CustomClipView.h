#pragma once

#include <QAbstractScrollArea>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QWidget>

#include "viewer/widgets/ClipCentring.h"

namespace viewer {

// A scrolling area that centres a document smaller than itself and keeps
// the same document point in its middle when either changes size.
//
// Threads: main thread only.
class CustomClipView : public QAbstractScrollArea {
public:
    explicit CustomClipView(QWidget* parent = nullptr);

    // The document is shown in the area, which takes it over.
    void setDocumentView(QWidget* document);
    QWidget* documentView() const { return document_; }
    // The document's origin in the visible area's coordinates, negated:
    // the scroll position (negative while centring a smaller document).
    QPoint origin() const { return origin_; }
    noxa::ui::Point viewPoint() const { return centring_.viewPoint(); }

    void centerView();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void scrollTo(noxa::ui::Point origin);
    ClipCentring::Size documentSize() const;
    ClipCentring::Size clipSize() const;

    ClipCentring centring_;
    QPointer<QWidget> document_;
    QPoint origin_;
    bool placing_ = false;
};

// A split view whose dividers draw nothing.
class CustomSplitView : public QSplitter {
public:
    using QSplitter::QSplitter;

protected:
    QSplitterHandle* createHandle() override;
};

// A scroll bar that draws only its knob: its track is transparent.
class TransparentScroller : public QScrollBar {
public:
    using QScrollBar::QScrollBar;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A scroll area that refuses drags entering it.
class VuTableScrollView : public QScrollArea {
public:
    explicit VuTableScrollView(QWidget* parent = nullptr);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};

// A view painted in the control background colour.
class WhiteNSView : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace viewer
