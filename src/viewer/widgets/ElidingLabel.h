#pragma once

#include <QLabel>
#include <QString>

namespace viewer {

// A one-line label that shows its whole text where it has the room and
// ends it with "…" where the layout squeezes it, instead of cutting it off
// at the edge. It asks the layout for the whole text's width and takes as
// little as the ellipsis.
//
// Threads: main thread only.
class ElidingLabel final : public QLabel {
public:
    explicit ElidingLabel(QWidget* parent = nullptr);

    void setFullText(const QString& text);
    const QString& fullText() const { return fullText_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // The room the text has besides the label's margins.
    int sideRoom() const;
    void elide();

    QString fullText_;
};

}  // namespace viewer
