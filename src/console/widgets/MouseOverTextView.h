#pragma once

#include <QTextBrowser>

namespace console {

// What a group path view tells when a group name is clicked: the devices
// list opens the group at that depth of the path.
class GroupPathTarget {
public:
    virtual ~GroupPathTarget() = default;
    virtual void goToGroupIndex(int index) = 0;
};

// Shows a group path ("Company\Sales\Berlin"): the group name under the
// pointer is underlined (without changing the text) and a click opens that
// group through the controller. Without a controller clicks do nothing.
class MouseOverTextView : public QTextBrowser {
public:
    explicit MouseOverTextView(QWidget* parent = nullptr);

    // Not owned; the owner clears it before the controller goes.
    void setController(GroupPathTarget* controller) { controller_ = controller; }
    // The hovered word's start and length, -1 when there is none.
    int hoveredWordStart() const { return wordStart_; }
    int hoveredWordLength() const { return wordLength_; }
    bool hoveredWordUnderlined() const { return !extraSelections().isEmpty(); }

    // The pointer moved to `point` (viewport coordinates).
    void hoverAt(QPoint point);

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    GroupPathTarget* controller_ = nullptr;
    int wordStart_ = -1;
    int wordLength_ = 0;
};

}  // namespace console
