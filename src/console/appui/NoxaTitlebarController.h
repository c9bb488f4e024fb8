#pragma once

#include <QHBoxLayout>
#include <QWidget>

namespace console {

// The right-hand stack of the main window's title-bar buttons: each button
// as tall as the stack and 20 points wide; the stack is as wide as its
// buttons plus its spacing on both sides.
//
// Threads: main thread only.
class NoxaTitlebarController : public QWidget {
public:
    static constexpr int kButtonWidth = 20;
    static constexpr int kSpacing = 8;
    static constexpr int kHeight = 28;

    explicit NoxaTitlebarController(QWidget* parent = nullptr);

    void addViewRight(QWidget* view);
    void removeViewRight(QWidget* view);
    void updateSize();

    QHBoxLayout* rightStackView() const { return rightStackView_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QHBoxLayout* rightStackView_;
};

}  // namespace console
