#pragma once

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>

#include <optional>

namespace console {

// Text-only tab buttons: under the pointer the title turns the brand colour
// and is underlined, away from it white; buttons with an image do not react.
class ViewerOverButtonTabs : public QPushButton {
public:
    explicit ViewerOverButtonTabs(const QString& title = {}, QWidget* parent = nullptr);
    void setMouseInside(bool inside);

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
};

// A splitter with a flat light background and no visible handle.
class CustomSplitView : public QSplitter {
public:
    explicit CustomSplitView(QWidget* parent = nullptr);
};

// A button whose title is centred vertically in its bounds.
class CentralVerticalAlignmentButton : public QPushButton {
public:
    using QPushButton::QPushButton;
    // Where the title sits in `bounds` for a title `titleHeight` high.
    static QRect titleRect(const QRect& bounds, int titleHeight);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// Gives a button's whole title one colour, keeping its font.
void applyAttributedTitleForegroundColor(QAbstractButton& button, const QColor& color);

// A wrapping label: the text, or else the placeholder in the disabled text
// colour, or else empty.
QLabel* autolayoutWrappingLabelWithText(const QString& text, const std::optional<QString>& placeholder = {},
                                        QWidget* parent = nullptr);

}  // namespace console
