// The transfer queue's table: its texts, images and buttons, offscreen.

#include <gtest/gtest.h>

#include <QIcon>
#include <QImage>
#include <QMouseEvent>
#include <QPixmap>

#include "support/QtApplication.h"
#include "viewer/filesui/FTPProgressTableViewController.h"

namespace {

using namespace viewer;

// Records each callback: tab-bar counts go into counts, and pause, redraw and cancel requests go
// into calls as "verb name" strings, so a test can compare the whole sequence at once.
class RecordingScreen : public FTPProgressTableDelegate {
public:
    void UpdateProgressTabBarStatus(int count) override { counts.push_back(count); }
    void PauseItemOnProgressQueue(const std::shared_ptr<FTPQueueElement>& e) override {
        calls.push_back("pause " + e->Element()->Name());
    }
    void UpdateProgressViewProgressColumn(const std::shared_ptr<FTPQueueElement>& e) override {
        calls.push_back("redraw " + e->Element()->Name());
    }
    void CancelItemOnProgressQueue(const std::shared_ptr<FTPQueueElement>& e) override {
        calls.push_back("cancel " + e->Element()->Name());
    }
    std::vector<int> counts;
    std::vector<std::string> calls;
};

// Builds a queue row for a file or folder named name, with size "1500", local path "/l/name" and
// remote path "/r/name", so the cells checked below have known texts.
std::shared_ptr<FTPQueueElement> element(const std::string& name, int32_t operation, int32_t state, bool folder = false) {
    auto e = std::make_shared<FTPQueueElement>();
    auto entry = folder ? FTPElement::CreateFolderElement(name, "/r/" + name) : FTPElement::CreateFileElement(name, "/r/" + name);
    entry->setSize("1500");
    e->setElement(entry);
    e->setOperationType(operation);
    e->setState(state);
    e->setLocalPath("/l/" + name);
    e->setRemotePath("/r/" + name);
    return e;
}

class FTPProgressTableTest : public testing::Test {
protected:
    // Reads a cell of the table's model as a string for the given role, the display text by
    // default.
    QString cell(int row, int column, int role = Qt::DisplayRole) {
        return table.model()->data(table.model()->index(row, column), role).toString();
    }

    // Members are built in declaration order, so the application exists before the table below
    // creates its widgets.
    QApplication& application = farlink::test::qtApplication();  // before any widget
    FTPQueueList queue;
    RecordingScreen screen;
    // The translator wraps each key in angle brackets, so a cell shows which key it used, e.g.
    // "<downloading>".
    FTPProgressTableViewController table{[](const std::string& key) { return "<" + key + ">"; }};
};

// Only kPaused rows get the start image. kFinished and kFailed fall back to the queued text of
// their direction.
TEST_F(FTPProgressTableTest, TextsOfEveryStateAndDirection) {
    struct Case {
        int32_t operation;
        int32_t state;
        const char* text;
        const char* pauseImage;
    };
    const Case cases[] = {
        {FTPQueueElement::kDownload, FTPQueueElement::kPaused, "<download_paused>", "btn-start"},
        {FTPQueueElement::kDownload, FTPQueueElement::kActive, "<downloading>", "btn-pause"},
        {FTPQueueElement::kDownload, FTPQueueElement::kQueued, "<download_queued>", "btn-pause"},
        {FTPQueueElement::kDownload, FTPQueueElement::kFinished, "<download_queued>", "btn-pause"},
        {FTPQueueElement::kUpload, FTPQueueElement::kPaused, "<upload_paused>", "btn-start"},
        {FTPQueueElement::kUpload, FTPQueueElement::kActive, "<uploading>", "btn-pause"},
        {FTPQueueElement::kUpload, FTPQueueElement::kFailed, "<upload_queued>", "btn-pause"},
    };
    for (const auto& c : cases) queue.push_back(element("f", c.operation, c.state));
    // The source is a function called on each reload. It returns a copy of queue, so later changes
    // to queue appear only after a reload.
    table.SetSource([this] { return queue; });
    ASSERT_EQ(table.model()->rowCount(), static_cast<int>(std::size(cases)));
    for (int row = 0; row < static_cast<int>(std::size(cases)); ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(cell(row, FTPProgressTableModel::State).toStdString(), cases[row].text);
        EXPECT_EQ(cell(row, FTPProgressTableModel::Progress, FTPProgressTableModel::PauseImageRole).toStdString(),
                  cases[row].pauseImage);
    }
    // ImageRole gives the image name. Rows 0 and 4 are the first download and the first upload.
    EXPECT_EQ(cell(0, FTPProgressTableModel::Type, FTPProgressTableModel::ImageRole), "icon-ftp-download");
    EXPECT_EQ(cell(4, FTPProgressTableModel::Type, FTPProgressTableModel::ImageRole), "icon-ftp-upload");
    // The direction column shows a picture, one for each direction.
    const auto arrow = [this](int row) {
        return table.model()
            ->data(table.model()->index(row, FTPProgressTableModel::Type), Qt::DecorationRole)
            .value<QIcon>()
            .pixmap(16)
            .toImage();
    };
    EXPECT_FALSE(arrow(0).isNull());
    EXPECT_FALSE(arrow(4).isNull());
    // Comparing 16-pixel renderings of the DecorationRole icons shows that the two directions use
    // different pictures.
    EXPECT_NE(arrow(0), arrow(4));
    EXPECT_EQ(cell(0, FTPProgressTableModel::Name), "f");
    EXPECT_EQ(cell(0, FTPProgressTableModel::Local), "/l/f");
    EXPECT_EQ(cell(0, FTPProgressTableModel::Remote), "/r/f");
    EXPECT_FALSE(cell(0, FTPProgressTableModel::Size).isEmpty());
}

TEST_F(FTPProgressTableTest, ProgressTextSizeAndDrawing) {
    const auto waiting = element("a", FTPQueueElement::kDownload, FTPQueueElement::kQueued);
    const auto running = element("b", FTPQueueElement::kDownload, FTPQueueElement::kActive);
    running->setProgress(42);
    running->setSpeed("1.50 MB");
    running->setTimeRemaining("00:01:05");
    queue = {waiting, running, element("dir", FTPQueueElement::kUpload, FTPQueueElement::kQueued, true)};
    table.SetSource([this] { return queue; });
    // A queued row shows no progress text; only the active row does.
    EXPECT_EQ(cell(0, FTPProgressTableModel::Progress), "");
    // The text is the percentage in parentheses, then the speed with "/s" appended and the
    // remaining time, both as set on the element.
    EXPECT_EQ(cell(1, FTPProgressTableModel::Progress), "(42 %) [ 1.50 MB/s 00:01:05 ]");
    EXPECT_EQ(table.model()->data(table.model()->index(1, FTPProgressTableModel::Progress),
                                  FTPProgressTableModel::ProgressValueRole),
              42);
    // The folder row gets an empty size, while file rows show their "1500".
    EXPECT_EQ(cell(2, FTPProgressTableModel::Size), "");  // a folder has none

    // The cells draw offscreen.
    table.view()->resize(900, 200);
    // grab paints every visible cell through the cell delegate; a non-null picture shows that
    // painting runs offscreen.
    const QPixmap picture = table.view()->grab();
    EXPECT_FALSE(picture.isNull());
}

TEST_F(FTPProgressTableTest, ButtonsActOnTheirRowAndTheCountReachesTheScreen) {
    // The delegate is set before the source, so the first count, 0 for the empty queue, already
    // reaches it.
    table.SetDelegate(&screen);
    table.SetSource([this] { return queue; });
    EXPECT_EQ(screen.counts.back(), 0);  // an empty queue hides the bar

    queue = {element("a", FTPQueueElement::kDownload, FTPQueueElement::kActive),
             element("b", FTPQueueElement::kUpload, FTPQueueElement::kQueued)};
    // reload calls the source again, which picks up the two new rows and sends the count 2.
    table.reload();
    EXPECT_EQ(screen.counts.back(), 2);
    EXPECT_EQ(table.GetElementOnRow(1), queue[1]);
    // Rows past the end give nullptr rather than failing.
    EXPECT_EQ(table.GetElementOnRow(5), nullptr);

    // A pause click sends the pause request and then a redraw of the same row. The out-of-range
    // rows 2 and -1 send nothing.
    table.btnProgressPauseClick(0);
    table.btnProgressCancelClick(1);
    table.btnProgressPauseClick(2);   // no such row
    table.btnProgressCancelClick(-1);
    EXPECT_EQ(screen.calls, (std::vector<std::string>{"pause a", "redraw a", "cancel b"}));

    // A click on the drawn cancel button of row 0.
    table.view()->resize(900, 200);
    // To hit the button drawn in the cell, a release event goes straight to the delegate's
    // editorEvent, with the cell's rect as the option and the click at the centre that
    // cancelButtonRect computes from that same rect.
    const QRect cellRect = table.view()->visualRect(table.model()->index(0, FTPProgressTableModel::Progress));
    QStyleOptionViewItem option;
    option.rect = cellRect;
    const QPoint at = FTPProgressCellDelegate::cancelButtonRect(cellRect).center();
    QMouseEvent release(QEvent::MouseButtonRelease, at, table.view()->viewport()->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    table.view()->itemDelegate()->editorEvent(&release, table.model(),
                                              option, table.model()->index(0, FTPProgressTableModel::Progress));
    EXPECT_EQ(screen.calls.back(), "cancel a");
}

}  // namespace
