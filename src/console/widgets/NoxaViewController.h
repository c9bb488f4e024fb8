#pragma once

#include <QDialog>
#include <QPointer>
#include <QWidget>

namespace console {

// The base of the console's popups: a view that shows itself as a sheet
// over its parent's window, a window-modal dialog with a see-through
// background the parent's size and this view in its middle, and gives the
// focus to `defaultControl` once shown.
//
// Threads: main thread only.
class NoxaViewController : public QWidget {
public:
    explicit NoxaViewController(QWidget* parent = nullptr);
    ~NoxaViewController() override;

    QWidget* defaultControl() const { return defaultControl_; }
    void setDefaultControl(QWidget* control) { defaultControl_ = control; }

    void presentFromParentVC(QWidget* parent);
    void dismissFromParentVC();
    // The sheet while it is shown.
    QDialog* sheet() const { return static_cast<QDialog*>(sheet_.data()); }

private:
    QPointer<QWidget> defaultControl_;
    // Held as a plain object: the view may be deleted by the sheet's own
    // teardown, when the sheet is no longer a dialog.
    QPointer<QObject> sheet_;
};

}  // namespace console
