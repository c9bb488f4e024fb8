/*
 * Builds the advanced options dialog in Qt. A view holds the colour and quality sliders, a hidden
 * bandwidth group and the OK and Cancel buttons. A controller owns a dialog around that view. The
 * controller fills the view from a model and shows it centred over the main window, on the main
 * queue when one is installed. OK turns the controls back into a model, passes it to the delegate
 * and closes the window; Cancel only closes it. The controller keeps the window and view through
 * QPointer, so widgets that are already destroyed are skipped.
 */
#include "viewer/screenui/AdvancedOptionsWindowController.h"

#include <QCheckBox>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include "noxautils/uiqt/UiExtensions.h"
#include "platform/MainQueue.h"

namespace viewer {

namespace {

// A page step and tick interval of 1 make each click move one level and mark every level; the
// range starts at 0.
QSlider* makeSlider(int maximum, QWidget* parent) {
    auto* slider = new QSlider(Qt::Horizontal, parent);
    slider->setRange(0, maximum);
    slider->setPageStep(1);
    slider->setTickInterval(1);
    slider->setTickPosition(QSlider::TicksBelow);
    return slider;
}

// A slider with a title above it and one label under each end or tick.
QWidget* labelledSlider(const QString& title, QSlider* slider, const QStringList& ticks, QWidget* parent) {
    auto* group = new QWidget(parent);
    auto* layout = new QVBoxLayout(group);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(title, group));
    layout->addWidget(slider);
    auto* tickRow = new QHBoxLayout;
    for (int i = 0; i < ticks.size(); ++i) {
        auto* label = new QLabel(ticks[i], group);
        // The first label is aligned left, the last right and the others centred. Each gets
        // stretch 1, so the labels spread evenly under the slider.
        const Qt::Alignment align = i == 0                 ? Qt::AlignLeft
                                    : i == ticks.size() - 1 ? Qt::AlignRight
                                                            : Qt::AlignHCenter;
        label->setAlignment(align);
        tickRow->addWidget(label, 1);
    }
    layout->addLayout(tickRow);
    return group;
}

}  // namespace

AdvancedOptionsView::AdvancedOptionsView(QWidget* parent)
    : QWidget(parent),
      sliderColor_(makeSlider(int(AdvancedOptionsModel::kColorLevels) - 1, this)),
      sliderImageQuality_(makeSlider(1, this)),
      networkBandwithContentView_(new QWidget(this)),
      sliderNetworkBandwidth_(makeSlider(int(AdvancedOptionsModel::kAutoBandwidth), networkBandwithContentView_)),
      checkboxAutoAdjust_(new QCheckBox(QStringLiteral("Adjust automatically"), networkBandwithContentView_)),
      btnSubmit_(new QPushButton(QStringLiteral("OK"), this)),
      btnCancel_(new QPushButton(QStringLiteral("Cancel"), this)) {
    auto* stack = new QVBoxLayout(this);
    stack->addWidget(labelledSlider(QStringLiteral("Colour"), sliderColor_,
                                    {QStringLiteral("Grey"), QStringLiteral("Low"), QStringLiteral("Medium"),
                                     QStringLiteral("High"), QStringLiteral("True colour")},
                                    this));
    stack->addWidget(labelledSlider(QStringLiteral("Image quality"), sliderImageQuality_,
                                    {QStringLiteral("Faster"), QStringLiteral("Sharper")}, this));

    // The bandwidth is not applied by the session, so its group stays
    // hidden.
    auto* bandwidth = new QVBoxLayout(networkBandwithContentView_);
    bandwidth->setContentsMargins(0, 0, 0, 0);
    bandwidth->addWidget(new QLabel(QStringLiteral("Network bandwidth"), networkBandwithContentView_));
    bandwidth->addWidget(sliderNetworkBandwidth_);
    bandwidth->addWidget(checkboxAutoAdjust_);
    stack->addWidget(networkBandwithContentView_);
    networkBandwithContentView_->hide();

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnCancel_);
    buttons->addWidget(btnSubmit_);
    stack->addLayout(buttons);
    // As the default button, OK is pressed by Enter.
    btnSubmit_->setDefault(true);

    // The handlers use `this` as context, so they are disconnected when the view is destroyed.
    QObject::connect(checkboxAutoAdjust_, &QCheckBox::toggled, this, [this] { checkboxValueChanged(); });
    QObject::connect(btnSubmit_, &QPushButton::clicked, this, [this] { submitButtonClicked(); });
    QObject::connect(btnCancel_, &QPushButton::clicked, this, [this] { cancelButtonClicked(); });
}

void AdvancedOptionsView::fillWithModel(const AdvancedOptionsModel& model) {
    sliderColor_->setValue(int(model.currentColor));
    // Any nonzero quality shows as the Sharper position.
    sliderImageQuality_->setValue(model.imageQuality != 0 ? 1 : 0);
    const bool automatic = model.networkBandwidth == AdvancedOptionsModel::kAutoBandwidth;
    // The box decides what `model` answers; the slider only follows it.
    checkboxAutoAdjust_->setChecked(automatic);
    sliderNetworkBandwidth_->setEnabled(!automatic);
    // In automatic mode the slider keeps its earlier position and is only disabled.
    if (!automatic) sliderNetworkBandwidth_->setValue(int(model.networkBandwidth));
}

AdvancedOptionsModel AdvancedOptionsView::model() const {
    AdvancedOptionsModel model;
    model.currentColor = uint32_t(sliderColor_->value());
    model.imageQuality = uint32_t(sliderImageQuality_->value());
    // When the box is checked, the answer is kAutoBandwidth whatever the slider shows.
    model.networkBandwidth = checkboxAutoAdjust_->isChecked() ? AdvancedOptionsModel::kAutoBandwidth
                                                              : uint32_t(sliderNetworkBandwidth_->value());
    return model;
}

void AdvancedOptionsView::checkboxValueChanged() {
    sliderNetworkBandwidth_->setEnabled(!checkboxAutoAdjust_->isChecked());
}

void AdvancedOptionsView::submitButtonClicked() {
    // The answer may drop the window controller and this view with it.
    const QPointer<AdvancedOptionsView> self(this);
    // The delegate is copied so the function stays alive while it runs, even if the view that
    // holds theDelegate_ is destroyed.
    if (const Delegate delegate = theDelegate_) delegate(model());
    // The window is closed only if the view survived the delegate.
    if (self) window()->close();
}

void AdvancedOptionsView::cancelButtonClicked() {
    // Cancel never calls the delegate.
    window()->close();
}

AdvancedOptionsWindowController::AdvancedOptionsWindowController(QWidget* mainWindow,
                                                                 Submit didReceiveAdvancedOptions)
    : mainWindow_(mainWindow),
      window_(new QDialog(mainWindow)),
      advancedOptionsView_(new AdvancedOptionsView(window_)) {
    window_->setWindowTitle(QStringLiteral("Advanced options"));
    auto* layout = new QVBoxLayout(window_);
    layout->addWidget(advancedOptionsView_);
    advancedOptionsView_->setDelegate(std::move(didReceiveAdvancedOptions));
}

AdvancedOptionsWindowController::~AdvancedOptionsWindowController() {
    // Later, not now: the controller may go from inside the window's own
    // button handler.
    if (window_) {
        // The window is hidden at once, so it disappears now even though its deletion waits for
        // the event loop.
        window_->hide();
        window_->deleteLater();
    }
}

void AdvancedOptionsWindowController::showViewWithModel(const AdvancedOptionsModel& model) {
    // The lambda captures QPointers by value, not `this`. It can therefore run after the
    // controller is gone, and it stops if the window or view was destroyed.
    auto show = [window = window_, view = advancedOptionsView_, mainWindow = mainWindow_, model] {
        if (!window || !view) return;
        view->fillWithModel(model);
        // The size is adjusted before centring, so the centring uses the size after filling.
        window->adjustSize();
        noxa::ui::alignCenterParentWindow(mainWindow, window);
        window->show();
        window->raise();
    };
    // Without an installed main queue, the window is shown right away, on the calling thread.
    if (platform::MainQueue::installed()) {
        platform::MainQueue::shared().async(std::move(show));
    } else {
        show();
    }
}

}  // namespace viewer
