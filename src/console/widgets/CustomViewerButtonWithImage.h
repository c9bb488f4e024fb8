#pragma once

#include <QIcon>
#include <QPushButton>

#include <functional>

namespace console {

// A button that shows its "_clicked" image while pressed and its "_hover"
// image after, by name; `imageForName` turns a name into the image.
class CustomViewerButtonWithImage : public QPushButton {
public:
    explicit CustomViewerButtonWithImage(QWidget* parent = nullptr);

    std::function<QIcon(const QString& name)> imageForName;
    void setImageName(const QString& name);
    QString imageName() const { return imageName_; }

private:
    QString imageName_;
};

// An image view that swaps to a hover image under the pointer and tells its
// delegate of clicks, entering and leaving.
class NSIMageClickableViewDelegate {
public:
    virtual ~NSIMageClickableViewDelegate() = default;
    virtual void NSImageClick(class NSIMageClickableView& view) = 0;
    virtual void mouseEntered(NSIMageClickableView& view) = 0;
    virtual void mouseExited(NSIMageClickableView& view) = 0;
};

class NSIMageClickableView : public QWidget {
public:
    explicit NSIMageClickableView(QWidget* parent = nullptr);
    void setOriginalImage(const QImage& image);
    void setHoverImage(const QImage& image) { hoverImage_ = image; }
    // Not owned; the owner clears it before it goes.
    void setDelegate(NSIMageClickableViewDelegate* delegate) { delegate_ = delegate; }
    // A number the owner may keep on the view; the view never reads it.
    void setStatus(unsigned status) { status_ = status; }
    unsigned status() const { return status_; }
    const QImage& shownImage() const { return shown_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QImage originalImage_, hoverImage_, shown_;
    NSIMageClickableViewDelegate* delegate_ = nullptr;
    unsigned status_ = 0;
};

}  // namespace console
