/*
 * Renders every control of the widget kit in a light and a dark palette and saves each result as a
 * PNG picture. A GallerySheet lays the controls out in a grid, one row per control kind and one
 * captioned cell per look, value or state, and records each control with its caption. After
 * showing the sheet, the test pumps events until every text field's error label has settled. It
 * then checks that each control paints more than one colour and saves the whole sheet. Last, it
 * presents a popover, saves its window and checks that the controller and its window are both gone
 * once it is closed.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QStandardItemModel>

#include <functional>
#include <string>
#include <vector>

#include "KitPalettes.h"
#include "console/widgets/KitAppearance.h"
#include "console/widgets/NoxaBadgeView.h"
#include "console/widgets/NoxaButton.h"
#include "console/widgets/NoxaCheckBox.h"
#include "console/widgets/NoxaLabel.h"
#include "console/widgets/NoxaOutlineView.h"
#include "console/widgets/NoxaPopoverController.h"
#include "console/widgets/NoxaRadioButton.h"
#include "console/widgets/NoxaSecureTextField.h"
#include "console/widgets/NoxaTextField.h"
#include "support/QtApplication.h"

namespace {

using namespace console;
using GalleryState = console::NoxaControlState;

// One test parameter: `name` becomes the test-name suffix and part of the saved file names, and
// `palette` colours the sheet and the popover.
struct GalleryAppearance {
    const char* name;
    QPalette palette;
};

// The four states shown for buttons, check boxes and radio buttons, in column order, each with the
// text used in captions.
const std::vector<std::pair<GalleryState, const char*>> kGalleryButtonStates{
    {GalleryState::normal, "normal"},
    {GalleryState::disabled, "disabled"},
    {GalleryState::hover, "hover"},
    {GalleryState::active, "active"},
};

// One sheet of controls in a given appearance: every control of the kit
// in each of its states, each with a caption.
class GallerySheet {
public:
    // Gives the root its palette and fills its background, so the saved picture shows the
    // appearance's window colour rather than a transparent backdrop.
    explicit GallerySheet(const QPalette& palette) {
        root.setPalette(palette);
        root.setAutoFillBackground(true);
        layout = new QGridLayout(&root);
        layout->setHorizontalSpacing(16);
        layout->setVerticalSpacing(10);
    }

    // Adds `control` in a cell of its own, sized to `cell`.
    template <typename Control>
    Control* add(int row, int column, const QString& caption, QSize cell, std::function<Control*(QWidget*)> make) {
        // The holder has a fixed size, so every cell of a row takes the same room whatever the
        // control's own size hint is.
        auto* holder = new QWidget(&root);
        holder->setFixedSize(cell);
        auto* title = new NoxaLabel(caption, holder);
        title->setGeometry(0, 0, cell.width(), 16);
        QFont small = title->font();
        small.setPointSizeF(8);
        title->setFont(small);
        auto* area = new QWidget(holder);
        // The control area starts 18 px down, under the 16 px caption; with a {130, 52} cell it is
        // 130 x 34.
        area->setGeometry(0, 18, cell.width(), cell.height() - 18);
        // `make` builds the control as a child of `area` and returns it typed, so callers can keep
        // configuring it.
        Control* control = make(area);
        layout->addWidget(holder, row, column);
        // Records the control with its caption for the paint checks; the pointer is owned by the
        // widget tree under `root`, not by this vector.
        controls.push_back({caption.toStdString(), control});
        return control;
    }

    // Owns every holder, caption and control through Qt parenting, so they are deleted along with
    // the sheet.
    QWidget root;
    QGridLayout* layout;
    std::vector<std::pair<std::string, QWidget*>> controls;
};

// Compares each pixel with the top-left one and stops at the first difference; an image of one
// colour returns false.
bool hasSeveralColours(const QImage& image) {
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != first) return true;
        }
    }
    return false;
}

// FARLINK_GALLERY_DIR is supplied at build time; mkpath creates the folder and any missing
// parents, and a failure only shows up later when a save fails.
QString galleryFolder() {
    const QString folder = QStringLiteral(FARLINK_GALLERY_DIR);
    QDir().mkpath(folder);
    return folder;
}

class GalleryTest : public testing::TestWithParam<GalleryAppearance> {
protected:
    // Makes sure the Qt application object exists before any widget is built.
    void SetUp() override { farlink::test::qtApplication(); }
};

TEST_P(GalleryTest, RendersEveryControlInEachState) {
    const GalleryAppearance& appearance = GetParam();
    GallerySheet sheet(appearance.palette);
    // Each group of controls ends by moving this on, so every group gets a grid row of its own.
    int row = 0;

    // Push buttons: three looks by four states.
    for (const auto& [look, lookName] : std::vector<std::pair<int, const char*>>{
             {0, "primary"}, {1, "secondary"}, {2, "borderless"}}) {
        int column = 0;
        for (const auto& [state, stateName] : kGalleryButtonStates) {
            // The init-captures copy the structured bindings, which a lambda cannot name directly
            // before C++20.
            sheet.add<NoxaButton>(row, column++, QString("%1 %2").arg(lookName, stateName), {130, 52},
                                  [&, look = look, state = state](QWidget* area) {
                                      auto* button = new NoxaButton("Connect", area);
                                      // Look 0 sets neither flag and is the primary button; 1 is
                                      // secondary and 2 is borderless.
                                      button->setIsSecondary(look == 1);
                                      button->setIsBorderless(look == 2);
                                      // Sized to its hint at the area's top-left, so the cell
                                      // shows the button at its natural size.
                                      button->setGeometry(QRect(QPoint(0, 0), button->sizeHint()));
                                      // Set last, after geometry, so the forced state is what the
                                      // control paints.
                                      button->setCurrentState(state);
                                      return button;
                                  });
        }
        ++row;
    }
    // Check boxes and radio buttons: each value by four states.
    for (const auto value : {CheckState::off, CheckState::mixed, CheckState::on}) {
        int column = 0;
        for (const auto& [state, stateName] : kGalleryButtonStates) {
            sheet.add<NoxaCheckBox>(row, column++, QString("check %1 %2").arg(int(value)).arg(stateName), {130, 40},
                                    [&, value = value, state = state](QWidget* area) {
                                        auto* box = new NoxaCheckBox("Remember me", area);
                                        // The caption shows the value as an integer, since
                                        // CheckState is formatted with int().
                                        box->setCheckValue(value);
                                        box->setGeometry(QRect(QPoint(0, 0), box->sizeHint()));
                                        box->setCurrentState(state);
                                        return box;
                                    });
        }
        ++row;
    }
    for (const bool on : {false, true}) {
        int column = 0;
        for (const auto& [state, stateName] : kGalleryButtonStates) {
            // `column` is not moved on here, because the lambda captures its value for the group
            // key; the increment comes after the call.
            sheet.add<NoxaRadioButton>(row, column, QString("radio %1 %2").arg(on ? "on" : "off", stateName),
                                       {130, 40}, [&, on = on, state = state, column = column](QWidget* area) {
                                           auto* radio = new NoxaRadioButton("Whole screen", area);
                                           // A group of its own, so that all may be on.
                                           radio->setGroupKey(QString("gallery-%1-%2").arg(on).arg(column));
                                           radio->setChecked(on);
                                           radio->setGeometry(QRect(QPoint(0, 0), radio->sizeHint()));
                                           radio->setCurrentState(state);
                                           return radio;
                                       });
            ++column;
        }
        ++row;
    }
    // Badges.
    {
        int column = 0;
        // Counts of one, two and three digits; 0 is the case excused from the paint check further
        // down.
        for (const int count : {0, 1, 9, 10, 250}) {
            sheet.add<NoxaBadgeView>(row, column++, QString("badge %1").arg(count), {130, 40}, [count](QWidget* area) {
                auto* badge = new NoxaBadgeView(area);
                badge->setIntValue(count);
                const QSize side = badge->sizeHint();
                // Badges of 10 and up get 8 px more than their size hint, for example 250.
                badge->setGeometry(0, 0, count >= 10 ? side.width() + 8 : side.width(), side.height());
                return badge;
            });
        }
        ++row;
    }
    // Text fields: normal with a placeholder, disabled, focused, error with
    // its message, and one with a left image and a clear button.
    {
        // Each entry pairs a caption with a function that puts a freshly built field into one
        // visible case.
        const std::vector<std::pair<const char*, std::function<void(NoxaTextField&)>>> fields{
            {"field normal", [](NoxaTextField& field) { field.setPlaceholderText("Computer name"); }},
            {"field disabled",
             [](NoxaTextField& field) {
                 field.setText("Reception PC");
                 field.setControlEnabled(false);
             }},
            {"field focused",
             [](NoxaTextField& field) {
                 field.setText("Recep");
                 field.setCurrentState(GalleryState::active);
             }},
            {"field error",
             [](NoxaTextField& field) {
                 field.setText("12a");
                 // Starts the error message's slide-in that the wait below lets finish.
                 field.showErrorMessage(QString("Digits only"));
             }},
            {"field image+clear",
             [](NoxaTextField& field) {
                 // A 16 x 16 image filled with one colour, enough to show where the left image is
                 // drawn.
                 QImage image(16, 16, QImage::Format_ARGB32);
                 image.fill(QColor(0xA0, 0x2F, 0xE0));
                 field.setLeftAccessoryImage(image);
                 field.setEnableClearButton(true);
                 field.setText("Search");
             }},
        };
        int column = 0;
        for (const auto& [caption, prepare] : fields) {
            // A 190 x 78 cell leaves a 60 px area, with 30 px of it under the 30 px field;
            // `prepare` is copied out of the binding.
            sheet.add<NoxaTextField>(row, column++, caption, {190, 78}, [&, prepare = prepare](QWidget* area) {
                auto* field = new NoxaTextField(area);
                field->setGeometry(0, 0, 180, 30);
                // Runs after the geometry is set, so each case starts from the same size.
                prepare(*field);
                return field;
            });
        }
        ++row;
    }
    // Password fields: masked, shown, error, disabled.
    {
        // Same pattern as the text fields, using the password field class.
        const std::vector<std::pair<const char*, std::function<void(NoxaSecureTextField&)>>> fields{
            {"password masked", [](NoxaSecureTextField& field) { field.setText("s3cret"); }},
            {"password shown",
             [](NoxaSecureTextField& field) {
                 field.setText("s3cret");
                 field.setTextVisible(true);
             }},
            {"password error",
             [](NoxaSecureTextField& field) {
                 field.setText("s3cret");
                 field.showErrorMessage(QString("Wrong password"));
             }},
            {"password disabled",
             [](NoxaSecureTextField& field) {
                 field.setPlaceholderText("Password");
                 field.setControlEnabled(false);
             }},
        };
        int column = 0;
        for (const auto& [caption, prepare] : fields) {
            sheet.add<NoxaSecureTextField>(row, column++, caption, {190, 78}, [&, prepare = prepare](QWidget* area) {
                auto* field = new NoxaSecureTextField(area);
                field->setGeometry(0, 0, 180, 30);
                prepare(*field);
                return field;
            });
        }
        ++row;
    }
    // A label and the outline view, one group open and one closed.
    QStandardItemModel model;
    // Two groups, each with two children; only the first is expanded below, so the view shows one
    // group open and one closed.
    for (const char* group : {"Office", "Warehouse"}) {
        auto* item = new QStandardItem(group);
        item->appendRow(new QStandardItem("Reception PC"));
        item->appendRow(new QStandardItem("Printer server"));
        model.appendRow(item);
    }
    sheet.add<NoxaLabel>(row, 0, "label", {130, 40}, [](QWidget* area) {
        auto* label = new NoxaLabel("Devices online", area);
        label->setGeometry(0, 0, 130, 20);
        return label;
    });
    sheet.add<NoxaOutlineView>(row, 1, "outline", {260, 130}, [&](QWidget* area) {
        auto* outline = new NoxaOutlineView(area);
        outline->setHeaderHidden(true);
        // The model is a local of the test body and outlives every grab and check that uses the
        // view.
        outline->setModel(&model);
        // Index (0, 0) is the first group.
        outline->expand(model.index(0, 0));
        outline->setGeometry(0, 0, 250, 110);
        return outline;
    });
    sheet.layout->setColumnStretch(0, 0);

    // Shown before sizing so that adjustSize fits the root to the grid's hint with the cells laid
    // out.
    sheet.root.show();
    sheet.root.adjustSize();
    // No control is to show the keyboard focus unless its state says so.
    sheet.root.setFocus();
    // Let the error messages finish sliding in.
    ASSERT_TRUE(farlink::test::pumpUntil([&] {
        for (const auto& [caption, control] : sheet.controls) {
            // Only the text fields among the controls are line edits, so only they are checked.
            if (const auto* field = qobject_cast<QLineEdit*>(control)) {
                const auto* base = static_cast<const NoxaFieldBase*>(field);
                // A field still waits while it has an error label that is not yet at its parent's
                // origin.
                if (base->errorLabel() && base->errorLabel()->pos() != QPoint(0, 0)) return false;
            }
        }
        return true;
    }));

    for (const auto& [caption, control] : sheet.controls) {
        // Grabs each control on its own, so a blank control cannot pass on the colours of its
        // neighbours.
        const QImage picture = control->grab().toImage();
        ASSERT_FALSE(picture.isNull()) << caption;
        // The zero badge is the one control not required to paint more than one colour.
        if (caption != "badge 0") {
            EXPECT_TRUE(hasSeveralColours(picture)) << caption << " painted nothing";
        }
    }
    // The whole sheet lands in gallery-light.png or gallery-dark.png, named after the parameter.
    const QImage whole = sheet.root.grab().toImage();
    const QString file = galleryFolder() + QString("/gallery-%1.png").arg(appearance.name);
    EXPECT_TRUE(whole.save(file)) << file.toStdString();

    // The popover with a small content.
    auto* content = new QWidget;
    content->setPalette(appearance.palette);
    content->setAutoFillBackground(true);
    content->setFixedSize(220, 90);
    auto* text = new NoxaLabel("Switch to another application", content);
    text->setGeometry(10, 10, 200, 20);
    auto* button = new NoxaButton("Open", content);
    button->setGeometry(QRect(QPoint(10, 45), button->sizeHint()));
    auto popover = NoxaPopoverController::initWithView(content);
    // The window gets the palette too, so its frame matches the content in the saved picture.
    popover->window()->setPalette(appearance.palette);
    popover->presentWindowOnPosition({100, 100}, false, nullptr);
    const QImage popoverPicture = popover->window()->grab().toImage();
    // Same paint check as the controls, on the presented popover's window.
    EXPECT_TRUE(hasSeveralColours(popoverPicture));
    EXPECT_TRUE(popoverPicture.save(galleryFolder() + QString("/popover-%1.png").arg(appearance.name)));
    // Closed, the popover lets itself and its window go.
    std::weak_ptr<NoxaPopoverController> watch = popover;
    QPointer<QWidget> popoverWindow = popover->window();
    popover->close();
    // Drops the test's own reference, so only other holders could keep the controller alive.
    popover.reset();
    // Pumps events, giving any deferred deletion a chance to run, until both observers report
    // their objects gone.
    ASSERT_TRUE(farlink::test::pumpUntil([&] { return watch.expired() && popoverWindow.isNull(); }));
}

// The lambda turns each parameter's name into the test-name suffix, giving `light` and `dark`
// variants.
INSTANTIATE_TEST_SUITE_P(Appearances, GalleryTest,
                         testing::Values(GalleryAppearance{"light", farlink::test::lightKitPalette()},
                                         GalleryAppearance{"dark", farlink::test::darkKitPalette()}),
                         [](const testing::TestParamInfo<GalleryAppearance>& info) { return info.param.name; });

}  // namespace
