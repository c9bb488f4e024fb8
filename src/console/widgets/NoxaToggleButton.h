#pragma once

#include "console/widgets/NoxaBaseButton.h"

namespace console {

// A kit button that flips between on and off at each click and shows an
// arrow at its right end: up while off, down while on, in the state's
// image colour.
//
// Threads: main thread only.
class NoxaToggleButton : public NoxaBaseButton {
public:
    explicit NoxaToggleButton(const QString& title = QString(), QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace console
