#pragma once

#include <QColor>
#include <QFont>
#include <QWidget>

#include <cstdint>

namespace console {

// The round count badge of tab buttons: the count up to 9, "9+" above,
// nothing below 1. A square badge is a circle, a wider one a capsule.
//
// Threads: main thread only.
class NoxaBadgeView : public QWidget {
public:
    explicit NoxaBadgeView(QWidget* parent = nullptr);

    int64_t intValue() const { return intValue_; }
    void setIntValue(int64_t value);
    QColor backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(const QColor& color);
    QColor textColor() const { return textColor_; }
    void setTextColor(const QColor& color);
    QFont badgeFont() const { return font_; }
    void setBadgeFont(const QFont& font);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int64_t intValue_ = -1;
    QColor backgroundColor_{Qt::red};
    QColor textColor_{Qt::white};
    QFont font_;
};

}  // namespace console
