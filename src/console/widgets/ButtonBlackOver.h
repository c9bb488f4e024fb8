#pragma once

#include <QIcon>
#include <QPushButton>

#include <functional>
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

// The older windows' image button: under the pointer its title turns the
// brand colour, underlined, and its image is tinted with it; away from the
// pointer the title is white and the image it was given shows again.
class OverButton : public QPushButton {
public:
    explicit OverButton(const QString& title = {}, QWidget* parent = nullptr);
    void setImage(const QImage& image);
    const QImage& originalImage() const { return originalImage_; }
    const QImage& shownImage() const { return shown_; }
    void setMouseInside(bool inside);

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void showImage(const QImage& image);
    QImage originalImage_, shown_;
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

// A button whose title keeps, from the far edge, the distance the standard
// layout gives from the near one (see legacyCellTitleTop).
class CenteredTextCell : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A button that looks enabled when disabled: a white title without
// underline, and its "_hover" image shown under the plain name.
class DisabledSameCell : public QPushButton {
public:
    using QPushButton::QPushButton;
    std::function<QIcon(const QString& name)> imageForName;
    void setImageName(const QString& name);
    QString shownImageName() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString imageName_;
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
