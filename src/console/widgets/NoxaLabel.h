#pragma once

#include <QLabel>

namespace console {

// The kit's plain label: no frame, no background, not selectable, in the
// catalogue's "label_color" for the palette's appearance.
//
// Threads: main thread only.
class NoxaLabel : public QLabel {
public:
    explicit NoxaLabel(QWidget* parent = nullptr);
    explicit NoxaLabel(const QString& text, QWidget* parent = nullptr);

protected:
    void changeEvent(QEvent* event) override;

private:
    void setupLabel();
    bool applyingColour_ = false;
};

}  // namespace console
