#pragma once

#include <QTableWidget>

#include <functional>

namespace console {

// The classic device list's one-column table. A right button release, or
// a left press with Control held, is a right click; a double click is
// reported after the press; a left press asks the list whether its row
// may be selected. Key presses are ignored (no keyboard navigation or
// type-select); an in-place edit keeps its own keys.
//
// Threads: main thread only.
class MyComputersTableView : public QTableWidget {
public:
    using OnClick = std::function<void(QPoint position)>;
    using ShouldSelectRow = std::function<bool(int row)>;

    explicit MyComputersTableView(QWidget* parent = nullptr);

    void setOnRigthClick(OnClick handler) { onRigthClick_ = std::move(handler); }
    void setOnDoubleClick(OnClick handler) { onDoubleClick_ = std::move(handler); }
    void setShouldSelectRow(ShouldSelectRow handler) { shouldSelectRow_ = std::move(handler); }

    // A left press at a point of the viewport, with or without Control.
    void pressAt(QPoint position, bool control);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    OnClick onRigthClick_;
    OnClick onDoubleClick_;
    ShouldSelectRow shouldSelectRow_;
};

}  // namespace console
