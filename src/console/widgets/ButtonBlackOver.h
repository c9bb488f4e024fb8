#pragma once

#include <QPushButton>
#include <QTreeView>

namespace console {

// The older windows' link-like button: its title is underlined under the
// pointer while enabled; leaving always removes the underline.
class ButtonBlackOver : public QPushButton {
public:
    explicit ButtonBlackOver(const QString& title = {}, QWidget* parent = nullptr);
    void setMouseInside(bool inside);

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
};

// A button with its own highlight colours: "E0E0E0" while pressed and
// enabled, "0079a7" after any release; pressing it disabled changes nothing.
class CustomCell : public QPushButton {
public:
    explicit CustomCell(const QString& title = {}, QWidget* parent = nullptr);
    void setHighlighted(bool highlighted);
    QColor backgroundColor() const { return background_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor background_;
};

// An outline that ignores mouse presses made with the Control key held.
class CustomOutlineView : public QTreeView {
public:
    using QTreeView::QTreeView;

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

// A plain view with a white background.
class WhiteNSView : public QWidget {
public:
    explicit WhiteNSView(QWidget* parent = nullptr);
};

}  // namespace console
