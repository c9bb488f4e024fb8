#pragma once

#include <QColor>
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QTransform>

#include <functional>

namespace viewer {

// Finds an image of the application by name; the default reads it as a
// file or Qt resource.
using ImageLookup = std::function<QPixmap(const QString& name)>;

// An image that acts as a button: its own pictures for normal, hovered and
// disabled, a click block run on release, and files dropped on it handed to
// a block.
//
// Threads: main thread only.
class ClickableImage : public QLabel {
public:
    explicit ClickableImage(QWidget* parent = nullptr, ImageLookup lookup = {});

    void SetClickableBlock(std::function<void()> block) { clickAction_ = std::move(block); }
    void SetOnDraggFilesBlock(std::function<void(const QStringList&)> block);
    // A name without content keeps the current picture.
    void setEnableImageName(const QString& name) { EnableImageName_ = name; }
    void setHoverImageName(const QString& name) { HoverImageName_ = name; }
    void setDisableImageName(const QString& name) { DisableImageName_ = name; }
    QString EnableImageName() const { return EnableImageName_; }
    QString HoverImageName() const { return HoverImageName_; }
    QString DisableImageName() const { return DisableImageName_; }
    void setEnabled(bool enabled);
    // The name of the picture shown last.
    QString shownImageName() const { return shownImageName_; }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void showImageNamed(const QString& name);

    ImageLookup lookup_;
    std::function<void()> clickAction_;
    std::function<void(const QStringList&)> draggedFilesAction_;
    QString EnableImageName_;
    QString HoverImageName_;
    QString DisableImageName_;
    QString shownImageName_;
};

// A blue push button with a white title that turns grey while hovered.
class OverBlueButton : public QPushButton {
public:
    explicit OverBlueButton(QWidget* parent = nullptr);
    QColor background() const { return background_; }

protected:
    void changeEvent(QEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void Draw(bool hovered);
    QColor background_;
};

// A button with its own background, text and border colours and corner
// radius; its title is drawn across the whole button.
class NoxaColoredButton : public QPushButton {
public:
    explicit NoxaColoredButton(QWidget* parent = nullptr);

    void setBackgroundColor(const QColor& color);
    void setTextColor(const QColor& color);
    void setCornerRadius(double radius);
    // An invalid colour removes the border.
    void setBorderColor(const QColor& color);
    QColor backgroundColor() const { return backgroundColor_; }
    QColor textColor() const { return textColor_; }
    double cornerRadius() const { return cornerRadius_; }
    QColor borderColor() const { return borderColor_; }
    double borderWidth() const { return borderColor_.isValid() ? 1 : 0; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor backgroundColor_;
    QColor textColor_;
    double cornerRadius_ = 0;
    QColor borderColor_;
};

// A button whose checked flag is kept apart from its on/off state. It is
// drawn and sized as a check box with its title, which is what it means
// to the user.
class YelmCheckButton : public QPushButton {
public:
    explicit YelmCheckButton(QWidget* parent = nullptr);
    void setChecked(bool checked);
    bool isChecked() const { return checked_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool checked_ = false;
};

// An image view whose transform turns and scales it around its centre.
class NoxaImageView : public QLabel {
public:
    using QLabel::QLabel;
    void setLayerTransform(const QTransform& transform);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QTransform transform_;
};

// An image that accepts file drags but does nothing with a drop.
class DropImage : public QLabel {
public:
    explicit DropImage(QWidget* parent = nullptr);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};

}  // namespace viewer
