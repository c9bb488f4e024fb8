/*
 * Tests how a scroll origin is chosen for a document inside a clip. ClipCentring centres a smaller
 * document, clamps and rounds a larger one, and remembers the middle point as a fraction so that a
 * resized clip keeps it. CustomClipView is then checked with the same numbers. The other custom
 * scroll widgets get a drawing smoke test, and the table view is shown to refuse a file drag.
 */
#include <gtest/gtest.h>

#include <QDragEnterEvent>
#include <QMimeData>
#include <QUrl>

#include <memory>

#include "support/QtApplication.h"
#include "viewer/widgets/ClipCentring.h"
#include "viewer/widgets/CustomClipView.h"

namespace {

using namespace viewer;
using noxa::ui::Point;

TEST(ClipCentringTest, AllowedOrigins) {
    // Each case gives a proposed origin, the document and clip sizes, and the origin expected
    // back.
    struct Case {
        Point proposed;
        ClipCentring::Size document, clip;
        Point origin;
    };
    // Worked examples. A 100x50 document in a 200x150 clip gives ((100-200)/2, (50-150)/2) = (-50,
    // -50), whatever was proposed. With width 101 the x is -49.5, which becomes -50. Proposing
    // (500, -20) for 400x300 clamps x to 400 - 200 = 200 and y up to 0. The values 10.5 and 20.49
    // round to 11 and 20.
    const Case cases[] = {
        {{30, 30}, {100, 50}, {200, 150}, {-50, -50}},       // smaller: centred, scrolling ignored
        {{30, 0}, {101, 50}, {200, 150}, {-50, -50}},        // -49.5 rounds away from zero
        {{7, 0}, {200, 50}, {200, 150}, {0, -50}},           // exactly as wide: x = 0
        {{500, -20}, {400, 300}, {200, 150}, {200, 0}},      // clamped into the document
        {{10.5, 20.49}, {400, 300}, {200, 150}, {11, 20}},   // rounded
    };
    for (const auto& test : cases) {
        // A fresh ClipCentring is used for each case, so no remembered view point carries over
        // between cases.
        ClipCentring centring;
        EXPECT_EQ(centring.constrainScrollPoint(test.proposed, test.document, test.clip), test.origin)
            << test.proposed.x << "," << test.proposed.y;
    }
}

TEST(ClipCentringTest, KeepsTheMiddlePointWhenTheClipGrows) {
    ClipCentring centring;
    // The middle of a 200x150 clip at origin (100, 75) is (200, 150). Divided by the 400x300
    // document, that gives the fraction (0.5, 0.5).
    centring.constrainScrollPoint({100, 75}, {400, 300}, {200, 150});
    // The middle is at (200, 150) of the document: half its width and height.
    EXPECT_EQ(centring.viewPoint(), (Point{0.5, 0.5}));
    // A 300x200 clip keeps that middle: x = 0.5*400 - 150 = 50 and y = 0.5*300 - 100 = 50. The
    // recorded fraction stays unchanged.
    EXPECT_EQ(centring.centerView({400, 300}, {300, 200}), (Point{50, 50}));
    EXPECT_EQ(centring.viewPoint(), (Point{0.5, 0.5}));
    // Grown beyond the document, it is centred.
    EXPECT_EQ(centring.centerView({400, 300}, {500, 400}), (Point{-50, -50}));
    // A document of no size records no point.
    centring.constrainScrollPoint({0, 0}, {0, 0}, {10, 10});
    EXPECT_EQ(centring.viewPoint(), (Point{0, 0}));
}

class ScrollingWidgetTest : public testing::Test {
protected:
    // Makes sure a Qt application exists before any widget is created.
    void SetUp() override { farlink::test::qtApplication(); }
};

TEST_F(ScrollingWidgetTest, ClipViewCentresAndFollowsResizes) {
    CustomClipView view;
    // With no frame and no scroll bars, the viewport is the full 200x150, which matches the
    // ClipCentring cases.
    view.setFrameShape(QFrame::NoFrame);
    view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.resize(200, 150);
    auto* document = new WhiteNSView;
    document->resize(100, 50);
    view.setDocumentView(document);
    view.show();
    // The 100x50 document is centred at (50, 50), and a scroll value does not move it.
    EXPECT_EQ(document->pos(), QPoint(50, 50));
    view.horizontalScrollBar()->setValue(20);
    EXPECT_EQ(document->pos(), QPoint(50, 50));

    // Once the document is grown to 400x300, the scroll bars reach origin (100, 75). Resizing the
    // view to 300x200 then keeps the middle, giving (50, 50) as in the centring test.
    document->resize(400, 300);
    view.horizontalScrollBar()->setValue(100);
    view.verticalScrollBar()->setValue(75);
    EXPECT_EQ(view.origin(), QPoint(100, 75));
    view.resize(300, 200);
    EXPECT_EQ(view.origin(), QPoint(50, 50));
    EXPECT_FALSE(view.grab().isNull());
}

TEST_F(ScrollingWidgetTest, SmallViewsDraw) {
    QWidget window;
    window.resize(300, 200);
    auto* split = new CustomSplitView(&window);
    split->addWidget(new WhiteNSView);
    split->addWidget(new WhiteNSView);
    split->setGeometry(0, 0, 200, 100);
    auto* scroller = new TransparentScroller(Qt::Vertical, &window);
    scroller->setGeometry(200, 0, 12, 100);
    scroller->setRange(0, 100);
    auto* table = new VuTableScrollView(&window);
    table->setGeometry(220, 0, 80, 100);
    window.show();
    EXPECT_FALSE(window.grab().isNull());

    QMimeData files;
    files.setUrls({QUrl::fromLocalFile("/tmp/a.txt")});
    // A drag that carries a local file URL.
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(table, &enter);
    // The table view leaves a file drag unaccepted.
    EXPECT_FALSE(enter.isAccepted());
}

}  // namespace
