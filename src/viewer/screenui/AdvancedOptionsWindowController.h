#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

#include "viewer/screen/AdvancedOptionsModel.h"

class QCheckBox;
class QDialog;
class QPushButton;
class QSlider;
class QWidget;

namespace viewer {

// The two sliders of the advanced screen options (colour level, image
// quality), the hidden bandwidth group, and the submit and cancel buttons.
// Submitting hands the choice to the delegate and closes the window.
//
// Threads: main thread only.
class AdvancedOptionsView : public QWidget {
public:
    using Delegate = std::function<void(const AdvancedOptionsModel&)>;

    explicit AdvancedOptionsView(QWidget* parent = nullptr);

    void setDelegate(Delegate delegate) { theDelegate_ = std::move(delegate); }
    void fillWithModel(const AdvancedOptionsModel& model);
    // A new model from the controls.
    AdvancedOptionsModel model() const;

    void checkboxValueChanged();
    void submitButtonClicked();
    void cancelButtonClicked();

    QSlider* sliderColor() const { return sliderColor_; }
    QSlider* sliderImageQuality() const { return sliderImageQuality_; }
    QSlider* sliderNetworkBandwidth() const { return sliderNetworkBandwidth_; }
    QCheckBox* checkboxAutoAdjust() const { return checkboxAutoAdjust_; }
    QPushButton* btnSubmit() const { return btnSubmit_; }
    QPushButton* btnCancel() const { return btnCancel_; }

private:
    Delegate theDelegate_;
    QSlider* sliderColor_;
    QSlider* sliderImageQuality_;
    QWidget* networkBandwithContentView_;
    QSlider* sliderNetworkBandwidth_;
    QCheckBox* checkboxAutoAdjust_;
    QPushButton* btnSubmit_;
    QPushButton* btnCancel_;
};

// The advanced screen options window of one session window: a child window
// centred over it. Made anew each time the options are opened; the window
// closes on submit or cancel, and a submitted choice reaches
// `didReceiveAdvancedOptions`.
//
// Threads: main thread only.
class AdvancedOptionsWindowController {
public:
    using Submit = std::function<void(const AdvancedOptionsModel&)>;

    AdvancedOptionsWindowController(QWidget* mainWindow, Submit didReceiveAdvancedOptions);
    ~AdvancedOptionsWindowController();
    AdvancedOptionsWindowController(const AdvancedOptionsWindowController&) = delete;
    AdvancedOptionsWindowController& operator=(const AdvancedOptionsWindowController&) = delete;

    // Shows the window, filled from the model, on the main queue.
    void showViewWithModel(const AdvancedOptionsModel& model);

    QDialog* window() const { return window_; }
    AdvancedOptionsView* advancedOptionsView() const { return advancedOptionsView_; }

private:
    QPointer<QWidget> mainWindow_;
    QPointer<QDialog> window_;
    QPointer<AdvancedOptionsView> advancedOptionsView_;
};

}  // namespace viewer
