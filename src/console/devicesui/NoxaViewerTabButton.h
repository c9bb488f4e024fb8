#pragma once

#include <QColor>
#include <QString>

#include "console/widgets/NoxaTabView.h"

class QLabel;

namespace console {

// A button of the launched-sessions bar: the session's picture, its
// computer domain as title and its computer name below, inside a border
// that thickens when the button marks the viewer in front.
//
// Threads: main thread only.
class NoxaViewerTabButton : public NoxaTabButtonBase {
public:
    static constexpr int kWidth = 156;
    static constexpr int kImageSide = 24;

    explicit NoxaViewerTabButton(QWidget* parent = nullptr);

    QString subtitle() const { return subtitle_; }
    void setSubtitle(const QString& subtitle);
    QColor borderColor() const { return borderColor_; }
    void setBorderColor(const QColor& color);
    void updateSubviews();

    QLabel* titleView() const { return titleView_; }
    QLabel* subtitleView() const { return subtitleView_; }
    QLabel* imageView() const { return imageView_; }

protected:
    void propertiesChanged() override { updateSubviews(); }
    void paintEvent(QPaintEvent* event) override;

private:
    QString subtitle_;
    QColor borderColor_;
    QLabel* imageView_;
    QLabel* titleView_;
    QLabel* subtitleView_;
};

}  // namespace console
