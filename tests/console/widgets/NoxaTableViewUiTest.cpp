/*
 * Tests the table view: registering its cell kinds, reporting row clicks, routing right clicks,
 * drawing a selected row, and the buttons inside the advanced cell. Delegates are registered under
 * string identifiers, and each column then names the kind it uses with `setColumnCellKind`. Mouse
 * events are sent straight to the viewport, and the test checks the callbacks and the selection
 * that result. Model roles such as `NoxaDetailsRole` and the button roles supply the extra parts a
 * cell draws. The selected-row test also saves its picture to the gallery.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QMouseEvent>
#include <QPainter>
#include <QStandardItemModel>

#include "console/widgets/CustomTableView.h"
#include "console/widgets/NoxaTableView.h"
#include "support/QtApplication.h"

namespace {

using namespace console;

// Returns a plain 16x16 icon filled with one colour, used for the cells and the header.
QIcon tableTestIcon(QColor color) {
    QPixmap pixmap(16, 16);
    pixmap.fill(color);
    return QIcon(pixmap);
}

// Registers one delegate of each of the five Noxa cell kinds, so the tests can look each one up by
// its identifier.
void registerAllCells(NoxaTableView& table) {
    table.registerTableCell(std::make_unique<NoxaTableTextCellDelegate>());
    table.registerTableCell(std::make_unique<NoxaTableImageCellDelegate>());
    table.registerTableCell(std::make_unique<NoxaTableImageTextCellDelegate>());
    table.registerTableCell(std::make_unique<NoxaTableTextDetailsCellDelegate>());
    table.registerTableCell(std::make_unique<NoxaTableAdvancedCellDelegate>());
}

TEST(NoxaTableViewUiTest, RegistersCellKindsUnderTheirIdentifiers) {
    farlink::test::qtApplication();
    NoxaTableView table;
    // Registration fails and returns false both for a plain Qt delegate and for the base Noxa
    // delegate.
    EXPECT_FALSE(table.registerTableCell(std::make_unique<QStyledItemDelegate>()));
    EXPECT_FALSE(table.registerTableCell(std::make_unique<NoxaBaseTableCellDelegate>()));
    registerAllCells(table);
    // Identifiers must match exactly. The advanced kind is registered with three l's, so the two-l
    // spelling on the next check finds nothing.
    for (const char* id : {"noxa__textCell__", "noxa__imageCell__", "noxa__textImageCell__",
                           "noxa__textDetailsCell__", "noxa__advancedCelll__"})
        EXPECT_NE(table.cellDelegate(id), nullptr) << id;
    EXPECT_EQ(table.cellDelegate("noxa__advancedCell__"), nullptr);
    // An empty identifier finds no delegate.
    EXPECT_EQ(table.cellDelegate(""), nullptr);
}

TEST(NoxaTableViewUiTest, ClickBelowTheLastRowReportsMinusOneAfterTheTable) {
    farlink::test::qtApplication();
    NoxaTableView table;
    QStandardItemModel model(2, 1);
    table.setModel(&model);
    table.resize(200, 300);
    table.show();
    // Each entry records the clicked row and whether the table had already selected it when the
    // callback ran.
    std::vector<std::pair<int, bool>> clicks;  // row, whether the table had already selected it
    table.didClickTableRow = [&](int row, int, QPoint) {
        // The row >= 0 test keeps -1, the value for a click on empty space, away from
        // `isRowSelected`.
        clicks.push_back({row, row >= 0 && table.selectionModel()->isRowSelected(row, {})});
    };
    auto press = [&](QPoint point) {
        QMouseEvent event(QEvent::MouseButtonPress, QPointF(point), table.viewport()->mapToGlobal(QPointF(point)),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(table.viewport(), &event);
    };
    // This press lands 2 pixels below the top of row 1, so it hits that row. The row is expected
    // to be selected before the callback runs.
    press({10, table.rowViewportPosition(1) + 2});
    // y = 280 is below both rows in a 300-high table, so the callback receives -1.
    press({10, 280});
    ASSERT_EQ(clicks.size(), 2u);
    EXPECT_EQ(clicks[0], (std::pair{1, true}));
    // For the empty-area click only the row is checked, not the selection flag.
    EXPECT_EQ(clicks[1].first, -1);
}

TEST(NoxaTableViewUiTest, CustomTableHandsOverRightClicksWithoutSelecting) {
    farlink::test::qtApplication();
    CustomTableView table;
    QStandardItemModel model(2, 1);
    table.setModel(&model);
    table.resize(200, 200);
    table.show();
    int rightClicks = 0;
    auto send = [&](QEvent::Type type, Qt::MouseButton button) {
        const QPoint point(10, table.rowViewportPosition(1) + 2);
        QMouseEvent event(type, QPointF(point), table.viewport()->mapToGlobal(QPointF(point)), button, button,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(table.viewport(), &event);
    };
    // The first right-click pair arrives while no `rightClick` handler is set, so it is not
    // counted.
    send(QEvent::MouseButtonPress, Qt::RightButton);
    send(QEvent::MouseButtonRelease, Qt::RightButton);  // no handler yet: ignored
    table.rightClick = [&](QMouseEvent&, CustomTableView&) { ++rightClicks; };
    send(QEvent::MouseButtonPress, Qt::RightButton);
    send(QEvent::MouseButtonRelease, Qt::RightButton);
    // Only the pair sent after the handler was installed counts, and neither pair selects the row.
    EXPECT_EQ(rightClicks, 1);
    EXPECT_FALSE(table.selectionModel()->hasSelection());
}

TEST(NoxaTableViewUiTest, SelectedRowKeepsItsSeparatorAndGalleryPicture) {
    farlink::test::qtApplication();
    NoxaTableView table;
    registerAllCells(table);
    // The model has 2 rows and 5 columns, one column for each cell kind, in the same order as
    // `kinds` below.
    QStandardItemModel model(2, 5);
    model.setHorizontalHeaderLabels({"Text", "", "Image text", "Details", "Advanced"});
    const QIcon icon = tableTestIcon(QColor(0x00, 0x79, 0xa7));
    for (int r = 0; r < 2; ++r) {
        model.setItem(r, 0, new QStandardItem(QString("Row %1").arg(r + 1)));
        auto* image = new QStandardItem;
        image->setIcon(icon);
        model.setItem(r, 1, image);
        model.setItem(r, 2, new QStandardItem(icon, "Office PC"));
        auto* details = new QStandardItem("Berlin");
        // `NoxaDetailsRole` carries the second text that the details cell shows.
        details->setData("3 devices", NoxaDetailsRole);
        model.setItem(r, 3, details);
        auto* advanced = new QStandardItem(icon, "Main");
        // Only row 0 gets a second line, a left button image and a right button title. Row 1's
        // advanced cell has just its text and icon.
        if (r == 0) {
            advanced->setData("Second line", NoxaSecondTextRole);
            advanced->setData(tableTestIcon(QColor(0x2E, 0x9E, 0x5B)), NoxaLeftButtonImageRole);
            advanced->setData("Connect", NoxaRightButtonTitleRole);
        }
        model.setItem(r, 4, advanced);
    }
    table.setModel(&model);
    const char* kinds[] = {"noxa__textCell__", "noxa__imageCell__", "noxa__textImageCell__",
                           "noxa__textDetailsCell__", "noxa__advancedCelll__"};
    for (int c = 0; c < 5; ++c) table.setColumnCellKind(c, kinds[c]);
    // Column 1's header label is empty, so its icon is the only thing shown in that section.
    table.header()->setIcon(1, tableTestIcon(QColor(0xC0, 0x46, 0xFF)), QSize(16, 16));
    table.header()->setIcon(0, tableTestIcon(QColor(0xC0, 0x46, 0xFF)), QSize(16, 16));
    table.verticalHeader()->setDefaultSectionSize(40);
    table.setColumnWidth(4, 260);
    table.resize(820, 140);
    table.selectRow(0);
    table.show();
    // Grabbing renders the whole table, and converting the result to a QImage makes its pixels
    // readable.
    const QImage picture = table.grab().toImage();
    // The last line of the selected row is the separator, not the selection.
    const QPoint origin = table.viewport()->mapTo(&table, QPoint(0, 0));
    // `bottom` is the last pixel line of row 0. For example, with the row at 0 and 40 high, that
    // is y 39 plus the origin.
    const int bottom = origin.y() + table.rowViewportPosition(0) + table.rowHeight(0) - 1;
    // The separator line differs from the selection fill 5 pixels above it. It also matches row
    // 1's separator, which is not selected.
    EXPECT_NE(picture.pixelColor(origin.x() + 100, bottom), picture.pixelColor(origin.x() + 100, bottom - 5));
    EXPECT_EQ(picture.pixelColor(origin.x() + 100, bottom),
              picture.pixelColor(origin.x() + 100, bottom + table.rowHeight(1)));
    const QString folder = QStringLiteral(FARLINK_GALLERY_DIR);
    QDir().mkpath(folder);
    EXPECT_TRUE(picture.save(folder + "/table.png"));
}

TEST(NoxaTableViewUiTest, AdvancedCellButtonsRunTheActionInsteadOfSelecting) {
    farlink::test::qtApplication();
    NoxaTableView table;
    auto advanced = std::make_unique<NoxaTableAdvancedCellDelegate>();
    // The raw pointer is kept before ownership moves into the table, so that the button action can
    // be set later.
    auto* cell = advanced.get();
    table.registerTableCell(std::move(advanced));
    QStandardItemModel model(2, 1);
    model.setItem(0, 0, new QStandardItem("With buttons"));
    // Row 0 gets a left title and a right image, so both of its buttons show. Row 1 gets neither.
    model.item(0, 0)->setData("Chat", NoxaLeftButtonTitleRole);
    model.item(0, 0)->setData(tableTestIcon(Qt::red), NoxaRightButtonImageRole);
    model.setItem(1, 0, new QStandardItem("Without"));
    table.setModel(&model);
    table.setColumnCellKind(0, "noxa__advancedCelll__");
    table.setColumnWidth(0, 300);
    table.resize(320, 200);
    table.show();
    std::vector<std::pair<NoxaTableAdvancedCellDelegate::Button, int>> pressed;
    cell->setButtonAction([&](NoxaTableAdvancedCellDelegate::Button button, const QModelIndex& index) {
        pressed.push_back({button, index.row()});
    });
    int rowClicks = 0;
    table.didClickTableRow = [&](int, int, QPoint) { ++rowClicks; };
    // Each click sends a press and then a release. The release reports no buttons held.
    const auto click = [&](QPoint point) {
        for (const auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent event(type, QPointF(point), table.viewport()->mapToGlobal(QPointF(point)), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(table.viewport(), &event);
        }
    };
    using Button = NoxaTableAdvancedCellDelegate::Button;
    // This uses the same static `buttonRect` the delegate uses. It is given the cell's visual rect
    // less its bottom pixel line.
    const auto rectOf = [&](int row, Button button) {
        const QModelIndex index = model.index(row, 0);
        return NoxaTableAdvancedCellDelegate::buttonRect(table.visualRect(index).adjusted(0, 0, 0, -1), index, button,
                                                         table.fontMetrics());
    };
    ASSERT_FALSE(rectOf(0, Button::left).isEmpty());
    ASSERT_FALSE(rectOf(0, Button::right).isEmpty());
    // The left button lies entirely to the left of the right one.
    EXPECT_LT(rectOf(0, Button::left).right(), rectOf(0, Button::right).left());
    EXPECT_TRUE(rectOf(1, Button::left).isEmpty());  // neither title nor image: hidden
    EXPECT_TRUE(rectOf(1, Button::right).isEmpty());

    // The right button is clicked before the left, and the action records them in that order, each
    // with row 0.
    click(rectOf(0, Button::right).center());
    click(rectOf(0, Button::left).center());
    EXPECT_EQ(pressed, (std::vector<std::pair<Button, int>>{{Button::right, 0}, {Button::left, 0}}));
    // The button clicks neither reach `didClickTableRow` nor select the row.
    EXPECT_EQ(rowClicks, 0);
    EXPECT_FALSE(table.selectionModel()->isRowSelected(0, {}));
    // x = 20 is on the text, away from both buttons.
    click(QPoint(20, table.rowViewportPosition(0) + 5));  // the text, not a button: an ordinary row click
    EXPECT_EQ(rowClicks, 1);
    EXPECT_EQ(pressed.size(), 2u);
}

}  // namespace
